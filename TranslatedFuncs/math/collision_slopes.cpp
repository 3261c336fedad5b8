// Slope and orientation queries of one collision triangle: the pull down a slope, how
// steep a way across it is, the tilt onto it, edge headings and orientations, the facing
// and top of a wall, and where a segment crosses its plane.

#include <cstdint>

#include "../support/abi.hpp"
#include "collision_records.hpp"
#include "game_math.hpp"
#include "surface_queries.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

namespace constant {
constexpr std::uint32_t slide_up = 0x800FA478;
constexpr std::uint32_t slide_factor = 0x800FA47C;
constexpr std::uint32_t climb_vertical_1 = 0x800FA484;
constexpr std::uint32_t climb_vertical_2 = 0x800FA48C;
constexpr std::uint32_t climb_none = 0x800FA490;
constexpr std::uint32_t slope_vertical_1 = 0x800FA494;
constexpr std::uint32_t slope_vertical_2 = 0x800FA49C;
constexpr std::uint32_t slope_upper_clamp = 0x800FA4A0;
constexpr std::uint32_t slope_lower_clamp = 0x800FA4A4;
constexpr std::uint32_t edge_sine_factor = 0x800FA4C8;
constexpr std::uint32_t edge_cosine_factor = 0x800FA4CC;
constexpr std::uint32_t edge_tilt_angle = 0x800FA4D0;
constexpr std::uint32_t wall_margin = 0x800FA4E0;  // double
constexpr std::uint32_t seg_none = 0x800FA518;
constexpr std::uint32_t seg_limit = 0x800FA51C;
constexpr std::uint32_t seg_none_a = 0x800FA520;
constexpr std::uint32_t seg_limit_a = 0x800FA524;
constexpr std::uint32_t edge_perp_length = 0x800FA52C;
}  // namespace constant

// The constants of one tilt routine: no-triangle normal y, unit numerator, up and axis
// numerator, half-angle factor.
struct TiltConstants {
    std::uint32_t none_y;
    std::uint32_t numerator;
    std::uint32_t up;
    std::uint32_t half;
};
constexpr TiltConstants lower_tilt{0x800FA4A8, 0x800FA4AC, 0x800FA4B0, 0x800FA4B4};
constexpr TiltConstants upper_tilt{0x800FA4B8, 0x800FA4BC, 0x800FA4C0, 0x800FA4C4};

constexpr std::uint32_t scratch_sine = 0x80138670;

Vec3 vertex_of(const std::uint8_t* rdram, std::uint32_t tri, std::uint32_t k) {
    return math::load_vec3(rdram, vexo::load_u32(rdram, tri + coll::tri::vert1 + 4 * k));
}

Vec3 raw_normal(std::uint8_t* rdram, MipsContext* ctx, MipsFunction setup, std::uint32_t tri) {
    abi::StackFrame frame(ctx, math::vec3_bytes);
    abi::call(rdram, ctx, setup, {frame.at(0), tri});
    return math::load_vec3(rdram, frame.at(0));
}

float edge_heading(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, std::uint32_t edge) {
    const Vec3 c = vertex_of(rdram, tri, edge);
    const Vec3 n = vertex_of(rdram, tri, (edge + 1) % 3);
    const float dx = n.x - c.x;
    const float dz = n.z - c.z;
    const float len = math::call_sqrtf(rdram, ctx, dz * dz + dx * dx);
    if (len == 0.0f) return 0.0f;
    const float a = math::call_arccos(rdram, ctx, dx / len);
    return 0.0f > dz ? a : -a;
}

struct Way {
    float h1;
    float h2;
    float d2;  // horizontal length squared
    float g;   // length squared along the surface
};

Way way_across(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, std::uint32_t vertical_1,
               std::uint32_t vertical_2) {
    const float x1 = math::float_arg(ctx, 1), z1 = math::float_arg(ctx, 2);
    const float x2 = math::float_arg(ctx, 3), z2 = math::stack_float_arg(rdram, ctx, 0);
    Way w{};
    w.h1 = coll::surface_height(rdram, ctx, tri, x1, z1, false, vertical_1);
    w.h2 = coll::surface_height(rdram, ctx, tri, x2, z2, false, vertical_2);
    w.d2 = (z2 - z1) * (z2 - z1) + (x2 - x1) * (x2 - x1);
    w.g = (w.h2 - w.h1) * (w.h2 - w.h1) + w.d2;
    return w;
}

void tilt(std::uint8_t* rdram, MipsContext* ctx, bool upper, const TiltConstants& k) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const Vec3 n = coll::cached_unit_normal(rdram, ctx, vexo::arg_u32(ctx, 1), upper, k.none_y, k.numerator);
    const float up = vexo::load_f32(rdram, k.up);
    const float len = math::call_sqrtf(rdram, ctx, n.z * n.z + n.x * n.x);
    float q[4] = {0.0f, 0.0f, 0.0f, up};
    if (len != 0.0f) {
        const float s_axis = up / len;
        const Vec3 axis{n.z * s_axis, 0.0f * s_axis, -n.x * s_axis};
        const float cu = (n.y * up + n.x * 0.0f) + n.z * 0.0f;
        const float h = math::call_arccos(rdram, ctx, cu) * vexo::load_f32(rdram, k.half);
        const float s = math::call_sinf(rdram, ctx, h);
        vexo::store_f32(rdram, scratch_sine, s);
        q[0] = axis.x * s;
        q[1] = s * axis.y;
        q[2] = axis.z * s;
        q[3] = math::call_cosf(rdram, ctx, h);
    }
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_f32(rdram, out + 4 * i, q[i]);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 triangle or 0, a1 start, a2 end, a3 float out: where the segment crosses the plane
// from its front; v0 = 1 for a crossing in (0, limit).
void seg_plane(std::uint8_t* rdram, MipsContext* ctx, bool upper, std::uint32_t none, std::uint32_t limit) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const Vec3 p0 = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 p1 = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 n = raw_normal(rdram, ctx, upper ? coll_tri_setup_a : coll_tri_setup, tri);
    Vec3 q{0.0f, 0.0f, 0.0f};
    if (tri != 0) {
        const std::uint32_t v = vexo::load_u32(rdram, tri + coll::tri::vert1);
        q = {vexo::load_f32(rdram, v + coll::vertex::x),
             vexo::load_f32(rdram, v + (upper ? coll::vertex::top : coll::vertex::y)),
             vexo::load_f32(rdram, v + coll::vertex::z)};
    }
    const Vec3 d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float den = (n.x * d.x + n.y * d.y) + n.z * d.z;
    if (den >= 0.0f) {
        vexo::store_u32(rdram, out, vexo::load_u32(rdram, none));
        vexo::return_s32(ctx, 0);
        return;
    }
    const Vec3 w{p0.x - q.x, p0.y - q.y, p0.z - q.z};
    const float num = (n.x * w.x + n.y * w.y) + n.z * w.z;
    const float t = (-num) / den;
    vexo::store_f32(rdram, out, t);
    vexo::return_s32(ctx, t > 0.0f && vexo::load_f32(rdram, limit) > t ? 1 : 0);
}

struct Box {
    float min_x, max_x, min_z, max_z;
};

Box box_of(const std::uint8_t* rdram, std::uint32_t tri) {
    Box b{};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const Vec3 v = vertex_of(rdram, tri, k);
        if (k == 0 || v.x < b.min_x) b.min_x = v.x;
        if (k == 0 || v.x > b.max_x) b.max_x = v.x;
        if (k == 0 || v.z < b.min_z) b.min_z = v.z;
        if (k == 0 || v.z > b.max_z) b.max_z = v.z;
    }
    return b;
}

float highest_y(const std::uint8_t* rdram, std::uint32_t tri) {
    float top = vertex_of(rdram, tri, 0).y;
    for (std::uint32_t k = 1; k < 3; ++k) {
        const float y = vertex_of(rdram, tri, k).y;
        if (y > top) top = y;
    }
    return top;
}

}  // namespace

// a0 output, a1 triangle or 0, a2 gravity: the pull along the lower surface, downhill.
GAME_FUNCTION(coll_tri_slide_vector) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t tri = vexo::arg_u32(ctx, 1);
    const float g = math::float_arg(ctx, 2);
    Vec3 result{0.0f, 0.0f, 0.0f};
    if (tri != 0) {
        const float k = vexo::load_f32(rdram, constant::slide_up);
        const Vec3 u{0.0f, k, 0.0f};
        const Vec3 n = raw_normal(rdram, ctx, coll_tri_setup, tri);
        const Vec3 t{u.z * n.y - u.y * n.z, u.x * n.z - u.z * n.x, u.y * n.x - u.x * n.y};
        Vec3 w{n.y * t.z - t.y * n.z, n.z * t.x - t.z * n.x, t.y * n.x - t.x * n.y};
        const float len = math::call_sqrtf(rdram, ctx, (w.x * w.x + w.y * w.y) + w.z * w.z);
        if (len != 0.0f) {
            const float s = k / len;
            w = {w.x * s, w.y * s, w.z * s};
        }
        if (w.y > 0.0f) w = {-w.x, -w.y, -w.z};
        const float f = (w.y * g) * vexo::load_f32(rdram, constant::slide_factor);
        result = {w.x * f, f * w.y, w.z * f};
    }
    math::store_vec3(rdram, out, result);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 triangle or 0, a1 x1, a2 z1, a3 x2, stack z2: f0 = the cosine of the climb from the
// first point to the second, or the constant for a way that does not climb.
GAME_FUNCTION(coll_tri_climb_factor) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    float result = vexo::load_f32(rdram, constant::climb_none);
    if (tri != 0) {
        const Way w = way_across(rdram, ctx, tri, constant::climb_vertical_1, constant::climb_vertical_2);
        if (w.h2 > w.h1 && w.g != 0.0f) result = math::call_sqrtf(rdram, ctx, w.d2 / w.g);
    }
    math::return_f32(ctx, result);
}

// a0 triangle or 0, a1 x1, a2 z1, a3 x2, stack z2: f0 = the angle of the way, positive
// when it climbs.
GAME_FUNCTION(coll_tri_slope_angle) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    float result = 0.0f;
    if (tri != 0) {
        const Way w = way_across(rdram, ctx, tri, constant::slope_vertical_1, constant::slope_vertical_2);
        if (w.g != 0.0f) {
            float cs = math::call_sqrtf(rdram, ctx, w.d2 / w.g);
            const float upper = vexo::load_f32(rdram, constant::slope_upper_clamp);
            const float lower = vexo::load_f32(rdram, constant::slope_lower_clamp);
            if (cs > upper)
                cs = upper;
            else if (cs < lower)
                cs = lower;
            const float a = math::call_arccos(rdram, ctx, cs);
            result = w.h2 > w.h1 ? a : -a;
        }
    }
    math::return_f32(ctx, result);
}

// a0 output quaternion, a1 triangle or 0: the turn of the up axis onto the lower normal.
GAME_FUNCTION(coll_tri_tilt_quat) { tilt(rdram, ctx, false, lower_tilt); }

// a0 output quaternion, a1 triangle or 0: the same onto the upper surface's normal.
GAME_FUNCTION(coll_tri_tilt_quat_a) { tilt(rdram, ctx, true, upper_tilt); }

// a0 output quaternion, a1 triangle, a2 edge: an orientation along the edge.
GAME_FUNCTION(coll_tri_edge_quat) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float theta = edge_heading(rdram, ctx, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
    const float s = math::call_sinf(rdram, ctx, theta * vexo::load_f32(rdram, constant::edge_sine_factor));
    vexo::store_f32(rdram, scratch_sine, s);
    const float co = math::call_cosf(rdram, ctx, theta * vexo::load_f32(rdram, constant::edge_cosine_factor));
    const float a = vexo::load_f32(rdram, constant::edge_tilt_angle);
    const float sa = math::call_sinf(rdram, ctx, a);
    vexo::store_f32(rdram, scratch_sine, sa);
    const float ca = math::call_cosf(rdram, ctx, a);
    abi::StackFrame frame(ctx, 3 * math::quat_bytes);
    const std::uint32_t result = frame.at(0), q2 = frame.at(math::quat_bytes), q1 = frame.at(2 * math::quat_bytes);
    const float q1v[4] = {0.0f, s, 0.0f, co};
    const float q2v[4] = {sa, 0.0f, 0.0f, ca};
    for (std::uint32_t i = 0; i < 4; ++i) {
        vexo::store_f32(rdram, q1 + 4 * i, q1v[i]);
        vexo::store_f32(rdram, q2 + 4 * i, q2v[i]);
    }
    abi::call(rdram, ctx, game::math_quat_mul, {result, q2, q1});
    for (std::uint32_t i = 0; i < math::quat_bytes; i += 4) vexo::store_u32(rdram, out + i, vexo::load_u32(rdram, result + i));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 triangle: f0 = the top of the triangle and of the steep neighbours standing inside
// its widened box.
GAME_FUNCTION(coll_tri_wall_top) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    float top = highest_y(rdram, tri);
    const double margin = vexo::load_f64(rdram, constant::wall_margin);
    const Box b = box_of(rdram, tri);
    const Box wide{static_cast<float>(static_cast<double>(b.min_x) - margin),
                   static_cast<float>(static_cast<double>(b.max_x) + margin),
                   static_cast<float>(static_cast<double>(b.min_z) - margin),
                   static_cast<float>(static_cast<double>(b.max_z) + margin)};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t n = vexo::load_u32(rdram, tri + coll::tri::nbr1 + 4 * k);
        if (n == 0 || abi::call(rdram, ctx, game::coll_tri_test, {n}) == 0) continue;
        const Box nb = box_of(rdram, n);
        if (wide.max_x > nb.max_x && wide.min_x < nb.min_x && wide.max_z > nb.max_z && wide.min_z < nb.min_z) {
            const float y = highest_y(rdram, n);
            if (y > top) top = y;
        }
    }
    math::return_f32(ctx, top);
}

// a0 triangle or 0, a1 start, a2 end, a3 float out: the crossing of the lower plane.
GAME_FUNCTION(coll_tri_seg_plane) { seg_plane(rdram, ctx, false, constant::seg_none, constant::seg_limit); }

// As coll_tri_seg_plane on the upper surface; no triangle answers 0 and writes nothing.
GAME_FUNCTION(coll_tri_seg_plane_a) {
    if (vexo::arg_u32(ctx, 0) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    seg_plane(rdram, ctx, true, constant::seg_none_a, constant::seg_limit_a);
}

// a0 triangle, a1 edge: f0 = the edge's heading.
GAME_FUNCTION(coll_tri_edge_heading) {
    math::return_f32(ctx, edge_heading(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

// a0 output, a1 triangle, a2 edge: a horizontal vector of the set length at right angles
// to the edge.
GAME_FUNCTION(coll_tri_edge_perp) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float theta = edge_heading(rdram, ctx, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
    abi::StackFrame frame(ctx, 64 + math::vec3_bytes);
    const std::uint32_t m = frame.at(0), p = frame.at(64);
    abi::call(rdram, ctx, game::math_mtx_rot_y, {m, math::bits(theta)});
    math::store_vec3(rdram, p, {0.0f, 0.0f, vexo::load_f32(rdram, constant::edge_perp_length)});
    abi::call(rdram, ctx, game::math_mtx_xform_point, {m, p, out});
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 triangle or 0: f0 = the yaw a steep triangle faces, 0.0 for others.
GAME_FUNCTION(coll_tri_wall_yaw) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    float result = 0.0f;
    if (abi::call(rdram, ctx, game::coll_tri_test, {tri}) != 0) {
        const Vec3 n = raw_normal(rdram, ctx, coll_tri_setup, tri);
        const float len = math::call_sqrtf(rdram, ctx, n.z * n.z + n.x * n.x);
        if (len != 0.0f) {
            const float a = math::call_arccos(rdram, ctx, n.z / len);
            result = n.x > 0.0f ? a : -a;
        }
    }
    math::return_f32(ctx, result);
}

}  // namespace game
