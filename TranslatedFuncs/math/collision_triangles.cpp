// Collision triangles: their raw and unit normals through one-entry caches keyed by the
// triangle's address, the point-over-triangle test, the heights of the lower and the
// upper surface, the steep-surface test, and the records the level loader builds.

#include "../support/abi.hpp"
#include "box_update.hpp"
#include "collision_records.hpp"
#include "game_math.hpp"
#include "surface_queries.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

namespace constant {
constexpr std::uint32_t upper_none_y = 0x800FA470;
constexpr std::uint32_t lower_none_y = 0x800FA474;
constexpr std::uint32_t steep_unit = 0x800FA4D4;
constexpr std::uint32_t steep_threshold = 0x800FA4D8;
constexpr std::uint32_t centroid_half = 0x800FA4F0;
constexpr std::uint32_t centroid_third = 0x800FA4F4;
constexpr std::uint32_t fixed_scale = 0x800FA4F8;
constexpr std::uint32_t lower_unit_none_y = 0x800FA4FC;
constexpr std::uint32_t lower_unit = 0x800FA500;
constexpr std::uint32_t lower_height_none = 0x800FA504;
constexpr std::uint32_t lower_height_vertical = 0x800FA508;
constexpr std::uint32_t upper_unit_none_y = 0x800FA50C;
constexpr std::uint32_t upper_unit = 0x800FA510;
constexpr std::uint32_t upper_height_vertical = 0x800FA514;
}  // namespace constant

// A surface's vertex in the surface's own components: y is the vertex's y for the lower
// surface and its top for the upper one.
Vec3 surface_vertex(const std::uint8_t* rdram, std::uint32_t tri, unsigned n, bool upper) {
    const std::uint32_t v = vexo::load_u32(rdram, tri + coll::tri::vert1 + 4 * n);
    return {vexo::load_f32(rdram, v + coll::vertex::x),
            vexo::load_f32(rdram, v + (upper ? coll::vertex::top : coll::vertex::y)),
            vexo::load_f32(rdram, v + coll::vertex::z)};
}

// e1 x e2 for the lower surface, e2 x e1 for the upper one, e1 = V2 - V1, e2 = V3 - V2.
Vec3 raw_normal(const std::uint8_t* rdram, std::uint32_t tri, bool upper) {
    const Vec3 v1 = surface_vertex(rdram, tri, 0, upper);
    const Vec3 v2 = surface_vertex(rdram, tri, 1, upper);
    const Vec3 v3 = surface_vertex(rdram, tri, 2, upper);
    const Vec3 e1{v2.x - v1.x, v2.y - v1.y, v2.z - v1.z};
    const Vec3 e2{v3.x - v2.x, v3.y - v2.y, v3.z - v2.z};
    if (upper) return {e2.y * e1.z - e1.y * e2.z, e2.z * e1.x - e1.z * e2.x, e2.x * e1.y - e2.y * e1.x};
    return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

void copy_vector(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4)
        vexo::store_u32(rdram, to + i, vexo::load_u32(rdram, from + i));
}

// a0 output, a1 triangle or 0: the raw normal through its cache; v0 = a0.
void setup(std::uint8_t* rdram, MipsContext* ctx, coll::NormalCache cache, bool upper, std::uint32_t none_y) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t tri = vexo::arg_u32(ctx, 1);
    if (tri == 0) {
        math::store_vec3(rdram, cache.buffer, {0.0f, vexo::load_f32(rdram, none_y), 0.0f});
    } else if (tri != vexo::load_u32(rdram, cache.key)) {
        math::store_vec3(rdram, cache.buffer, raw_normal(rdram, tri, upper));
    }
    vexo::store_u32(rdram, cache.key, tri);
    copy_vector(rdram, out, cache.buffer);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// Fills the unit-normal cache's buffer for the triangle: the raw normal from `raw_setup`
// (through that routine's own cache), scaled to the numerator's length unless zero.
void fill_unit_normal(std::uint8_t* rdram, MipsContext* ctx, coll::NormalCache cache, std::uint32_t tri,
                      MipsFunction raw_setup, float numerator) {
    abi::call(rdram, ctx, raw_setup, {cache.buffer, tri});
    const Vec3 n = math::load_vec3(rdram, cache.buffer);
    const float len = math::call_sqrtf(rdram, ctx, (n.y * n.y + n.x * n.x) + n.z * n.z);
    if (len == 0.0f) return;
    const float s = numerator / len;
    math::store_vec3(rdram, cache.buffer, {n.x * s, n.y * s, n.z * s});
}

// a0 output, a1 triangle or 0: the unit normal through its cache; v0 = a0.
void unit_normal(std::uint8_t* rdram, MipsContext* ctx, bool upper, std::uint32_t none_y, std::uint32_t unit) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    math::store_vec3(rdram, out, coll::cached_unit_normal(rdram, ctx, vexo::arg_u32(ctx, 1), upper, none_y, unit));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// The raw normal of a triangle into a local vector of a height query, through the cache.
Vec3 normal_for_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, MipsFunction raw_setup) {
    abi::StackFrame frame(ctx, math::vec3_bytes);
    abi::call(rdram, ctx, raw_setup, {frame.at(0), tri});
    return math::load_vec3(rdram, frame.at(0));
}

}  // namespace

// The surface's height at (x, z) on the plane through V1; a vertical triangle answers its
// scaled height sum everywhere.
float coll::surface_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z, bool upper,
                           std::uint32_t vertical) {
    const Vec3 n = normal_for_height(rdram, ctx, tri, upper ? coll_tri_setup_a : coll_tri_setup);
    const Vec3 v1 = surface_vertex(rdram, tri, 0, upper);
    if (n.y != 0.0f) return (((v1.x - x) * n.x + (v1.z - z) * n.z) + v1.y * n.y) / n.y;
    const float v2 = surface_vertex(rdram, tri, 1, upper).y;
    const float v3 = surface_vertex(rdram, tri, 2, upper).y;
    return (v3 + (v1.y + v2)) * vexo::load_f32(rdram, vertical);
}

// The unit normal through the surface's cache: the cached one for the key's triangle,
// (0, the word at none_y, 0) for no triangle; the key takes the triangle.
math::Vec3 coll::cached_unit_normal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, bool upper,
                                    std::uint32_t none_y, std::uint32_t numerator) {
    const coll::NormalCache cache = upper ? coll::upper_unit_normal_cache : coll::lower_unit_normal_cache;
    if (tri == 0) {
        math::store_vec3(rdram, cache.buffer, {0.0f, vexo::load_f32(rdram, none_y), 0.0f});
    } else if (tri != vexo::load_u32(rdram, cache.key)) {
        fill_unit_normal(rdram, ctx, cache, tri, upper ? coll_tri_setup_a : coll_tri_setup,
                         vexo::load_f32(rdram, numerator));
    }
    vexo::store_u32(rdram, cache.key, tri);
    return math::load_vec3(rdram, cache.buffer);
}

// a0 output, a1 triangle or 0: the lower surface's raw normal.
GAME_FUNCTION(coll_tri_setup) { setup(rdram, ctx, coll::lower_normal_cache, false, constant::lower_none_y); }

// a0 output, a1 triangle or 0: the upper surface's raw normal.
GAME_FUNCTION(coll_tri_setup_a) { setup(rdram, ctx, coll::upper_normal_cache, true, constant::upper_none_y); }

// a0 output, a1 triangle or 0: the lower surface's unit normal.
GAME_FUNCTION(coll_tri_unit_normal) {
    unit_normal(rdram, ctx, false, constant::lower_unit_none_y, constant::lower_unit);
}

// a0 output, a1 triangle or 0: the upper surface's unit normal.
GAME_FUNCTION(coll_tri_unit_normal_a) {
    unit_normal(rdram, ctx, true, constant::upper_unit_none_y, constant::upper_unit);
}

// a0 triangle or 0, a1 x, a2 z: v0 = 1 when (x, z) lies over the triangle (an edge counts,
// a NaN side never rejects) or there is no triangle. A triangle listed so that its lower
// normal points down rejects every inner point.
GAME_FUNCTION(coll_tri_contains_xz) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const float x = math::float_arg(ctx, 1);
    const float z = math::float_arg(ctx, 2);
    if (tri != 0) {
        for (unsigned edge = 0; edge < 3; ++edge) {
            const Vec3 c = surface_vertex(rdram, tri, edge, false);
            const Vec3 n = surface_vertex(rdram, tri, (edge + 1) % 3, false);
            if ((c.x - n.x) * (z - c.z) + (x - c.x) * (n.z - c.z) < 0.0f) {
                vexo::return_s32(ctx, 0);
                return;
            }
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 triangle or 0, a1 x, a2 z: f0 = the lower surface's height at (x, z).
GAME_FUNCTION(coll_tri_point_query) {
    if (vexo::arg_u32(ctx, 0) == 0) {
        math::return_f32(ctx, vexo::load_f32(rdram, constant::lower_height_none));
        return;
    }
    math::return_f32(ctx, coll::surface_height(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1),
                                               math::float_arg(ctx, 2), false, constant::lower_height_vertical));
}

// a0 triangle or 0, a1 x, a2 z: f0 = the upper surface's height at (x, z).
GAME_FUNCTION(coll_tri_plane_height) {
    if (vexo::arg_u32(ctx, 0) == 0) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    math::return_f32(ctx, coll::surface_height(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1),
                                               math::float_arg(ctx, 2), true, constant::upper_height_vertical));
}

// a0 triangle or 0: v0 = 1 for a steep slope candidate (its unit normal's y at or below
// the threshold), else the triangle's solid flag (0 or 8), which leaves the caches alone.
GAME_FUNCTION(coll_tri_test) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    if (tri == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint16_t flags = vexo::load_u16(rdram, tri + coll::tri::flags);
    if ((flags & coll::tri::flag_slope) == 0) {
        vexo::return_s32(ctx, flags & coll::tri::flag_solid);
        return;
    }
    const coll::NormalCache cache = coll::lower_unit_normal_cache;
    const float k = vexo::load_f32(rdram, constant::steep_unit);
    if (tri != vexo::load_u32(rdram, cache.key)) fill_unit_normal(rdram, ctx, cache, tri, coll_tri_setup, k);
    const Vec3 u = math::load_vec3(rdram, cache.buffer);
    const float d = (k * u.y + 0.0f * u.x) + 0.0f * u.z;
    vexo::store_u32(rdram, cache.key, tri);
    vexo::return_s32(ctx, vexo::load_f32(rdram, constant::steep_threshold) >= d ? 1 : 0);
}

// a0 triangle, a1 output: the centroid through the edge midpoints.
GAME_FUNCTION(coll_tri_centroid) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const float half = vexo::load_f32(rdram, constant::centroid_half);
    const float third = vexo::load_f32(rdram, constant::centroid_third);
    const Vec3 v[3] = {surface_vertex(rdram, tri, 0, false), surface_vertex(rdram, tri, 1, false),
                       surface_vertex(rdram, tri, 2, false)};
    auto mid = [&](const Vec3& a, const Vec3& b) {
        return Vec3{(a.x + b.x) * half, (a.y + b.y) * half, (a.z + b.z) * half};
    };
    const Vec3 m1 = mid(v[0], v[1]);
    const Vec3 m2 = mid(v[1], v[2]);
    const Vec3 m3 = mid(v[2], v[0]);
    math::store_vec3(rdram, vexo::arg_u32(ctx, 1),
                     {((m1.x + m2.x) + m3.x) * third, ((m1.y + m2.y) + m3.y) * third, ((m1.z + m2.z) + m3.z) * third});
}

// a0 box (min x, y, z, max x, y, z), a1 count, a2 points: the box of the points; a count of
// 0 writes nothing, a negative one leaves the box at the first point.
GAME_FUNCTION(coll_bbox_points) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t points = vexo::arg_u32(ctx, 2);
    if (count == 0) return;
    for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4) {
        const std::uint32_t first = vexo::load_u32(rdram, points + i);
        vexo::store_u32(rdram, box + i, first);
        vexo::store_u32(rdram, box + math::vec3_bytes + i, first);
    }
    if (count > 1) math::grow_box(rdram, box, points + math::vec3_bytes, count - 1);
}

// a0 vertex: its four signed fixed-point words turned into floats in place.
GAME_FUNCTION(coll_vertex_from_fixed) {
    const std::uint32_t v = vexo::arg_u32(ctx, 0);
    const float scale = vexo::load_f32(rdram, constant::fixed_scale);
    for (std::uint32_t i = 0; i < coll::vertex::size; i += 4) {
        vexo::store_f32(rdram, v + i, static_cast<float>(vexo::load_s32(rdram, v + i)) * scale);
    }
}

// a0 triangle out, a1 packed triangle, a2 vertex array, stack word 0 the triangle array.
GAME_FUNCTION(coll_tri_unpack) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    const std::uint32_t vertices = vexo::arg_u32(ctx, 2);
    const std::uint32_t triangles = vexo::stack_arg_u32(rdram, ctx, 0);
    vexo::store_u16(rdram, out + coll::tri::area, vexo::load_u16(rdram, in + coll::packed::area));
    vexo::store_u16(rdram, out + coll::tri::flags, vexo::load_u16(rdram, in + coll::packed::flags));
    vexo::store_u32(rdram, out + coll::tri::mask, vexo::load_u32(rdram, in + coll::packed::mask));
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t vertex = vexo::load_u16(rdram, in + coll::packed::vertex + 2 * k);
        vexo::store_u32(rdram, out + coll::tri::vert1 + 4 * k, vertices + coll::vertex::size * vertex);
        const std::uint16_t nbr = vexo::load_u16(rdram, in + coll::packed::nbr + 2 * k);
        vexo::store_u32(rdram, out + coll::tri::nbr1 + 4 * k,
                        nbr == coll::packed::no_neighbour ? 0 : triangles + coll::tri::size * nbr);
    }
}

}  // namespace game
