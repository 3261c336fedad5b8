#pragma once
// The large record of a player: 5624 bytes beginning with its body object record and
// embedding the player's own object record at +0x368. Records are chained through
// next_record from the list head word.

#include <cstdint>

namespace game::bigrec {

inline constexpr std::uint32_t size = 0x15F8;

// Holder record and its words.
inline constexpr std::uint32_t holder = 0x80164770;
inline constexpr std::uint32_t array_ptr = 0x80164774;
inline constexpr std::uint32_t by_player = 0x80164778;  // five addresses, 4 x index
inline constexpr std::uint32_t count = 0x8016478C;
inline constexpr std::uint32_t list_head = 0x801647A4;
inline constexpr std::uint32_t holder_handle = 0x00;    // heap handle of the array block, 0 none
inline constexpr std::uint32_t holder_array = 0x04;
inline constexpr std::uint32_t holder_by_player = 0x08;
inline constexpr std::uint32_t holder_count = 0x1C;
inline constexpr std::uint32_t holder_list_head = 0x34;

inline constexpr std::uint32_t body = 0x000;              // object record
inline constexpr std::uint32_t region_index = 0x014;      // s32
inline constexpr std::uint32_t type_record = 0x018;       // world entry of kind 11
inline constexpr std::uint32_t type_copy = 0x050;         // 3 words
inline constexpr std::uint32_t orientation_copy = 0x05C;  // 16 bytes
inline constexpr std::uint32_t heading_copy = 0x06C;
inline constexpr std::uint32_t body_flags = 0x114;
inline constexpr std::uint32_t word_118 = 0x118;
inline constexpr std::uint32_t byte_122 = 0x122;
inline constexpr std::uint32_t mp_health = 0x184;         // s32
inline constexpr std::uint32_t own_object = 0x368;        // object record
inline constexpr std::uint32_t word_648 = 0x648;
inline constexpr std::uint32_t word_64c = 0x64C;
inline constexpr std::uint32_t word_65c = 0x65C;
inline constexpr std::uint32_t hit_zone = 0x668;          // s32, zone of the last part hit
inline constexpr std::uint32_t hit_zone_b = 0x670;        // s32, the same for the second kind of hitter
inline constexpr std::uint32_t controller_index = 0x6D4;  // s32, index of the 548-byte controller record
inline constexpr std::uint32_t slot_record = 0x6D8;
inline constexpr std::uint32_t attached_object = 0x6DC;
inline constexpr std::uint32_t hud_record = 0x6DC;        // 0 none
inline constexpr std::uint32_t player_id = 0x6E0;         // u8, 1-based
inline constexpr std::uint32_t snapshot_block = 0x6E0;    // 95 x 16 bytes
inline constexpr std::uint32_t snapshot_block_size = 95 * 16;
inline constexpr std::uint32_t band_bits = 0x6E4;         // u8, the five bands of id 1811
inline constexpr std::uint32_t health = 0x6E8;            // s32, 24.8
inline constexpr std::uint32_t tokens = 0x6EC;            // u16
inline constexpr std::uint32_t message_half = 0x6EE;      // s16
inline constexpr std::uint32_t max_health_single = 0x6F0; // s16
inline constexpr std::uint32_t facing_degrees = 0x6F2;    // s16
inline constexpr std::uint32_t id_counters = 0x700;       // 200 bytes of nibble pairs
inline constexpr std::uint32_t notices = 0xB0C;           // s8 x8
inline constexpr std::uint32_t reset_arg = 0xB14;
inline constexpr std::uint32_t kind_counts = 0xB18;       // s16 x13
inline constexpr std::uint32_t owned_flags = 0xB32;       // u8 x27
inline constexpr std::uint32_t bands_complete = 0xB4A;    // u8
inline constexpr std::uint32_t group_last_type = 0xB50;
inline constexpr std::uint32_t current_type = 0xBBC;      // s32, -1 none
inline constexpr std::uint32_t word_bcc = 0xBCC;
inline constexpr std::uint32_t word_bd0 = 0xBD0;
inline constexpr std::uint32_t point_entries = 0xC04;     // 20 bytes each
inline constexpr std::uint32_t point_entry_count = 0xCCC; // s16
inline constexpr std::uint32_t state = 0xCD0;
inline constexpr std::uint32_t previous_state = 0xCD4;
inline constexpr std::uint32_t word_cdc = 0xCDC;
inline constexpr std::uint32_t previous_state_word = 0xCE4;
inline constexpr std::uint32_t current_state_word = 0xCE8;
inline constexpr std::uint32_t respawn_byte = 0xCF4;
inline constexpr std::uint32_t timed_block_cf8 = 0xCF8;   // 16 bytes each
inline constexpr std::uint32_t timed_block_d08 = 0xD08;
inline constexpr std::uint32_t timed_block_d18 = 0xD18;
inline constexpr std::uint32_t input_block = 0xD28;       // 56 bytes
inline constexpr std::uint32_t controller = 0xD38;        // controller record address
inline constexpr std::uint32_t aim_bits = 0xD4C;
inline constexpr std::uint32_t buttons_pressed = 0xD50;
inline constexpr std::uint32_t horizontal_speed = 0xD60;  // f32
inline constexpr std::uint32_t vertical_speed = 0xD6C;    // f32, negative downwards
inline constexpr std::uint32_t link_position = 0xD88;     // f32 x, y, z
inline constexpr std::uint32_t linked_size = 0xDAC;       // f32
inline constexpr std::uint32_t second_factor = 0xDC8;     // s32
inline constexpr std::uint32_t restored_type = 0xE1C;
inline constexpr std::uint32_t event_point = 0xE24;       // f32 x, y, z
inline constexpr std::uint32_t hit_threshold_on = 0xE32;  // u8
inline constexpr std::uint32_t list_a = 0xE3C;            // 5 words, count at list_a_count
inline constexpr std::uint32_t list_b = 0xE50;
inline constexpr std::uint32_t list_a_count = 0xE64;
inline constexpr std::uint32_t list_b_count = 0xE68;
inline constexpr std::uint32_t heal_value = 0xE90;        // s32
inline constexpr std::uint32_t smoothed_value = 0xE94;    // f32
inline constexpr std::uint32_t speed_factor = 0xE98;      // f32
inline constexpr std::uint32_t band_clock = 0xEC4;        // s32, cleared when a band is collected
inline constexpr std::uint32_t last_band = 0xEC8;         // s32, 1 to 5
inline constexpr std::uint32_t no_hit_time = 0xECC;       // f32
inline constexpr std::uint32_t target_object = 0xED0;
inline constexpr std::uint32_t message_block = 0xED4;     // 16 bytes
inline constexpr std::uint32_t stick_q_hold = 0xF4C;
inline constexpr std::uint32_t q_rate_lower = 0xF50;      // f32
inline constexpr std::uint32_t linked_record = 0xF74;
inline constexpr std::uint32_t word_fa8 = 0xFA8;
inline constexpr std::uint32_t state_word = 0xFC8;
inline constexpr std::uint32_t slot_1090 = 0x1090;
inline constexpr std::uint32_t stick_q_ignore = 0x1354;
inline constexpr std::uint32_t sound_nodes = 0x135C;      // 3 words
inline constexpr std::uint32_t use_rate_a = 0x136C;       // f32, set by carry switches and releases
inline constexpr std::uint32_t use_rate_b = 0x1370;       // f32
inline constexpr std::uint32_t word_139c = 0x139C;
inline constexpr std::uint32_t last_hit_source = 0x13B4;
inline constexpr std::uint32_t last_hit_record = 0x13B8;
inline constexpr std::uint32_t controls_off = 0x146C;
inline constexpr std::uint32_t stop_record = 0x1470;
inline constexpr std::uint32_t flash_matrices = 0x1490;   // 64 bytes per frame buffer
inline constexpr std::uint32_t state17_position = 0x1594;
inline constexpr std::uint32_t state16_arg = 0x15A0;
inline constexpr std::uint32_t link_flag = 0x15A4;
inline constexpr std::uint32_t capped_value = 0x15A8;     // s16, at most 100
inline constexpr std::uint32_t link_saved_record = 0x15AC;
inline constexpr std::uint32_t link_saved_value = 0x15B0;
inline constexpr std::uint32_t link_saved_position = 0x15B4;
inline constexpr std::uint32_t saved_heading = 0x15C0;
inline constexpr std::uint32_t attached_created = 0x15C4;
inline constexpr std::uint32_t surface_class = 0x15C8;    // s32, of the ground under the record
inline constexpr std::uint32_t effect_end_flag = 0x15CC;
inline constexpr std::uint32_t slope_drop = 0x15D4;       // f32, how far a move sinks on steep ground
inline constexpr std::uint32_t vertical_hit_value = 0x15D8;  // f32, set when a move in state 15 meets a kind-1 face
inline constexpr std::uint32_t link_flag_seen = 0x15DC;
inline constexpr std::uint32_t next_record = 0x15F0;
inline constexpr std::uint32_t float_db0 = 0xDB0;        // above 0.0: actors flee the player
inline constexpr std::uint32_t word_ee4 = 0xEE4;         // s32
inline constexpr std::uint32_t use_phase_time = 0xEE8;   // f32
inline constexpr std::uint32_t word_ef0 = 0xEF0;         // an actor the player deals with
inline constexpr std::uint32_t stop_record_node = 0x8;   // word of the stop record: the player's node

}  // namespace game::bigrec
