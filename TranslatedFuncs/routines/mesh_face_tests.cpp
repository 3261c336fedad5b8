// The face tests of the collision-mesh walk: a segment, or a segment shifted to a sphere's
// touching point, against a face of the group being walked. The crossing comes from the
// signed distances of the segment's ends to the group's plane, which the walk publishes;
// acceptance, contact point and copy are those of the other face tests.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "face_acceptance.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
namespace q = sweep::query;
namespace hit = sweep::hit;

constexpr std::uint32_t group_plane = 0x80127400;   // f32, published by the walk
constexpr std::uint32_t end_tolerance = 0x801273F0; // f32, the query's sphere radius

// Per test: the lowest start distance, the fraction when both ends lie at one distance, and
// the factor of the start tolerance.
struct CrossingLimits {
    std::uint32_t lowest_start;
    std::uint32_t level_fraction;
    std::uint32_t tolerance_factor;
};
constexpr CrossingLimits segment_limits{0x800F8C64, 0x800F8C68, 0x800F8C6C};
constexpr CrossingLimits sphere_limits{0x800F8C58, 0x800F8C5C, 0x800F8C60};

float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// The fraction at which q0..q1 reaches the group's plane, written to the contact; nothing for
// an inactive face, an end beyond the tolerance in front, a start too far behind, or a
// segment that does not approach the plane.
bool cross_group_plane(std::uint8_t* rdram, std::uint32_t contact, Vec3 q0, Vec3 q1, const CrossingLimits& limits) {
    if (vexo::load_u32(rdram, contact + hit::response) == 0) return false;
    const Vec3 n = math::load_vec3(rdram, contact + hit::normal);
    const float plane = load_f32(rdram, group_plane);
    const float d1 = dot(n, q1) - plane;
    if (d1 > load_f32(rdram, end_tolerance)) return false;
    const float d0 = dot(n, q0) - plane;
    if (d0 < load_f32(rdram, limits.lowest_start)) return false;
    if (d1 > d0) return false;
    const float span = d0 - d1;
    vexo::store_f32(rdram, contact + hit::fraction, span == 0.0f ? load_f32(rdram, limits.level_fraction) : d0 / span);
    return true;
}

}  // namespace

// a0 query, a1 contact, a2 copy flag: v0 = 1 when the segment meets the face first.
GAME_FUNCTION(sweep_mesh_seg_face) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t contact = vexo::arg_u32(ctx, 1);
    const bool copy = vexo::arg_u32(ctx, 2) != 0;
    if (!cross_group_plane(rdram, contact, math::load_vec3(rdram, query + q::start), math::load_vec3(rdram, query + q::end),
                           segment_limits) ||
        !sweep::fraction_accepted(rdram, query, contact, segment_limits.tolerance_factor)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    sweep::store_contact(rdram, query, contact);
    if (abi::call(rdram, ctx, coll_mesh_face_contains, {contact, contact + hit::contact}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (copy) sweep::copy_into_query(rdram, query, contact);
    vexo::return_s32(ctx, 1);
}

// a0 query, a1 offset or 0, a2 radius, a3 contact, stack word copy flag: the segment shifted by
// the offset less radius times the normal; the contact point lies on the unshifted segment.
GAME_FUNCTION(sweep_mesh_sphere_face) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t offset = vexo::arg_u32(ctx, 1);
    const float r = math::float_arg(ctx, 2);
    const std::uint32_t contact = vexo::arg_u32(ctx, 3);
    const bool copy = vexo::stack_arg_u32(rdram, ctx, 0) != 0;

    const auto [q0, q1] = sweep::sphere_segment(rdram, query, offset, r, contact);
    if (!cross_group_plane(rdram, contact, q0, q1, sphere_limits) ||
        !sweep::fraction_accepted(rdram, query, contact, sphere_limits.tolerance_factor)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const float t = load_f32(rdram, contact + hit::fraction);
    abi::StackFrame frame(ctx, math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), {q0.x + t * (q1.x - q0.x), q0.y + t * (q1.y - q0.y), q0.z + t * (q1.z - q0.z)});
    if (abi::call(rdram, ctx, coll_mesh_face_contains_margin, {contact, frame.at(0), math::bits(r)}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    sweep::store_contact(rdram, query, contact);
    if (copy) sweep::copy_into_query(rdram, query, contact);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
