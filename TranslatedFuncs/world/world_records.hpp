#pragma once
// The world record at 0x8013DC70: the level's tables, the frame's object lists, the link
// bookkeeping, the object pool and the area state.

#include <cstdint>

namespace game::world {

inline constexpr std::uint32_t record = 0x8013DC70;
inline constexpr std::uint32_t frame_record_ptr = 0x8013DC68;
inline constexpr std::uint32_t level_resource_list = 0x8013DC6C;

inline constexpr std::int32_t state_blocking = 2;
inline constexpr std::int32_t state_play = 4;

inline constexpr std::uint32_t play_state = 0x000;           // s32
inline constexpr std::uint32_t texture_bank_rom = 0x024;
inline constexpr std::uint32_t type_entry_base = 0x028;
inline constexpr std::uint32_t image_base = 0x030;
inline constexpr std::uint32_t texture_bank_table = 0x054;
inline constexpr std::uint32_t type_entry_table = 0x058;
inline constexpr std::uint32_t image_table = 0x060;         // offset table, rebased on image_base
inline constexpr std::uint32_t type_data_table = 0x07C;
inline constexpr std::uint32_t node_chains = 0x080;
inline constexpr std::uint32_t persistent_block = 0x084;
inline constexpr std::uint32_t type_id_table = 0x094;        // count at +4, u16 ids from +8
inline constexpr std::uint32_t image_id_table = 0x09C;       // count at +4, ids from +8
inline constexpr std::uint32_t element_table = 0x0A0;        // entry size at +0, entries from +8
inline constexpr std::uint32_t pattern_table = 0x0A4;        // entry size at +0, entries from +8
inline constexpr std::uint32_t silhouette_image = 0x104;
inline constexpr std::uint32_t silhouette_mesh = 0x108;
inline constexpr std::uint32_t silhouette_viewport = 0x110;
inline constexpr std::uint32_t matrix_pool = 0x128;
inline constexpr std::uint32_t object_array = 0x138;
inline constexpr std::uint32_t first_search_index = 0x13C;   // s32
inline constexpr std::uint32_t object_count = 0x140;         // s32

// Frame lists: entries then a count word.
inline constexpr std::uint32_t list_a = 0x144;
inline constexpr std::uint32_t list_a_count = 0x944;
inline constexpr std::uint32_t list_b = 0x948;
inline constexpr std::uint32_t list_b_count = 0xB48;
inline constexpr std::uint32_t active_list = 0xC50;
inline constexpr std::uint32_t active_count = 0xE50;
inline constexpr std::uint32_t kind1_list = 0xE54;
inline constexpr std::uint32_t kind1_count = 0xF54;
inline constexpr std::uint32_t flag2_list = 0xF5C;
inline constexpr std::uint32_t flag2_count = 0xFDC;
inline constexpr std::uint32_t kind5_list = 0xFE0;
inline constexpr std::uint32_t kind5_count = 0x1020;
inline constexpr std::uint32_t type1615_list = 0x1024;
inline constexpr std::uint32_t type1615_count = 0x10A4;
inline constexpr std::uint32_t type1613_list = 0x10A8;
inline constexpr std::uint32_t type1613_count = 0x10B8;

// Link bookkeeping.
inline constexpr std::uint32_t object_link_count = 0x11C0;   // s32
inline constexpr std::uint32_t key_link_count = 0x11C4;      // s32
inline constexpr std::uint32_t object_link_keys = 0x11C8;
inline constexpr std::uint32_t key_link_keys = 0x11CC;
inline constexpr std::uint32_t object_links = 0x11D0;
inline constexpr std::uint32_t key_links = 0x11D4;
inline constexpr std::uint32_t pending_links = 0x11D8;       // list header, 20 bytes
inline constexpr std::uint32_t free_pending_links = 0x11EC;  // list header, 20 bytes

inline constexpr std::uint32_t object_pool = 0x15D48;        // game address 0x801539B8
inline constexpr std::uint32_t marker_pool = 0x1CD0C;        // game address 0x8015A97C
inline constexpr std::uint32_t special_mode = 0x1CE34;       // s32, game address 0x8015AAA4
inline constexpr std::uint32_t current_area = 0x1CE38;       // s32, game address 0x8015AAA8

// What the level load keeps: the cartridge addresses of level entries with their counted
// tables, the loaded entries' data, the two fixed level buffers and the phase words.
namespace level_load {
inline constexpr std::uint32_t loaded_flag_a = 0x004;       // 1 once buffer A holds its entry
inline constexpr std::uint32_t word_08 = 0x008;
inline constexpr std::uint32_t word_0c = 0x00C;
inline constexpr std::uint32_t word_10 = 0x010;
inline constexpr std::uint32_t word_14 = 0x014;
inline constexpr std::uint32_t word_18 = 0x018;             // s32, -1 after the load
inline constexpr std::uint32_t entry5_address = 0x01C;      // cartridge address; table at +0x50
inline constexpr std::uint32_t entry3_address = 0x024;      // table at +0x54
inline constexpr std::uint32_t entry0_address = 0x028;      // the item table; table at +0x58
inline constexpr std::uint32_t entry9_address = 0x02C;      // table at +0x5C
inline constexpr std::uint32_t entry16_address = 0x030;     // table at +0x60
inline constexpr std::uint32_t entry18_address = 0x038;     // table at +0x78
inline constexpr std::uint32_t buffer_a_source = 0x03C;     // cartridge address of entry 6
inline constexpr std::uint32_t buffer_b_source = 0x040;     // cartridge address of entry 7
inline constexpr std::uint32_t buffer_a_source_size = 0x048;
inline constexpr std::uint32_t buffer_b_source_size = 0x04C;
inline constexpr std::uint32_t entry5_table = 0x050;
inline constexpr std::uint32_t entry3_table = 0x054;
inline constexpr std::uint32_t entry0_table = 0x058;
inline constexpr std::uint32_t entry9_table = 0x05C;
inline constexpr std::uint32_t entry16_table = 0x060;
inline constexpr std::uint32_t geometry_block = 0x070;      // the sub-level's rebuilt geometry
inline constexpr std::uint32_t entry11_data = 0x074;
inline constexpr std::uint32_t entry18_table = 0x078;
inline constexpr std::uint32_t entry1_data = 0x07C;         // the type table
inline constexpr std::uint32_t sub_entry2_data = 0x080;     // the sub-level's paths
inline constexpr std::uint32_t buffer_a = 0x084;
inline constexpr std::uint32_t buffer_b = 0x088;
inline constexpr std::uint32_t word_8c = 0x08C;
inline constexpr std::uint32_t entry2_data = 0x094;         // table of 16-bit ids
inline constexpr std::uint32_t entry10_data = 0x098;
inline constexpr std::uint32_t entry17_data = 0x09C;
inline constexpr std::uint32_t entry12_data = 0x0A0;
inline constexpr std::uint32_t entry13_data = 0x0A4;
inline constexpr std::uint32_t entry15_data = 0x0A8;
inline constexpr std::uint32_t entry14_data = 0x0AC;
inline constexpr std::uint32_t entry19_data = 0x0B0;
inline constexpr std::uint32_t entry4_handle = 0x0B4;
inline constexpr std::uint32_t word_f0 = 0x0F0;
inline constexpr std::uint32_t word_f4 = 0x0F4;
inline constexpr std::uint32_t word_f8 = 0x0F8;
inline constexpr std::uint32_t word_fc = 0x0FC;
inline constexpr std::uint32_t word_120 = 0x120;
inline constexpr std::uint32_t word_124 = 0x124;
inline constexpr std::uint32_t objects_done = 0xF58;        // cleared when the object array is built
inline constexpr std::uint32_t lowest_vertex_y = 0x1CCFC;   // f32
inline constexpr std::uint32_t word_1cd08 = 0x1CD08;
inline constexpr std::uint32_t phase = 0x1CE3C;             // s32
inline constexpr std::uint32_t phase_kind = 0x1CE40;
inline constexpr std::uint32_t phase_word_44 = 0x1CE44;
inline constexpr std::uint32_t start_entry_known = 0x1CE48;
inline constexpr std::uint32_t start_entry = 0x1CE4C;       // 20-byte index entry
inline constexpr std::uint32_t start_code = 0x1CE60;
inline constexpr std::uint32_t phase_value = 0x1CE64;
inline constexpr std::uint32_t phase_word_68 = 0x1CE68;
inline constexpr std::uint32_t phase_word_6c = 0x1CE6C;
inline constexpr std::uint32_t reload_word_70 = 0x1CE70;
inline constexpr std::uint32_t reload_word_74 = 0x1CE74;
inline constexpr std::uint32_t granted_copy = 0x1CE78;
inline constexpr std::uint32_t active_copy = 0x1CE7C;
inline constexpr std::uint32_t record_3500 = 0x1CE80;       // 28 bytes each
inline constexpr std::uint32_t record_3504 = 0x1CEF0;
inline constexpr std::uint32_t record_3505 = 0x1CF0C;
inline constexpr std::uint32_t start_offset = 0x1D0A0;      // f32 x, y, z added to a start point
inline constexpr std::uint32_t start_offset_heading = 0x1D0AC;  // f32
inline constexpr std::uint32_t phase3_switch = 0x1D0B0;     // 1: phase 3 takes kind 3
inline constexpr std::uint32_t words_1d0a0_count = 6;
inline constexpr std::uint32_t word_1d0fc = 0x1D0FC;
inline constexpr std::uint32_t word_1d140 = 0x1D140;
inline constexpr std::uint32_t word_1d160 = 0x1D160;
inline constexpr std::uint32_t word_1d408 = 0x1D408;
inline constexpr std::uint32_t word_1d40c = 0x1D40C;        // s32, -1 after the load
inline constexpr std::uint32_t word_1d410 = 0x1D410;        // s32, -1 after the load
inline constexpr std::uint32_t word_1d414 = 0x1D414;
inline constexpr std::uint32_t word_1d418 = 0x1D418;
inline constexpr std::uint32_t word_1d420 = 0x1D420;
inline constexpr std::uint32_t word_1d424 = 0x1D424;
inline constexpr std::uint32_t word_1d428 = 0x1D428;

inline constexpr std::uint32_t record28_size = 28;
inline constexpr std::int32_t phase_after_reset = 2;

// The fixed level buffers and how much of their entries they take.
inline constexpr std::uint32_t buffer_a_address = 0x8016CB30;
inline constexpr std::uint32_t buffer_b_address = 0x8016AB30;
inline constexpr std::uint32_t buffer_a_size = 0x4800;
inline constexpr std::uint32_t buffer_b_size = 0x2000;
}  // namespace level_load

// Placement tables, their link nodes and the enable bits of a placement entry.
namespace placement {
inline constexpr std::uint32_t link_nodes = 0x1200;         // 48 nodes of 20 bytes
inline constexpr std::uint32_t link_node_count = 48;
inline constexpr std::uint32_t link_node_size = 20;
inline constexpr std::uint32_t node_next = 0x04;
inline constexpr std::uint32_t node_entry = 0x08;
inline constexpr std::uint32_t entry_size = 24;
inline constexpr std::uint32_t entry_flags = 0x10;          // u8
inline constexpr std::uint32_t entry_second_state = 0x11;   // u8
inline constexpr std::uint32_t entry_kind = 0x15;           // u8
inline constexpr std::uint32_t entry_enable_bit = 0x17;     // u8
inline constexpr std::uint8_t flag_on = 0x01;
inline constexpr std::uint8_t flags_enabled = 0xF0;
}  // namespace placement

// Record of the type table (level entry 1), one per type.
namespace type_record {
inline constexpr std::uint32_t kind = 0x00;
inline constexpr std::uint32_t word_4 = 0x04;
inline constexpr std::uint32_t word_8 = 0x08;           // takes word +4 when the table is loaded
inline constexpr std::uint32_t partner_bits = 0x18;     // kind 1: bit 0 may be a partner, bit 1 wants one
inline constexpr std::uint32_t kind_pairable = 1;
inline constexpr std::uint32_t kind_start = 11;
inline constexpr std::uint32_t may_partner = 0x1;
inline constexpr std::uint32_t wants_partner = 0x2;
}  // namespace type_record

// Placement record of the sub-level's objects, 40 bytes once its grid is transposed.
namespace placement_record {
inline constexpr std::uint32_t position = 0x04;         // f32 x, y, z
inline constexpr std::uint32_t scene_record = 0x20;     // u16, 0xFFFF none
inline constexpr std::uint32_t type_id = 0x22;          // u16
inline constexpr std::uint32_t heading = 0x24;          // s16
inline constexpr std::uint32_t size = 40;
}  // namespace placement_record

}  // namespace game::world
