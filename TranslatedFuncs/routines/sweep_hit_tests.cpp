// The hit tests of a sweep's segment against one obstacle: a convex face, a face approached by
// a sphere, the side of a vertical cylinder and a face limited to a horizontal disc. All four
// judge the fraction by one rule against the best hit so far and may copy the obstacle's
// record into the query's hit part.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "face_acceptance.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
namespace q = sweep::query;
namespace hit = sweep::hit;

// A start behind an obstacle by at most this distance times the routine's factor along the
// segment still counts as a hit.
constexpr std::uint32_t start_tolerance = 0x80102B78;  // f32
constexpr std::uint32_t face_tolerance_factor = 0x800F8B54;
constexpr std::uint32_t sphere_tolerance_factor = 0x800F8B58;
constexpr std::uint32_t cylinder_tolerance_factor = 0x800F8B60;
constexpr std::uint32_t disc_tolerance_factor = 0x800F8B90;
constexpr std::uint32_t inverse_length_numerator = 0x800F8B5C;  // f32

// The point at fraction t of p0..p1.
Vec3 along(Vec3 p0, Vec3 p1, float t) {
    return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)};
}

bool crosses_plane(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t face, std::uint32_t p0, std::uint32_t p1) {
    return abi::call(rdram, ctx, coll_face_cross_fraction, {face, p0, p1, face + hit::fraction}) != 0;
}

}  // namespace

// Steps 1 and 2 of the acceptance rule for the fraction just written to the record: a start on
// or behind the surface passes only within the tolerance and for obstacles that allow it, and
// the fraction must lie before the best one.
sweep::Segment sweep::sphere_segment(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t offset, float r,
                                     std::uint32_t obstacle) {
    Vec3 shift{0.0f, 0.0f, 0.0f};
    if (offset != 0) {
        const Vec3 n = math::load_vec3(rdram, obstacle + hit::normal);
        const Vec3 o = math::load_vec3(rdram, offset);
        shift = {o.x - r * n.x, o.y - r * n.y, o.z - r * n.z};
    }
    const Vec3 p0 = math::load_vec3(rdram, query + q::start);
    const Vec3 p1 = math::load_vec3(rdram, query + q::end);
    return {{p0.x + shift.x, p0.y + shift.y, p0.z + shift.z}, {p1.x + shift.x, p1.y + shift.y, p1.z + shift.z}};
}

bool sweep::fraction_accepted(const std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle,
                              std::uint32_t tolerance_factor) {
    const float t = vexo::load_f32(rdram, obstacle + hit::fraction);
    if (t <= 0.0f) {
        const std::int32_t kind = vexo::load_s32(rdram, obstacle + hit::kind);
        if (vexo::load_u32(rdram, obstacle + hit::response) == sweep::response::pass_through ||
            kind == hit::kind_no_start_tolerance_a || kind == hit::kind_no_start_tolerance_b)
            return false;
        const float tolerance = vexo::load_f32(rdram, start_tolerance) * vexo::load_f32(rdram, tolerance_factor);
        if (t * vexo::load_f32(rdram, query + q::length) < -tolerance) return false;
    }
    return t < vexo::load_f32(rdram, query + q::best_fraction);
}

void sweep::store_contact(std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle) {
    const float t = vexo::load_f32(rdram, obstacle + hit::fraction);
    math::store_vec3(rdram, obstacle + hit::contact,
                     along(math::load_vec3(rdram, query + q::start), math::load_vec3(rdram, query + q::end), t));
}

// The obstacle's whole record becomes the query's hit part, word by word.
void sweep::copy_into_query(std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle) {
    for (std::uint32_t at = 0; at < hit::size; at += 4)
        vexo::store_u32(rdram, query + q::hit + at, vexo::load_u32(rdram, obstacle + at));
}

namespace {

// Step 3 of the rule: steps 1 and 2, then the contact point on the query's segment.
bool accept_with_contact(std::uint8_t* rdram, std::uint32_t query, std::uint32_t obstacle,
                         std::uint32_t tolerance_factor) {
    if (!sweep::fraction_accepted(rdram, query, obstacle, tolerance_factor)) return false;
    sweep::store_contact(rdram, query, obstacle);
    return true;
}

}  // namespace

// a0 query, a1 face, a2 copy flag: v0 = 1 when the segment meets the face first.
GAME_FUNCTION(sweep_face) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t face = vexo::arg_u32(ctx, 1);
    const bool copy = vexo::arg_u32(ctx, 2) != 0;
    if (!crosses_plane(rdram, ctx, face, query + q::start, query + q::end) ||
        !accept_with_contact(rdram, query, face, face_tolerance_factor) ||
        abi::call(rdram, ctx, coll_face_contains, {face, face + hit::contact}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (copy) sweep::copy_into_query(rdram, query, face);
    vexo::return_s32(ctx, 1);
}

// a0 query, a1 offset vector or 0, a2 radius, a3 face, stack word copy flag: the segment
// shifted by the offset less radius times the normal against the face, its edges forgiven by
// the radius; fraction and contact point belong to the unshifted segment.
GAME_FUNCTION(sweep_sphere_face) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t offset = vexo::arg_u32(ctx, 1);
    const float r = math::float_arg(ctx, 2);
    const std::uint32_t face = vexo::arg_u32(ctx, 3);
    const bool copy = vexo::stack_arg_u32(rdram, ctx, 0) != 0;

    const auto [q0, q1] = sweep::sphere_segment(rdram, query, offset, r, face);

    abi::StackFrame frame(ctx, 3 * math::vec3_bytes);
    const std::uint32_t q0_at = frame.at(0);
    const std::uint32_t q1_at = frame.at(math::vec3_bytes);
    const std::uint32_t touch_at = frame.at(2 * math::vec3_bytes);
    math::store_vec3(rdram, q0_at, q0);
    math::store_vec3(rdram, q1_at, q1);
    if (!crosses_plane(rdram, ctx, face, q0_at, q1_at) ||
        !sweep::fraction_accepted(rdram, query, face, sphere_tolerance_factor)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    math::store_vec3(rdram, touch_at, along(q0, q1, vexo::load_f32(rdram, face + hit::fraction)));
    if (abi::call(rdram, ctx, coll_face_contains_margin, {face, touch_at, math::bits(r)}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    sweep::store_contact(rdram, query, face);
    if (copy) sweep::copy_into_query(rdram, query, face);
    vexo::return_s32(ctx, 1);
}

// a0 query, a1 axis point, a2 radius, a3 top y, stack words: bottom y, height-check flag,
// obstacle record, copy flag. The segment against the side of the vertical cylinder; a copied
// hit carries a one-vertex face at the contact whose normal points away from the axis.
GAME_FUNCTION(sweep_cylinder_side) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const Vec3 c = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const float radius = math::float_arg(ctx, 2);
    const float top = math::float_arg(ctx, 3);
    const float bottom = math::stack_float_arg(rdram, ctx, 0);
    const bool check_height = vexo::stack_arg_u32(rdram, ctx, 1) != 0;
    const std::uint32_t obstacle = vexo::stack_arg_u32(rdram, ctx, 2);
    const bool copy = vexo::stack_arg_u32(rdram, ctx, 3) != 0;

    const Vec3 p0 = math::load_vec3(rdram, query + q::start);
    const float wx = c.x - p0.x;
    const float wz = c.z - p0.z;
    const float dx = vexo::load_f32(rdram, query + q::delta);
    const float dz = vexo::load_f32(rdram, query + q::delta + 8);
    if (dx * wx + dz * wz < 0.0f) {  // heading away from the axis
        vexo::return_s32(ctx, 0);
        return;
    }
    const float length = math::call_sqrtf(rdram, ctx, dz * dz + dx * dx);
    if (length == 0.0f) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const float k = vexo::load_f32(rdram, inverse_length_numerator) / length;
    const float ux = k * dx;
    const float uz = k * dz;
    const float s = uz * wz + wx * ux;
    const float px = wx - s * ux;
    const float pz = wz - s * uz;
    const float inside = radius * radius - (pz * pz + px * px);
    if (inside <= 0.0f) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_f32(rdram, obstacle + hit::fraction, (s - math::call_sqrtf(rdram, ctx, inside)) * k);
    if (!accept_with_contact(rdram, query, obstacle, cylinder_tolerance_factor)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Vec3 contact = math::load_vec3(rdram, obstacle + hit::contact);
    if (check_height && (contact.y > top || bottom > contact.y)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (copy) {
        vexo::store_u32(rdram, obstacle + hit::vertex_count, 1);
        math::store_vec3(rdram, obstacle + hit::vertex(0), contact);
        math::store_vec3(rdram, obstacle + hit::normal, {contact.x - c.x, 0.0f, contact.z - c.z});
        sweep::copy_into_query(rdram, query, obstacle);
    }
    vexo::return_s32(ctx, 1);
}

// a0 query, a1 face, a2 disc centre, a3 radius, stack word copy flag: the segment against
// the face where it lies within the horizontal disc.
GAME_FUNCTION(sweep_disc_face) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t face = vexo::arg_u32(ctx, 1);
    const std::uint32_t centre = vexo::arg_u32(ctx, 2);
    const std::uint32_t radius = vexo::arg_u32(ctx, 3);
    const bool copy = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    if (!crosses_plane(rdram, ctx, face, query + q::start, query + q::end) ||
        !accept_with_contact(rdram, query, face, disc_tolerance_factor) ||
        abi::call(rdram, ctx, coll_disc_contains_xz, {face, centre, radius, face + hit::contact}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (copy) sweep::copy_into_query(rdram, query, face);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
