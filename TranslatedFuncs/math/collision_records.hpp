#pragma once
// The level's collision mesh: vertices with a lower and an upper height, triangles over
// them with their neighbours, the packed triangle of the level file, and the one-entry
// caches of triangle normals.

#include <cstdint>

namespace game::coll {

// coll_vertex, 16 bytes: x, y (lower surface), z, top (upper surface), floats.
namespace vertex {
inline constexpr std::uint32_t x = 0x00;
inline constexpr std::uint32_t y = 0x04;
inline constexpr std::uint32_t z = 0x08;
inline constexpr std::uint32_t top = 0x0C;
inline constexpr std::uint32_t size = 0x10;
}  // namespace vertex

// coll_tri, 32 bytes.
namespace tri {
inline constexpr std::uint32_t area = 0x00;   // u16
inline constexpr std::uint32_t flags = 0x02;  // u16
inline constexpr std::uint32_t vert1 = 0x04;  // vertex addresses, vert2 +4, vert3 +8
inline constexpr std::uint32_t nbr1 = 0x10;   // neighbour addresses (0 = none), nbr2 +4, nbr3 +8
inline constexpr std::uint32_t mask = 0x1C;
inline constexpr std::uint32_t size = 0x20;

inline constexpr std::uint16_t flag_solid = 0x0008;
inline constexpr std::uint16_t flag_slope = 0x2000;
inline constexpr std::uint16_t flag_region_mark = 0x8000;
}  // namespace tri

// coll_tri_packed, 20 bytes, as in the level file.
namespace packed {
inline constexpr std::uint32_t area = 0x00;    // u16
inline constexpr std::uint32_t flags = 0x02;   // u16
inline constexpr std::uint32_t vertex = 0x04;  // three u16 vertex indices
inline constexpr std::uint32_t nbr = 0x0A;     // three u16 triangle indices, 0xFFFF = none
inline constexpr std::uint32_t mask = 0x10;    // u32
inline constexpr std::uint16_t no_neighbour = 0xFFFF;
}  // namespace packed

// A cache: the key word (the triangle whose normal the buffer holds) and three floats.
struct NormalCache {
    std::uint32_t key;
    std::uint32_t buffer;
};

inline constexpr NormalCache lower_normal_cache{0x80104AA8, 0x801386A0};
inline constexpr NormalCache upper_normal_cache{0x80104AA0, 0x80138680};
inline constexpr NormalCache lower_unit_normal_cache{0x80104AAC, 0x801386B0};
inline constexpr NormalCache upper_unit_normal_cache{0x80104AA4, 0x80138690};

}  // namespace game::coll
