// Plain geometry on one collision face: its normal, the six faces of a box built from its
// eight corners, a point against the plane, a point in the quad seen from above, the plane's
// height at a horizontal position and its signed slope along a horizontal path.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "collision_shape_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
namespace hit = sweep::hit;

constexpr std::uint32_t normal_length = 0x800F8C00;     // f32
constexpr std::uint32_t slope_cosine_upper = 0x800F8C0C;  // f32
constexpr std::uint32_t slope_cosine_lower = 0x800F8C10;  // f32

// The face made of four box corners in the given order, and its normal.
void build_box_face(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> order) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const std::uint32_t corners = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, face + hit::vertex_count, hit::max_vertices);
    std::uint32_t i = 0;
    for (std::uint32_t c : order) {
        for (std::uint32_t k = 0; k < 3; ++k)
            vexo::store_u32(rdram, face + hit::vertex(i) + 4 * k,
                            vexo::load_u32(rdram, corners + box_corners::corner(c) + 4 * k));
        ++i;
    }
    abi::call(rdram, ctx, coll_face_normal, {face});
}

// The plane's height at (x, z); V0's height where the plane stands vertical.
float plane_height(const std::uint8_t* rdram, std::uint32_t face, float x, float z) {
    const Vec3 v0 = math::load_vec3(rdram, face + hit::vertex(0));
    const Vec3 n = math::load_vec3(rdram, face + hit::normal);
    if (n.y == 0.0f) return v0.y;
    return ((v0.z - z) * n.z + (v0.x - x) * n.x + v0.y * n.y) / n.y;
}

}  // namespace

// a0 face: the normal of V0, V1, V2 scaled to the game's length; a zero one stays as it is.
GAME_FUNCTION(coll_face_normal) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const Vec3 v0 = math::load_vec3(rdram, face + hit::vertex(0));
    const Vec3 v1 = math::load_vec3(rdram, face + hit::vertex(1));
    const Vec3 v2 = math::load_vec3(rdram, face + hit::vertex(2));
    const Vec3 e1{v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
    const Vec3 e2{v2.x - v1.x, v2.y - v1.y, v2.z - v1.z};
    const Vec3 n{e1.z * e2.y - e1.y * e2.z, e1.x * e2.z - e1.z * e2.x, e1.y * e2.x - e1.x * e2.y};
    math::store_vec3(rdram, face + hit::normal, n);
    const float len = math::call_sqrtf(rdram, ctx, (n.x * n.x + n.y * n.y) + n.z * n.z);
    if (len == 0.0f) return;
    const float k = vexo::load_f32(rdram, normal_length) / len;
    math::store_vec3(rdram, face + hit::normal, {n.x * k, n.y * k, n.z * k});
}

// a0 face, a1 box corners: one face of the box, wound so that its normal points out.
GAME_FUNCTION(coll_box_face_top) { build_box_face(rdram, ctx, {3, 2, 1, 0}); }
GAME_FUNCTION(coll_box_face_bottom) { build_box_face(rdram, ctx, {4, 5, 6, 7}); }
GAME_FUNCTION(coll_box_face_zmin) { build_box_face(rdram, ctx, {7, 6, 2, 3}); }
GAME_FUNCTION(coll_box_face_zmax) { build_box_face(rdram, ctx, {0, 1, 5, 4}); }
GAME_FUNCTION(coll_box_face_xmin) { build_box_face(rdram, ctx, {4, 7, 3, 0}); }
GAME_FUNCTION(coll_box_face_xmax) { build_box_face(rdram, ctx, {6, 5, 1, 2}); }

// a0 face, a1 point: v0 = 1 when the point lies strictly behind the face's plane.
GAME_FUNCTION(coll_face_point_below) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 v0 = math::load_vec3(rdram, face + hit::vertex(0));
    const Vec3 n = math::load_vec3(rdram, face + hit::normal);
    const Vec3 w{p.x - v0.x, p.y - v0.y, p.z - v0.z};
    vexo::return_s32(ctx, (n.y * w.y + n.x * w.x) + n.z * w.z < 0.0f ? 1 : 0);
}

// a0 face, a1 point: v0 = 1 when the point lies inside the four-vertex face seen from above
// (an edge counts as inside), whichever way up the face lies.
GAME_FUNCTION(coll_quad_contains_xz) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const bool upward = vexo::load_f32(rdram, face + hit::normal + 4) >= 0.0f;
    for (std::uint32_t i = 0; i < hit::max_vertices; ++i) {
        const Vec3 vi = math::load_vec3(rdram, face + hit::vertex(i));
        const Vec3 vn = math::load_vec3(rdram, face + hit::vertex((i + 1) % hit::max_vertices));
        const Vec3 a = upward ? vi : vn;
        const Vec3 b = upward ? vn : vi;
        const float s = (p.x - a.x) * (b.z - a.z) + (p.z - a.z) * (a.x - b.x);
        if (s > 0.0f) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 face, a1 x, a2 z: f0 = the height of the face's plane there.
GAME_FUNCTION(coll_face_height_at) {
    math::return_f32(ctx, plane_height(rdram, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1), math::float_arg(ctx, 2)));
}

// a0 face or 0, a1 x0, a2 z0, a3 x1, stack word z1: f0 = the slope angle of the plane along
// the path, positive where the path climbs.
GAME_FUNCTION(coll_face_slope_angle) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    if (face == 0) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const float x0 = math::float_arg(ctx, 1);
    const float z0 = math::float_arg(ctx, 2);
    const float x1 = math::float_arg(ctx, 3);
    const float z1 = math::stack_float_arg(rdram, ctx, 0);
    const float y0 = plane_height(rdram, face, x0, z0);
    const float y1 = plane_height(rdram, face, x1, z1);
    const float h2 = (z1 - z0) * (z1 - z0) + (x1 - x0) * (x1 - x0);
    const float d2 = (y1 - y0) * (y1 - y0) + h2;
    if (d2 == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    float q = math::call_sqrtf(rdram, ctx, h2 / d2);
    if (q > vexo::load_f32(rdram, slope_cosine_upper))
        q = vexo::load_f32(rdram, slope_cosine_upper);
    else if (vexo::load_f32(rdram, slope_cosine_lower) > q)
        q = vexo::load_f32(rdram, slope_cosine_lower);
    const float a = math::call_arccos(rdram, ctx, q);
    math::return_f32(ctx, y1 > y0 ? a : -a);
}

}  // namespace game
