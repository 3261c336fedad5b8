#pragma once
// Timed approach records: a current value moving to a target over a remaining time, with one,
// two or four float components laid out as start values, current values, targets and the
// remaining time; and the game-data constants of their steps and of the grid placement.

#include <cstdint>

namespace game::tween {

// A record of n components: n start floats, n current floats, n targets, the remaining time.
constexpr std::uint32_t start(std::uint32_t) { return 0; }
constexpr std::uint32_t current(std::uint32_t n) { return 4 * n; }
constexpr std::uint32_t target(std::uint32_t n) { return 8 * n; }
constexpr std::uint32_t remaining(std::uint32_t n) { return 12 * n; }
constexpr std::uint32_t size(std::uint32_t n) { return 12 * n + 4; }

// f32 game data: the remaining time at which a step ends the approach, and the rate of a step
// given rate 0.
namespace one {
inline constexpr std::uint32_t end_threshold = 0x800F21A0;
inline constexpr std::uint32_t default_rate = 0x800F21A4;
}  // namespace one
namespace two {
inline constexpr std::uint32_t end_threshold = 0x800F2190;
inline constexpr std::uint32_t default_rate = 0x800F2194;
}  // namespace two
namespace four {
inline constexpr std::uint32_t end_threshold = 0x800F2198;
inline constexpr std::uint32_t default_rate = 0x800F219C;
}  // namespace four

}  // namespace game::tween

namespace game::grid {

// f32 game data of `ui_obj_place`.
inline constexpr std::uint32_t extent = 0x800F56F8;       // both margins are taken off it
inline constexpr std::uint32_t auto_width = 0x800F56FC;   // factor of a cell width of 0
inline constexpr std::uint32_t auto_height = 0x800F5700;  // factor of a cell height of 0

}  // namespace game::grid
