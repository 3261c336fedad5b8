// Small routines on 3-vectors: the point of a line at a height, reflection, projection and
// sliding against a plane normal, the component along a plane's normal and length limits.
// Results returned by value are built first and copied to the buffer at a0 at the end, so
// the inputs may share storage with it; v0 = a0.

#include <initializer_list>

#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

constexpr std::uint32_t plane_normal_unit = 0x800FA350;

float dot_normal_first(Vec3 n, Vec3 v) { return ((n.x * v.x) + (n.y * v.y)) + (n.z * v.z); }

// Squared length summed y first, as the length routines here do.
float length_sq_y_first(Vec3 v) { return ((v.y * v.y) + (v.x * v.x)) + (v.z * v.z); }

void return_vector(std::uint8_t* rdram, MipsContext* ctx, Vec3 result) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    math::store_vec3(rdram, out, result);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

Vec3 project_on_plane(Vec3 v, Vec3 n) {
    const float dot = dot_normal_first(n, v);
    return {v.x - (dot * n.x), v.y - (dot * n.y), v.z - (n.z * dot)};
}

// a0 vector, a1 maximum length L: shortened to L when longer. Returns whether it was.
bool limit_length(std::uint8_t* rdram, MipsContext* ctx, bool zero_length_test) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const float limit = math::float_arg(ctx, 1);
    const Vec3 v = math::load_vec3(rdram, at);
    const float sq = length_sq_y_first(v);
    if (!(sq > limit * limit)) return false;
    const float len = math::call_sqrtf(rdram, ctx, sq);
    if (zero_length_test && len == 0.0f) return false;
    const float k = limit / len;
    math::store_vec3(rdram, at, {v.x * k, k * v.y, v.z * k});
    return true;
}

}  // namespace

// a0 result, a1 point p, a2 point q, a3 height y: the point of the line pq at height y, or
// p when the line is level.
GAME_FUNCTION(math_vec_lerp_at_y) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = vexo::arg_u32(ctx, 1);
    const std::uint32_t q = vexo::arg_u32(ctx, 2);
    const float y = math::float_arg(ctx, 3);
    const float py = vexo::load_f32(rdram, p + 4);
    const float dy = vexo::load_f32(rdram, q + 4) - py;
    if (dy == 0.0f) {
        for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4)
            vexo::store_u32(rdram, out + i, vexo::load_u32(rdram, p + i));
        return;
    }
    const float s = (y - py) / dy;
    vexo::store_f32(rdram, out + 4, y);
    for (const std::uint32_t axis : {0u, 8u}) {
        const float from = vexo::load_f32(rdram, p + axis);
        const float span = vexo::load_f32(rdram, q + axis) - from;
        vexo::store_f32(rdram, out + axis, s * span + from);
    }
}

// a0 result, a1 vector v, a2 normal n, a3 factor e: v - (1 + e)(v.n) n.
GAME_FUNCTION(math_vec_reflect) {
    const Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 n = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const float dot = dot_normal_first(n, v);
    const float k = (math::float_arg(ctx, 3) * dot) + dot;
    return_vector(rdram, ctx, {v.x - (k * n.x), v.y - (k * n.y), v.z - (n.z * k)});
}

// a0 result, a1 vector v, a2 normal n: v - (v.n) n.
GAME_FUNCTION(math_vec_project_plane) {
    return_vector(
        rdram, ctx,
        project_on_plane(math::load_vec3(rdram, vexo::arg_u32(ctx, 1)), math::load_vec3(rdram, vexo::arg_u32(ctx, 2))));
}

// a0 result, a1 vector v, a2 normal n: v projected on the plane and brought back to the
// length of v; a projection of zero length stays zero.
GAME_FUNCTION(math_vec_slide_plane) {
    const Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 p = project_on_plane(v, math::load_vec3(rdram, vexo::arg_u32(ctx, 2)));
    const float lp = math::call_sqrtf(rdram, ctx, length_sq_y_first(p));
    if (lp == 0.0f) {
        return_vector(rdram, ctx, p);
        return;
    }
    const float k = math::call_sqrtf(rdram, ctx, length_sq_y_first(v)) / lp;
    return_vector(rdram, ctx, {p.x * k, k * p.y, p.z * k});
}

// a0 result, a1 vector v, a2 u, a3 w: the component of v along the unit u x w.
GAME_FUNCTION(math_vec_project_normal) {
    const Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 u = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 w = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    Vec3 g{(w.z * u.y) - (w.y * u.z), (w.x * u.z) - (w.z * u.x), (u.x * w.y) - (u.y * w.x)};
    const float len = math::call_sqrtf(rdram, ctx, ((g.x * g.x) + (g.y * g.y)) + (g.z * g.z));
    if (len != 0.0f) {
        const float k = vexo::load_f32(rdram, plane_normal_unit) / len;
        g = {g.x * k, g.y * k, k * g.z};
    }
    const float d = ((g.x * v.x) + (g.y * v.y)) + (g.z * v.z);
    return_vector(rdram, ctx, {d * g.x, d * g.y, d * g.z});
}

// a0 vector, a1 maximum length: v0 = 1 when it was shortened.
GAME_FUNCTION(math_vec_op_a) { vexo::return_s32(ctx, limit_length(rdram, ctx, true) ? 1 : 0); }

// The bodies below are shorter than the redirect the mod system writes over an entry.

// a0 vector, a1 maximum length; no result.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_vec_limit_len) { limit_length(rdram, ctx, false); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_nop) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_ret_minus2) { vexo::return_s32(ctx, -2); }

}  // namespace game
