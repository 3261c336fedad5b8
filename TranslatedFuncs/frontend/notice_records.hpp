#pragma once
// The timed notices and the fade boxes: the notices' template and handler words, the fade
// box's 8-byte local data, and the game-data constants of their timers and fades.

#include <cstdint>

namespace game::notice {

// The two-record template both notices are made from, and the handlers their first object gets.
inline constexpr std::uint32_t template_address = 0x00417560;
inline constexpr std::uint32_t template_count = 2;
inline constexpr std::uint32_t handler_a = 0x004176C8;
inline constexpr std::uint32_t handler_b = 0x004177FC;

// Timers (f32): notice A's on message 29, notice B's on activation.
inline constexpr std::uint32_t timer_a = 0x800F53B4;
inline constexpr std::uint32_t timer_b = 0x800F53B8;

// The message that starts notice A's timer, and the one that ends a notice's transition.
inline constexpr std::uint32_t msg_start_timer = 29;
inline constexpr std::uint32_t msg_transition_done = 30;

}  // namespace game::notice

namespace game::fadebox {

inline constexpr std::uint32_t in_handler = 0x00417944;
inline constexpr std::uint32_t out_handler = 0x00417AA0;

// Local data.
inline constexpr std::uint32_t data_size = 8;
inline constexpr std::uint32_t end_draws = 0x00;      // draws seen at the fade's end value
inline constexpr std::uint32_t continue_flag = 0x04;  // non-zero: run the next deferred routine on removal

// A box that has been drawn this many times at its end value closes on the next tick.
inline constexpr std::uint32_t draws_before_close = 2;
inline constexpr double fade_speed = 2.0;
inline constexpr std::uint8_t box_alpha = 255;

// The fade-in: the floor and ceiling of the stepped value (f64), the value at the ceiling and
// the opacity from which draws count (f32).
inline constexpr std::uint32_t in_floor = 0x800F53E0;
inline constexpr std::uint32_t in_ceiling = 0x800F53E8;
inline constexpr std::uint32_t in_full = 0x800F53F0;
inline constexpr std::uint32_t in_counted = 0x800F53F4;

// The fade-out: the starting opacity (f32), the floor and ceiling (f64) and the value at the
// ceiling (f32).
inline constexpr std::uint32_t out_start = 0x800F5414;
inline constexpr std::uint32_t out_floor = 0x800F5418;
inline constexpr std::uint32_t out_ceiling = 0x800F5420;
inline constexpr std::uint32_t out_full = 0x800F5428;

}  // namespace game::fadebox
