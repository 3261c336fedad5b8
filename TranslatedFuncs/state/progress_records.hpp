#pragma once
// The progress block: the single-player progress in one heap block sealed with a CRC-32,
// and the player-object fields and globals it is captured from.

#include <cstdint>

namespace game::progress {

inline constexpr std::uint32_t handle_word = 0x80100404;  // heap handle, 0 when no block
inline constexpr std::uint32_t owner_tag = 0x800F2FF0;
inline constexpr std::uint32_t heap_kind = 2;

// S = per_span * span + fixed_bytes, span the largest area span of the game's table.
inline constexpr std::uint32_t per_span = 129;
inline constexpr std::uint32_t fixed_bytes = 1757;

// The progress data.
inline constexpr std::uint32_t seal = 0x000;            // CRC-32 of the S bytes with this word 0
inline constexpr std::uint32_t area_id = 0x004;         // s32, -1 none
inline constexpr std::uint32_t counter_copy = 0x008;    // player word +0xBCC
inline constexpr std::uint32_t progress_word = 0x00C;   // state_progress_word
inline constexpr std::uint32_t current_area_byte = 0x010;
inline constexpr std::uint32_t marker_byte = 0x011;     // byte +8 of the player's marker record
inline constexpr std::uint32_t object_bytes = 0x014;    // 1520 bytes of the player object
inline constexpr std::uint32_t heading_degrees = 0x026; // s16
inline constexpr std::uint32_t position = 0x028;        // 3 words
inline constexpr std::uint32_t counters = 0x500;        // player words +0xBCC, +0xBD0
inline constexpr std::uint32_t game_state = 0x61C;      // the game state's persistent 40 bytes
inline constexpr std::uint32_t state_progress_copy = 0x63C;
inline constexpr std::uint32_t language_byte = 0x644;
inline constexpr std::uint32_t port_settings = 0x648;   // 8 bytes
inline constexpr std::uint32_t port_settings_bytes = 8;
inline constexpr std::uint32_t profile = 0x650;         // contestant record 0, bytes +0x04..+0x23
inline constexpr std::uint32_t profile_port = 0x66C;
inline constexpr std::uint32_t level_chunk = 0x674;     // chunk 1 of the level block
inline constexpr std::uint32_t area_chunks = 0x6D8;     // {index, length, bytes}..., 0xFF
inline constexpr std::uint8_t area_chunks_end = 0xFF;

// Contestant record 0: the stretch the block keeps.
inline constexpr std::uint32_t profile_first = 0x04;
inline constexpr std::uint32_t profile_bytes = 0x20;
inline constexpr std::uint32_t profile_port_byte = 0x20;  // s8
inline constexpr std::uint32_t contestant_zero = 0x80165B58;
inline constexpr std::uint32_t ports = 4;

// The player object.
inline constexpr std::uint32_t player_position = 0x08;
inline constexpr std::uint32_t player_heading = 0x6C;        // f32
inline constexpr std::uint32_t player_marker = 0x6D8;        // address of a record; byte +8 saved
inline constexpr std::uint32_t marker_saved_byte = 0x08;
inline constexpr std::uint32_t player_block = 0x6E0;         // 1520 bytes to +0xCCF
inline constexpr std::uint32_t player_block_bytes = 1520;
inline constexpr std::uint32_t player_lives = 0x6E8;         // s32, > 0 for a capture
inline constexpr std::uint32_t player_area = 0xB14;          // s32
inline constexpr std::uint32_t player_counter_a = 0xBCC;
inline constexpr std::uint32_t player_counter_b = 0xBD0;

// Globals.
inline constexpr std::uint32_t level_block = 0x8013DCF4;     // address of the chunk block
inline constexpr std::uint32_t current_area = 0x8015AAA8;
inline constexpr std::uint32_t language = 0x800FFE00;
inline constexpr std::uint32_t port_settings_table = 0x80166080;  // 8 bytes per port
inline constexpr std::uint32_t heading_scale = 0x800F3000;   // f32, heading to degrees
inline constexpr std::uint32_t player_slot = 0x80164770;     // obj_get_34's argument

}  // namespace game::progress
