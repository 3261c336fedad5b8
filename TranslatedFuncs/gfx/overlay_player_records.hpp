#pragma once
// The fields of a player's view record that the overlay routines keep.

#include <cstdint>

namespace game::overlay_player {

inline constexpr std::uint32_t notices = 0xE9C;          // 8 words, oldest first
inline constexpr std::uint32_t notice_count = 0xEBC;
inline constexpr std::uint32_t notice_timer = 0xEC0;     // f32
inline constexpr std::uint32_t notice_hold = 0xECC;      // f32; above 0 the timer stands
inline constexpr std::uint32_t notice_capacity = 8;

}  // namespace game::overlay_player
