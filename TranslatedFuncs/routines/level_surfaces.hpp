#pragma once
// The classification of a level face that a sweep meets (special surface, wall, floor or
// ceiling, by the element's class code and the slope of the face's normal) and its hand-over
// to a segment test or to the spheres of the query's sphere column. Display-list triangles
// and collision-mesh faces share it with their own slope limits and tests.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::sweep {

struct SurfaceTests {
    std::uint32_t wall_limit_facing_down;  // f32: a face with ny < 0 is a wall while -ny is below it
    std::uint32_t wall_limit_facing_up;    // f32: a face with ny >= 0 is a wall while ny is below it
    MipsFunction segment_test;             // a0 query, a1 contact, a2 copy flag
    MipsFunction sphere_test;              // a0 query, a1 offset or 0, a2 radius, a3 contact, stack copy flag
};

// a contact of three vertices, its normal, element, class code and surface flags filled;
// `context` the level sweep's context. Returns the result of the last test called, 0 when none.
std::uint32_t test_level_surface(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t context, std::uint32_t contact,
                                 const SurfaceTests& tests);

}  // namespace game::sweep
