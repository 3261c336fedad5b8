// Building the planes of a view volume: a plane through three points, the six planes from
// an eye and four far corners, and the crossing of a segment with a plane.

#include <cstdint>

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "view_planes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;

constexpr std::uint32_t single_plane_scale = 0x800FB244;
constexpr std::uint32_t parallel_result = 0x800FB248;

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 n, Vec3 p) { return n.x * p.x + n.y * p.y + n.z * p.z; }

// n = e2 × e1, scaled to c / |n| unless it has no length; d = n·through.
void store_plane(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t plane, Vec3 e1, Vec3 e2, Vec3 through,
                 float c) {
    Vec3 n{e1.z * e2.y - e1.y * e2.z, e1.x * e2.z - e1.z * e2.x, e1.y * e2.x - e1.x * e2.y};
    const float length = math::call_sqrtf(rdram, ctx, dot(n, n));
    if (length != 0.0f) {
        const float s = c / length;
        n = {n.x * s, n.y * s, n.z * s};
    }
    math::store_vec3(rdram, plane, n);
    vexo::store_f32(rdram, plane + view_plane::distance, dot(n, through));
}

Vec3 normal_of(const std::uint8_t* rdram, std::uint32_t plane) { return math::load_vec3(rdram, plane); }

}  // namespace

// a0 plane set (out), a1 eye, a2 and a3 the first two far corners, stack words 1 and 2 the
// other two.
GAME_FUNCTION(view_float_a) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const Vec3 e = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 c1 = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 c2 = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    const Vec3 c3 = math::load_vec3(rdram, vexo::stack_arg_u32(rdram, ctx, 0));
    const Vec3 c4 = math::load_vec3(rdram, vexo::stack_arg_u32(rdram, ctx, 1));
    // In the order they are built, each with its own normalising constant.
    struct Built {
        std::uint32_t index, scale;
        Vec3 e1, e2, through;
    };
    const Built planes[] = {
        {2, 0x800FB230, minus(c2, c1), minus(c4, c2), c1}, {0, 0x800FB234, minus(c1, e), minus(c3, c1), e},
        {1, 0x800FB238, minus(c4, e), minus(c2, c4), e},   {4, 0x800FB23C, minus(c2, e), minus(c1, c2), e},
        {3, 0x800FB240, minus(c3, e), minus(c4, c3), e},
    };
    for (const Built& p : planes) {
        store_plane(rdram, ctx, set + view_plane::size * p.index, p.e1, p.e2, p.through,
                    vexo::load_f32(rdram, p.scale));
    }
    const Vec3 far = normal_of(rdram, set + view_plane::size * view_plane::far_plane);
    const Vec3 near{-far.x, -far.y, -far.z};
    const std::uint32_t near_at = set + view_plane::size * view_plane::near_plane;
    math::store_vec3(rdram, near_at, near);
    vexo::store_f32(rdram, near_at + view_plane::distance, dot(near, e));
}

// a0 plane (out), a1, a2, a3 three points.
GAME_FUNCTION(view_plane_from_points) {
    const Vec3 p0 = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 p1 = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 p2 = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    store_plane(rdram, ctx, vexo::arg_u32(ctx, 0), minus(p1, p0), minus(p2, p1), p0,
                vexo::load_f32(rdram, single_plane_scale));
}

// a0 plane, a1 segment start, a2 segment end: f0 = where along the segment it meets the
// plane, or a fixed value for a segment parallel to it.
GAME_FUNCTION(view_ray_plane_t) {
    const std::uint32_t plane = vexo::arg_u32(ctx, 0);
    const Vec3 n = normal_of(rdram, plane);
    const float a = dot(n, math::load_vec3(rdram, vexo::arg_u32(ctx, 1)));
    const float b = dot(n, math::load_vec3(rdram, vexo::arg_u32(ctx, 2)));
    if (b == a) {
        math::return_f32(ctx, vexo::load_f32(rdram, parallel_result));
        return;
    }
    math::return_f32(ctx, (vexo::load_f32(rdram, plane + view_plane::distance) - a) / (b - a));
}

// a0 plane, a1 point: f0 = n·p − d.
GAME_FUNCTION(view_plane_distance) {
    const std::uint32_t plane = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, dot(normal_of(rdram, plane), math::load_vec3(rdram, vexo::arg_u32(ctx, 1))) -
                              vexo::load_f32(rdram, plane + view_plane::distance));
}

}  // namespace game
