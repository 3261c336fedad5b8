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

}  // namespace game::world
