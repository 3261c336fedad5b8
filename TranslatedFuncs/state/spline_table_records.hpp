#pragma once
// A spline table: an array block of 36-byte entries, each a point on a curve with the
// second derivatives of its coordinates over the arc length, its arc length, its key (the
// time the curve passes it) and the second derivative of the length over the key.

#include <cstdint>

namespace game::spline_table {

// Array block header.
inline constexpr std::uint32_t element_size = 0x00;
inline constexpr std::uint32_t count = 0x04;  // s32
inline constexpr std::uint32_t entries = 0x08;
inline constexpr std::uint32_t header_bytes = 8;

// Entry, 36 bytes, all floats.
inline constexpr std::uint32_t entry_bytes = 36;
inline constexpr std::uint32_t point = 0x00;      // x, y, z
inline constexpr std::uint32_t point_d2 = 0x0C;   // x'', y'', z'' over the arc length
inline constexpr std::uint32_t length = 0x18;     // arc length from the first point
inline constexpr std::uint32_t key = 0x1C;        // time of the point
inline constexpr std::uint32_t length_d2 = 0x20;  // length'' over the key

// A stored point of a curve: x, y, z.
inline constexpr std::uint32_t stored_point_bytes = 12;

// Constants of the game's data that steer the arithmetic.
inline constexpr std::uint32_t zero_diagonal_stand_in = 0x801146C0;
inline constexpr std::uint32_t zero_interval_stand_in = 0x801146C4;
inline constexpr std::uint32_t rhs_factor = 0x801146C8;
inline constexpr std::uint32_t blend_unit = 0x801146F0;
inline constexpr std::uint32_t interpolation_unit = 0x801146F4;
inline constexpr std::uint32_t curvature_factor = 0x801146F8;

}  // namespace game::spline_table
