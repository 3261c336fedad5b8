#pragma once
// The 8-byte pair a screen keeps to turn a held left or right into a stream of step messages
// that speeds up, and the game-data floats that pace the two routines stepping it.

#include <cstdint>

namespace game::repeat {

inline constexpr std::uint32_t size = 8;
inline constexpr std::uint32_t timer = 0x0;     // f32 time left until the next step; 0 or less = not running
inline constexpr std::uint32_t interval = 0x4;  // f32 the interval of the last step

// Pacing of `ui_input_repeat` (floats of the game data).
inline constexpr std::uint32_t first_delay = 0x800F5804;  // also the starting interval
inline constexpr std::uint32_t threshold = 0x800F5818;
inline constexpr std::uint32_t first_interval = 0x800F5824;
inline constexpr std::uint32_t factor = 0x800F581C;
inline constexpr std::uint32_t floor = 0x800F5820;

// Pacing of `ui_repeat_send`.
inline constexpr std::uint32_t send_threshold = 0x800F5808;
inline constexpr std::uint32_t send_factor = 0x800F580C;
inline constexpr std::uint32_t send_floor = 0x800F5810;
inline constexpr std::uint32_t send_after_threshold = 0x800F5814;

// The starting value of both floats of `ui_repeat_pair_init_b`.
inline constexpr std::uint32_t start_b = 0x800F57F0;

// The least age (f64) at which `ui_handler_close_on_button` closes its object.
inline constexpr std::uint32_t close_min_age = 0x800F57E0;

// Button groups of the controller word, the game's extra bits above 0xFFFF included.
inline constexpr std::uint32_t right_group = 0x40101;
inline constexpr std::uint32_t left_group = 0x20202;

// Step messages sent for a held right and a held left.
inline constexpr std::uint32_t step_right = 27;
inline constexpr std::uint32_t step_left = 28;

}  // namespace game::repeat
