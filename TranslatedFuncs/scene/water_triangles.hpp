#pragma once
// What the water routines share: gathering the level's water triangles into a bounded list,
// and giving a listed triangle a height in its level vertices and its display vertices.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::water {

// Writes the water triangles of the level, in table order, to the array at `list` (at most
// max_triangles of them) and their number to the s32 at `count`.
void gather(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t list);

// The listed triangles: the count word bounded to the list's capacity, and entry i.
std::uint32_t listed_count(const std::uint8_t* rdram);
std::uint32_t listed(const std::uint8_t* rdram, std::uint32_t i);

// The region record of a floor triangle, 0 for none.
std::uint32_t surface_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t triangle);
std::uint32_t corner(const std::uint8_t* rdram, std::uint32_t triangle, std::uint32_t c);

// The quads built at set-up: the count word bounded to the quad area's capacity, and the
// level vertex that display vertex `slot` of quad k shows.
std::uint32_t built_quads(const std::uint8_t* rdram);
std::uint32_t quad_corner(const std::uint8_t* rdram, std::uint32_t k, std::uint32_t slot);

// The height of the triangle's three level vertices becomes `height`.
void set_vertex_heights(std::uint8_t* rdram, std::uint32_t triangle, float height);
// The same, then the display vertices that show its corners take their truncated heights.
void set_height(std::uint8_t* rdram, std::uint32_t triangle, float height);
// Every display vertex of the built quads that shows one of the triangle's corners takes
// that corner's height, truncated: a corner shared by several quads moves in all of them.
void show_heights(std::uint8_t* rdram, std::uint32_t triangle);

}  // namespace game::water
