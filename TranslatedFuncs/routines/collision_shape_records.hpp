#pragma once
// The collision shape of an object's type record and the eight corners of the box built from
// it.

#include <cstdint>

namespace game::collision_shape {

inline constexpr std::uint32_t flags = 0x00;     // bit 0: flat bottom
inline constexpr std::uint32_t type = 0x04;      // u16
inline constexpr std::uint32_t radius = 0x08;    // f32, cylinder
inline constexpr std::uint32_t size_x = 0x0C;    // f32, box
inline constexpr std::uint32_t height = 0x10;    // f32
inline constexpr std::uint32_t size_z = 0x14;    // f32, box
inline constexpr std::uint32_t centre_x = 0x18;  // f32
inline constexpr std::uint32_t base_y = 0x1C;    // f32
inline constexpr std::uint32_t centre_z = 0x20;  // f32

inline constexpr std::uint32_t flag_flat_bottom = 0x1;

inline constexpr std::uint16_t type_cylinder = 1;
inline constexpr std::uint16_t type_box = 2;

}  // namespace game::collision_shape

namespace game::box_corners {

// c0..c3 the top face, c(i+4) under c(i); c0 (min x, max z), c1 (max x, max z),
// c2 (max x, min z), c3 (min x, min z).
inline constexpr std::uint32_t count = 8;
inline constexpr std::uint32_t size = 0x60;

inline constexpr std::uint32_t corner(std::uint32_t i) { return 12 * i; }

}  // namespace game::box_corners
