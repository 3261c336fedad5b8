#pragma once
// The front end's screen stack and its two routine lists: one block of game memory that
// start-up clears, the 28-byte screen record and its covering flags, and the word naming
// the routine last called through the lists.

#include <cstdint>

namespace game::ui_stack {

// The block start-up clears, 0x80125980 .. 0x80125E3B.
inline constexpr std::uint32_t block = 0x80125980;
inline constexpr std::uint32_t block_bytes = 1212;

inline constexpr std::uint32_t started = 0x80125980;          // u32, 1 while the front end runs
inline constexpr std::uint32_t screens = 0x80125984;          // screen records, bottom first
inline constexpr std::uint32_t screen_count = 0x80125CCC;     // s32
inline constexpr std::uint32_t deferred = 0x80125CD0;         // routine addresses, top last
inline constexpr std::uint32_t deferred_count = 0x80125D48;   // s32
inline constexpr std::uint32_t input_port = 0x80125D4C;       // s32, -1 none
inline constexpr std::uint32_t release_queue = 0x80125D50;    // root objects waiting to be reaped
inline constexpr std::uint32_t release_count = 0x80125DC8;    // s32
inline constexpr std::uint32_t call_list = 0x80125DCC;        // routine addresses, in queue order
inline constexpr std::uint32_t call_list_count = 0x80125E1C;  // s32
inline constexpr std::uint32_t call_list_pos = 0x80125E20;    // s32, -1 before the first entry

// The skip request and the screen fade of the frame passes, at the block's end.
inline constexpr std::uint32_t skip_time = 0x80125E24;       // f32, frame time since the last take
inline constexpr std::uint32_t skip_requested = 0x80125E28;  // u8
inline constexpr std::uint32_t fade_active = 0x80125E29;     // u8
inline constexpr std::uint32_t fade_delay = 0x80125E2C;      // f32, time before the level moves
inline constexpr std::uint32_t fade_rate = 0x80125E30;       // f32, level change per unit of time
inline constexpr std::uint32_t fade_level = 0x80125E34;      // f32, the fade rectangle's alpha
inline constexpr std::uint32_t fade_hold = 0x80125E38;       // f32, time since the level's end

inline constexpr std::int32_t max_screens = 30;
inline constexpr std::int32_t max_deferred = 30;
inline constexpr std::int32_t max_released = 30;
inline constexpr std::int32_t max_calls = 20;

// Outside the block: the routine last called through the lists or `util_call_routine`.
inline constexpr std::uint32_t current_routine = 0x801029D4;
// The frame passes' words outside the block.
inline constexpr std::uint32_t port_enable = 0x801029C4;   // bit p: port p is served
inline constexpr std::uint32_t pulse = 0x801029C0;         // f32, for blinking highlights
inline constexpr std::uint32_t last_buttons = 0x801029D0;  // all ports' buttons one pass ago

// UiScreenRecord: seven words.
namespace screen {
inline constexpr std::uint32_t object = 0x00;         // root UiObject, 0 in a vacant record
inline constexpr std::uint32_t group = 0x04;          // 0 covers every screen below
inline constexpr std::uint32_t input_blocked = 0x08;  // recomputed by every refresh
inline constexpr std::uint32_t hidden = 0x0C;         // recomputed by every refresh
inline constexpr std::uint32_t flags = 0x10;
inline constexpr std::uint32_t port_mask = 0x14;  // bit p: takes controller port p
inline constexpr std::uint32_t tag = 0x18;        // 0 none
inline constexpr std::uint32_t size = 28;
}  // namespace screen

// The view record a screen's non-zero `group` names: the area its root fills, in pixels (f32).
namespace view_area {
inline constexpr std::uint32_t width = 0x29C;
inline constexpr std::uint32_t height = 0x2A0;
inline constexpr std::uint32_t x = 0x2A4;
inline constexpr std::uint32_t y = 0x2A8;
}  // namespace view_area

// Covering flags.
inline constexpr std::uint32_t keep_input = 0x1;
inline constexpr std::uint32_t keep_shown = 0x2;
inline constexpr std::uint32_t block_input = 0x4;
inline constexpr std::uint32_t hide_below = 0x8;

constexpr std::uint32_t screen_at(std::int32_t index) {
    return screens + screen::size * static_cast<std::uint32_t>(index);
}

}  // namespace game::ui_stack
