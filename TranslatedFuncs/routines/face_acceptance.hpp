#pragma once
// The pieces the face tests of a sweep share: the rule that accepts the fraction just written
// to an obstacle's record, the contact point on the query's segment, the copy of the record
// into the query's hit part, and whether a point of a face's plane lies inside the face.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/mips_context.hpp"

namespace game::sweep {

// A start on or behind the surface passes only within the start tolerance times the factor
// at `tolerance_factor` and for obstacles that allow it; the fraction must lie before the
// best one.
bool fraction_accepted(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle,
                       std::uint32_t tolerance_factor);
// The point at the obstacle's fraction of the query's segment, into the obstacle's record.
void store_contact(std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle);
void copy_into_query(std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle);
// The query's segment moved by `offset` less the radius times the obstacle's normal, the way
// the sphere tests sweep a sphere as a point; an offset of 0 leaves the segment where it is.
struct Segment {
    math::Vec3 start;
    math::Vec3 end;
};
Segment sphere_segment(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t offset, float r,
                       std::uint32_t obstacle);

bool face_contains(const std::uint8_t* rdram, std::uint32_t face, math::Vec3 p);
// Within the radius of the edges: to the edge segment for the capsule kinds, else across the
// edge's line within a band whose far end is the float at `band_edge_end`.
bool face_contains_margin(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t face, math::Vec3 p, float r,
                          std::uint32_t band_edge_end);

}  // namespace game::sweep
