#pragma once
// Planes of a view volume: 16 bytes each, f32 nx, ny, nz, d; a point p is inside (or on)
// the plane when n·p <= d. A set holds six: side planes 0 and 1, the far plane 2, side
// planes 3 and 4 and the near plane 5 through the eye.

#include <cstdint>

namespace game::view_plane {

inline constexpr std::uint32_t size = 16;
inline constexpr std::uint32_t distance = 12;  // d
inline constexpr std::uint32_t set_count = 6;
inline constexpr std::uint32_t far_plane = 2;
inline constexpr std::uint32_t near_plane = 5;

}  // namespace game::view_plane
