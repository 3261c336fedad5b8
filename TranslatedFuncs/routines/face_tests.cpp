// Exact tests of a segment or a point against one convex collision face: where a segment
// crosses the face's plane from the front, whether a point of the plane lies inside the face
// (strictly, or within a radius of its edges), whether a point lies within a horizontal disc,
// and the distance from a point to a segment.

#include <algorithm>
#include <optional>

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "face_acceptance.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
namespace hit = sweep::hit;

constexpr std::uint32_t fraction_behind = 0x800F8C18;  // f32, written when a segment does not cross
constexpr std::uint32_t band_edge_end = 0x800F8C08;    // f32, edge parameter of the far vertex
constexpr std::uint32_t mesh_band_edge_end = 0x800F8C70;  // f32, the same for collision-mesh faces

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

struct Crossing {
    bool crosses;
    float t;
};

// The crossing of P0..P1 with the face's plane from the front; nothing is judged for a face
// that takes part in no crossing.
std::optional<Crossing> cross_plane(const std::uint8_t* rdram, std::uint32_t face, Vec3 p0, Vec3 p1) {
    if (vexo::load_s32(rdram, face + hit::response) == 0) return std::nullopt;  // takes part in no crossing
    const Vec3 n = math::load_vec3(rdram, face + hit::normal);
    const float den = dot(sub(p1, p0), n);
    if (den >= 0.0f) return Crossing{false, 0.0f};
    const Vec3 w = sub(p0, math::load_vec3(rdram, face + hit::vertex(0)));
    return Crossing{true, -dot(w, n) / den};
}

// The number of vertices whose edges bound the face; the record holds at most four.
std::uint32_t edge_vertices(const std::uint8_t* rdram, std::uint32_t face) {
    const std::int32_t n = vexo::load_s32(rdram, face + hit::vertex_count);
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(n, 0, hit::max_vertices));
}

// Walks the face's edges (A the previous vertex, B the current one, from V[n-1] to V0) and
// asks `outside_forgiven` about every edge that P lies beyond; faces of fewer than two
// vertices contain every point.
template <typename Forgiven>
bool contains(const std::uint8_t* rdram, std::uint32_t face, Vec3 p, Forgiven outside_forgiven) {
    const std::uint32_t n = edge_vertices(rdram, face);
    if (n < 2) return true;
    const Vec3 nv = math::load_vec3(rdram, face + hit::normal);
    Vec3 a = math::load_vec3(rdram, face + hit::vertex(n - 1));
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vec3 b = math::load_vec3(rdram, face + hit::vertex(i));
        const Vec3 e = sub(b, a);
        const Vec3 m{nv.y * e.z - e.y * nv.z, e.x * nv.z - e.z * nv.x, e.y * nv.x - e.x * nv.y};
        const float s = (m.x * (p.x - a.x) + m.y * (p.y - a.y)) + m.z * (p.z - a.z);
        if (s > 0.0f && !outside_forgiven(a, e)) return false;
        a = b;
    }
    return true;
}

// w less the part of e that the clamped parameter t / (e . e) reaches.
Vec3 beyond_segment(Vec3 w, Vec3 e, float t) {
    const float ee = dot(e, e);
    if (t <= 0.0f) return w;
    if (t >= ee) return sub(w, e);
    const float k = t / ee;
    return {w.x - e.x * k, w.y - e.y * k, w.z - e.z * k};
}

}  // namespace

// a0 face, a1 P0, a2 P1, a3 fraction out: v0 = 1 when the segment crosses the plane from the
// front. The fraction is not limited to 0..1; the callers judge it.
GAME_FUNCTION(coll_face_cross_fraction) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const auto crossing = cross_plane(rdram, face, math::load_vec3(rdram, vexo::arg_u32(ctx, 1)),
                                      math::load_vec3(rdram, vexo::arg_u32(ctx, 2)));
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    if (!crossing) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_f32(rdram, out, crossing->crosses ? crossing->t : vexo::load_f32(rdram, fraction_behind));
    vexo::return_s32(ctx, crossing->crosses ? 1 : 0);
}

// a0 face, a1 P0, a2 P1, a3 point out: the crossing point; a miss writes nothing.
GAME_FUNCTION(coll_face_cross_point) {
    const std::uint32_t face = vexo::arg_u32(ctx, 0);
    const Vec3 p0 = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 p1 = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const auto crossing = cross_plane(rdram, face, p0, p1);
    if (!crossing || !crossing->crosses) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const float t = crossing->t;
    math::store_vec3(rdram, vexo::arg_u32(ctx, 3),
                     {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)});
    vexo::return_s32(ctx, 1);
}

// a0 face, a1 point of the face's plane: v0 = 1 inside or on an edge.
GAME_FUNCTION(coll_face_contains) {
    const bool inside = sweep::face_contains(rdram, vexo::arg_u32(ctx, 0), math::load_vec3(rdram, vexo::arg_u32(ctx, 1)));
    vexo::return_s32(ctx, inside ? 1 : 0);
}

bool sweep::face_contains(const std::uint8_t* rdram, std::uint32_t face, Vec3 p) {
    return contains(rdram, face, p, [](Vec3, Vec3) { return false; });
}

bool sweep::face_contains_margin(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t face, Vec3 p, float r,
                                 std::uint32_t band_edge_end) {
    const float r2 = r * r;
    const std::int32_t kind = vexo::load_s32(rdram, face + hit::kind);
    const bool capsule = kind == hit::kind_shape_side || kind == hit::kind_capsule_edges;
    return contains(rdram, face, p, [&](Vec3 a, Vec3 e) {
        if (r <= 0.0f) return false;
        const Vec3 w = sub(p, a);
        if (capsule) {
            const Vec3 d = beyond_segment(w, e, dot(e, w));
            return !(dot(d, d) > r2);
        }
        const float ee = dot(e, e);
        const float t = dot(e, w) / ee;
        if (t < 0.0f && t < -r / math::call_sqrtf(rdram, ctx, ee)) return false;
        const float far_end = vexo::load_f32(rdram, band_edge_end);
        if (t > far_end && t > r / math::call_sqrtf(rdram, ctx, ee) + far_end) return false;
        const Vec3 d{w.x - e.x * t, w.y - e.y * t, w.z - e.z * t};
        return !(dot(d, d) > r2);
    });
}

// a0 face, a1 point, a2 radius: a point beyond an edge is forgiven within the radius, measured
// to the edge as a segment for the capsule kinds, else across the edge's line and up to the
// radius past either end along it.
GAME_FUNCTION(coll_face_contains_margin) {
    const bool inside = sweep::face_contains_margin(rdram, ctx, vexo::arg_u32(ctx, 0),
                                                    math::load_vec3(rdram, vexo::arg_u32(ctx, 1)),
                                                    math::float_arg(ctx, 2), band_edge_end);
    vexo::return_s32(ctx, inside ? 1 : 0);
}

// a0 contact, a1 point: the strict containment of a collision-mesh face.
GAME_FUNCTION(coll_mesh_face_contains) {
    const bool inside = sweep::face_contains(rdram, vexo::arg_u32(ctx, 0), math::load_vec3(rdram, vexo::arg_u32(ctx, 1)));
    vexo::return_s32(ctx, inside ? 1 : 0);
}

// a0 contact, a1 point, a2 radius: the margin containment with the mesh family's band.
GAME_FUNCTION(coll_mesh_face_contains_margin) {
    const bool inside = sweep::face_contains_margin(rdram, ctx, vexo::arg_u32(ctx, 0),
                                                    math::load_vec3(rdram, vexo::arg_u32(ctx, 1)),
                                                    math::float_arg(ctx, 2), mesh_band_edge_end);
    vexo::return_s32(ctx, inside ? 1 : 0);
}

// a1 centre, a2 radius, a3 point: v0 = 1 within the horizontal disc, the rim included.
GAME_FUNCTION(coll_disc_contains_xz) {
    const Vec3 c = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const float r = math::float_arg(ctx, 2);
    const Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    const float dz = c.z - p.z;
    const float dx = c.x - p.x;
    vexo::return_s32(ctx, r * r >= dz * dz + dx * dx ? 1 : 0);
}

// a0 A, a1 B, a2 P: f0 = the distance from P to the segment A..B.
GAME_FUNCTION(math_point_segment_dist) {
    const Vec3 a = math::load_vec3(rdram, vexo::arg_u32(ctx, 0));
    const Vec3 b = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 w = sub(p, a);
    const Vec3 e = sub(b, a);
    const float t = dot(e, w);
    const Vec3 d = t < 0.0f ? w : beyond_segment(w, e, t);
    math::return_f32(ctx, math::call_sqrtf(rdram, ctx, dot(d, d)));
}

}  // namespace game
