// Small leaves of the collision and warp code: a sphere's cube against a box, the corners of
// a box, the swap and comparison callbacks that order hit lists by fraction, and where a
// segment crosses the plane of a hit.

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Written by the collision-mesh sweep for the face group under test.
constexpr std::uint32_t group_plane_offset = 0x80127400;   // f32
constexpr std::uint32_t group_sphere_radius = 0x801273F0;  // f32
// Game data.
constexpr std::uint32_t start_side_limit = 0x800F8C78;   // f32
constexpr std::uint32_t parallel_fraction = 0x800F8C7C;  // f32

// A hit list element: a word, then the fraction the list is ordered by.
constexpr std::uint32_t element_fraction = 4;

void swap_elements(std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t word = 0; word < 8; word += 4) {
        const std::uint32_t kept = load_u32(rdram, a + word);
        store_u32(rdram, a + word, load_u32(rdram, b + word));
        store_u32(rdram, b + word, kept);
    }
}

std::int32_t compare_elements(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    return load_f32(rdram, a + element_fraction) < load_f32(rdram, b + element_fraction) ? -1 : 1;
}

float plane_distance(math::Vec3 n, math::Vec3 p, float offset) {
    return ((n.x * p.x) + (n.y * p.y)) + (n.z * p.z) - offset;
}

}  // namespace

// a0 centre, a1 radius (float bits), a2 box: v0 = 1 when the cube of half-width r around the
// centre meets the box; touching counts.
GAME_FUNCTION(coll_sphere_box_overlap) {
    const std::uint32_t centre = vexo::arg_u32(ctx, 0);
    const float r = math::float_arg(ctx, 1);
    const std::uint32_t box = vexo::arg_u32(ctx, 2);
    std::int32_t overlap = 1;
    for (std::uint32_t axis = 0; axis < 12; axis += 4) {
        const float c = load_f32(rdram, centre + axis);
        if (c - r > load_f32(rdram, box + 12 + axis) || load_f32(rdram, box + axis) > c + r) {
            overlap = 0;
            break;
        }
    }
    vexo::return_s32(ctx, overlap);
}

// a0 box, a1 24 floats: the y-minimum face's corners (x, z) = (min, min), (max, min),
// (max, max), (min, max), then the y-maximum face's in the same order.
GAME_FUNCTION(coll_box_corners) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const math::Vec3 lo = math::load_vec3(rdram, box);
    const math::Vec3 hi = math::load_vec3(rdram, box + 12);
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const float zs[4] = {lo.z, lo.z, hi.z, hi.z};
    for (std::uint32_t i = 0; i < 8; ++i)
        math::store_vec3(rdram, out + 12 * i, {xs[i % 4], i < 4 ? lo.y : hi.y, zs[i % 4]});
}

// a0, a1 two 8-byte hit list elements: exchanges them.
GAME_FUNCTION(coll_hit_swap) { swap_elements(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0, a1 two hit list elements: v0 = -1 when the first fraction is smaller, else 1.
GAME_FUNCTION(coll_hit_compare) {
    vexo::return_s32(ctx, compare_elements(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

GAME_FUNCTION(coll_elem_hit_swap) { swap_elements(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(coll_elem_hit_compare) {
    vexo::return_s32(ctx, compare_elements(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

// a0 hit, a1 segment start, a2 segment end, a3 fraction out: v0 = 1 when the segment runs
// from the front of the hit's plane (offset by the face group's constant) to within the
// sphere radius of it, with the fraction where it gets there stored.
GAME_FUNCTION(coll_plane_cross_fraction) {
    const std::uint32_t hit = vexo::arg_u32(ctx, 0);
    std::int32_t crossed = 0;
    if (load_u32(rdram, hit + sweep::hit::response) != 0) {
        const math::Vec3 n = math::load_vec3(rdram, hit + sweep::hit::normal);
        const float offset = load_f32(rdram, group_plane_offset);
        const float db = plane_distance(n, math::load_vec3(rdram, vexo::arg_u32(ctx, 2)), offset);
        if (!(db > load_f32(rdram, group_sphere_radius))) {
            const float da = plane_distance(n, math::load_vec3(rdram, vexo::arg_u32(ctx, 1)), offset);
            if (!(load_f32(rdram, start_side_limit) > da) && !(db > da)) {
                const float k = da - db;
                store_f32(rdram, vexo::arg_u32(ctx, 3), k == 0.0f ? load_f32(rdram, parallel_fraction) : da / k);
                crossed = 1;
            }
        }
    }
    vexo::return_s32(ctx, crossed);
}

}  // namespace game
