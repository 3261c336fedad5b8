#pragma once
// The current camera sequence record (its address in the word current_record) and the
// globals beside it.

#include <cstdint>

#include "../state/match_records.hpp"

namespace game::sequence {

inline constexpr std::uint32_t current_record = 0x80114960;
inline constexpr std::uint32_t selection_enabled = 0x80114968;
inline constexpr std::uint32_t idle_draw_enabled = 0x80114974;
inline constexpr std::uint32_t screen_width = 0x801149E0;   // s32
inline constexpr std::uint32_t screen_height = 0x801149E4;  // s32
inline constexpr std::uint32_t clock_paused = match_rec::at(match_rec::match_flag_2d);  // u8

inline constexpr std::uint32_t data_handle = 0x00;
inline constexpr std::uint32_t data = 0x04;
inline constexpr std::uint32_t clear_routine = 0x0C;
inline constexpr std::uint32_t window_close_routine = 0x10;
inline constexpr std::uint32_t follow_object = 0x18;
inline constexpr std::uint32_t time = 0x1C;                 // f32
inline constexpr std::uint32_t previous_time = 0x20;        // f32
inline constexpr std::uint32_t first_time = 0x24;           // f32, the time the path started at
inline constexpr std::uint32_t earliest_time = 0x28;        // f32
inline constexpr std::uint32_t end_time = 0x2C;             // f32
inline constexpr std::uint32_t window_start = 0x30;         // f32
inline constexpr std::uint32_t window_end = 0x34;           // f32
inline constexpr std::uint32_t active = 0x38;
inline constexpr std::uint32_t held = 0x3C;
inline constexpr std::uint32_t trigger_done = 0x40;
inline constexpr std::uint32_t window_close_done = 0x44;
inline constexpr std::uint32_t end_done = 0x48;
inline constexpr std::uint32_t player_return_done = 0x4C;
inline constexpr std::uint32_t triggered = 0x50;
inline constexpr std::uint32_t save_player_place = 0x54;
inline constexpr std::uint32_t request_pending = 0x58;
inline constexpr std::uint32_t return_at_window_close = 0x5C;
inline constexpr std::uint32_t fade_running = 0x60;
inline constexpr std::uint32_t fade_level = 0x64;           // f32
inline constexpr std::uint32_t entry_copy = 0x68;           // the running path's 76-byte entry
inline constexpr std::uint32_t entry_key = 0x70;            // the copy's key
inline constexpr std::uint32_t follow_flags = 0x74;         // the copy's flags
inline constexpr std::uint32_t entry_aspect = 0xA4;         // f32, the copy's aspect
inline constexpr std::uint32_t value_a0 = 0xA0;             // f32
inline constexpr std::uint32_t value_a8 = 0xA8;
inline constexpr std::uint32_t value_ac = 0xAC;
inline constexpr std::uint32_t value_b0 = 0xB0;
inline constexpr std::uint32_t hold_at_end = 0xB4;
inline constexpr std::uint32_t return_player = 0xB8;
inline constexpr std::uint32_t saved_word = 0xBC;           // s32, -1 none
inline constexpr std::uint32_t saved_scene = 0xC0;          // s32, -1 none
inline constexpr std::uint32_t saved_position = 0xC4;       // f32 x, y, z
inline constexpr std::uint32_t saved_facing = 0xD0;         // f32
inline constexpr std::uint32_t saved_area_entry = 0xD4;
inline constexpr std::uint32_t switch_scene = 0xD8;         // s32, -1 none
inline constexpr std::uint32_t pending_id = 0xDC;           // s32, -1 none
inline constexpr std::uint32_t selected_entry = 0xE0;       // s32, -1 none
inline constexpr std::uint32_t completion_routines = 0xE4;  // 2 words
inline constexpr std::uint32_t anchor = 0xF0;               // f32 x4
inline constexpr std::uint32_t override_a = 0x100;          // f32
inline constexpr std::uint32_t override_b = 0x104;          // f32
inline constexpr std::uint32_t loops = 0x108;
inline constexpr std::uint32_t view_rect = 0x10C;           // s32 x4
inline constexpr std::uint32_t captions = 0x11C;            // 5 x 40 bytes
inline constexpr std::uint32_t caption_count = 0x1E4;       // s32

inline constexpr std::uint32_t follow_player_bit = 0x2;

}  // namespace game::sequence
