// Helpers beside the collision code: a segment record with its horizontal normal and the
// crossing and side tests on it, boxes of point lists in 3D and in the x-z plane, a
// triangle's horizontal box and highest vertex, the distance of two triangles' centroids
// and the clearing of a region's mark.

#include "../support/abi.hpp"
#include "box_update.hpp"
#include "collision_records.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

// math_seg, 60 bytes: start A, end B, D = B - A, a direction, the horizontal normal N.
namespace seg {
constexpr std::uint32_t start = 0x00;
constexpr std::uint32_t end = 0x0C;
constexpr std::uint32_t delta = 0x18;
constexpr std::uint32_t direction = 0x24;
constexpr std::uint32_t normal = 0x30;
}  // namespace seg

constexpr std::uint32_t dir_xz_unit = 0x800FA448;
constexpr std::uint32_t dir_unit = 0x800FA44C;

// Horizontal box: min x +0, min z +4, max x +8, max z +0xC.
namespace box_xz {
constexpr std::uint32_t min_x = 0x0;
constexpr std::uint32_t min_z = 0x4;
constexpr std::uint32_t max_x = 0x8;
constexpr std::uint32_t max_z = 0xC;
}  // namespace box_xz

struct Coordinates {
    float p1;
    float p2;
    float p3;
};

// One coordinate of vert1, vert2 and vert3.
Coordinates vertex_coordinates(const std::uint8_t* rdram, std::uint32_t tri, std::uint32_t offset) {
    auto at = [&](std::uint32_t n) {
        return vexo::load_f32(rdram, vexo::load_u32(rdram, tri + coll::tri::vert1 + 4 * n) + offset);
    };
    return {at(0), at(1), at(2)};
}

// Pairwise over vert1, vert2, then vert3; an equal value takes the later vertex.
float lowest(const std::uint8_t* rdram, std::uint32_t tri, std::uint32_t offset) {
    const Coordinates c = vertex_coordinates(rdram, tri, offset);
    const float m = c.p1 >= c.p2 ? c.p2 : c.p1;
    return m >= c.p3 ? c.p3 : m;
}

float highest(const std::uint8_t* rdram, std::uint32_t tri, std::uint32_t offset) {
    const Coordinates c = vertex_coordinates(rdram, tri, offset);
    const float m = c.p2 >= c.p1 ? c.p2 : c.p1;
    return c.p3 >= m ? c.p3 : m;
}

void store_scaled_direction(std::uint8_t* rdram, std::uint32_t s, Vec3 d, float q, std::uint32_t unit_word,
                            MipsContext* ctx) {
    if (q == 0.0f) {
        math::store_vec3(rdram, s + seg::direction, {0.0f, 0.0f, 0.0f});
        return;
    }
    const float k = vexo::load_f32(rdram, unit_word) / math::call_sqrtf(rdram, ctx, q);
    math::store_vec3(rdram, s + seg::direction, {d.x * k, d.y * k, k * d.z});
}

}  // namespace

// a0 segment, a1 start, a2 end: A, B, D and N; the direction is left as it is.
GAME_FUNCTION(math_seg_set) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const Vec3 a = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 b = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    math::store_vec3(rdram, s + seg::start, a);
    math::store_vec3(rdram, s + seg::end, b);
    math::store_vec3(rdram, s + seg::delta, d);
    math::store_vec3(rdram, s + seg::normal, {d.z, 0.0f, -d.x});
}

// a0 segment: the direction scaled by its horizontal length; (0, 0, 0) for a vertical one.
GAME_FUNCTION(math_seg_dir_xz) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const Vec3 d = math::load_vec3(rdram, s + seg::delta);
    store_scaled_direction(rdram, s, d, d.z * d.z + d.x * d.x, dir_xz_unit, ctx);
}

// a0 segment: the unit direction; (0, 0, 0) for a segment of zero length.
GAME_FUNCTION(math_seg_dir) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const Vec3 d = math::load_vec3(rdram, s + seg::delta);
    store_scaled_direction(rdram, s, d, (d.y * d.y + d.x * d.x) + d.z * d.z, dir_unit, ctx);
}

// a0 segment S, a1 segment T, a2 float out: *a2 = t where T.A + t T.D meets the line of S
// in x and z, v0 = 1; parallel segments give v0 = 0 and leave *a2.
GAME_FUNCTION(math_seg_cross_param) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    const Vec3 n = math::load_vec3(rdram, s + seg::normal);
    const Vec3 sa = math::load_vec3(rdram, s + seg::start);
    const Vec3 ta = math::load_vec3(rdram, t + seg::start);
    const Vec3 td = math::load_vec3(rdram, t + seg::delta);
    const float den = td.z * n.z + td.x * n.x;
    if (den == 0.0f) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_f32(rdram, vexo::arg_u32(ctx, 2), (n.z * (ta.z - sa.z) + n.x * (ta.x - sa.x)) / (-den));
    vexo::return_s32(ctx, 1);
}

// a0 segment S, a1 point Q: v0 = 1 when Q lies on the normal's side of S (or the test is
// NaN), 0 on the line or beyond it.
GAME_FUNCTION(math_seg_side) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const Vec3 q = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 n = math::load_vec3(rdram, s + seg::normal);
    const Vec3 a = math::load_vec3(rdram, s + seg::start);
    const float side = n.x * (q.x - a.x) + (q.z - a.z) * n.z;
    vexo::return_s32(ctx, side <= 0.0f ? 0 : 1);
}

// a0, a1 triangles: f0 = the distance of their centroids.
GAME_FUNCTION(coll_tri_centroid_dist) {
    const std::uint32_t first = vexo::arg_u32(ctx, 0);
    const std::uint32_t second = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
    abi::call(rdram, ctx, coll_tri_centroid, {first, frame.at(0)});
    abi::call(rdram, ctx, coll_tri_centroid, {second, frame.at(math::vec3_bytes)});
    const Vec3 c1 = math::load_vec3(rdram, frame.at(0));
    const Vec3 c2 = math::load_vec3(rdram, frame.at(math::vec3_bytes));
    const Vec3 d{c1.x - c2.x, c1.y - c2.y, c1.z - c2.z};
    math::return_f32(ctx, math::call_sqrtf(rdram, ctx, (d.y * d.y + d.x * d.x) + d.z * d.z));
}

// a0 triangle: its mark cleared, then, depth first, that of every marked neighbour.
GAME_FUNCTION(coll_region_flag8000_unfill) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const std::uint16_t flags = vexo::load_u16(rdram, tri + coll::tri::flags);
    vexo::store_u16(rdram, tri + coll::tri::flags, flags & static_cast<std::uint16_t>(~coll::tri::flag_region_mark));
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t nbr = vexo::load_u32(rdram, tri + coll::tri::nbr1 + 4 * k);
        if (nbr == 0 || (vexo::load_u16(rdram, nbr + coll::tri::flags) & coll::tri::flag_region_mark) == 0) continue;
        abi::call(rdram, ctx, coll_region_flag8000_unfill, {nbr});
    }
}

// a0 box, a1 count, a2 points: min x, y, z, then max x, y, z updated by each point.
GAME_FUNCTION(coll_bbox_grow) {
    math::grow_box(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2),
                   static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
}

// a0 horizontal box, a1 count, a2 points: the box of the points' x and z; a count of 0
// writes nothing, a negative one still takes the first point.
GAME_FUNCTION(coll_bbox_xz_points) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const std::uint32_t points = vexo::arg_u32(ctx, 2);
    if (count == 0) return;
    const Vec3 p = math::load_vec3(rdram, points);
    vexo::store_f32(rdram, box + box_xz::min_x, p.x);
    vexo::store_f32(rdram, box + box_xz::min_z, p.z);
    vexo::store_f32(rdram, box + box_xz::max_x, p.x);
    vexo::store_f32(rdram, box + box_xz::max_z, p.z);
    abi::call(rdram, ctx, coll_bbox_xz_grow, {box, count - 1, points + math::vec3_bytes});
}

// a0 horizontal box, a1 count, a2 points: the bounds updated by each point's x and z.
GAME_FUNCTION(coll_bbox_xz_grow) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t points = vexo::arg_u32(ctx, 2);
    for (std::int32_t k = 0; k < count; ++k, points += math::vec3_bytes) {
        const Vec3 p = math::load_vec3(rdram, points);
        math::lower_bound_to(rdram, box + box_xz::min_x, p.x);
        math::lower_bound_to(rdram, box + box_xz::min_z, p.z);
        math::raise_bound_to(rdram, box + box_xz::max_x, p.x);
        math::raise_bound_to(rdram, box + box_xz::max_z, p.z);
    }
}

// a0 triangle, a1 horizontal box out.
GAME_FUNCTION(coll_tri_bbox_xz) {
    const std::uint32_t tri = vexo::arg_u32(ctx, 0);
    const std::uint32_t box = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, box + box_xz::min_x, lowest(rdram, tri, coll::vertex::x));
    vexo::store_f32(rdram, box + box_xz::max_x, highest(rdram, tri, coll::vertex::x));
    vexo::store_f32(rdram, box + box_xz::min_z, lowest(rdram, tri, coll::vertex::z));
    vexo::store_f32(rdram, box + box_xz::max_z, highest(rdram, tri, coll::vertex::z));
}

// a0 triangle: f0 = the largest y of its vertices.
GAME_FUNCTION(coll_tri_max_y) { math::return_f32(ctx, highest(rdram, vexo::arg_u32(ctx, 0), coll::vertex::y)); }

// The bodies below are shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(coll_nop_a) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(coll_nop_b) {}

}  // namespace game
