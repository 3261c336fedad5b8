// The sweep against the body of one object: both bodies are vertical cylinders. The
// target's caps and side are tested, shapes carry or push players instead, and a pickup
// the mover may take already counts as touched when the bodies overlap at the start.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

namespace q = sweep::query;
namespace h = sweep::hit;
namespace cyl = sweep::cylinder;

// These are addresses of floats that hold the y of the normal written for each cap.
constexpr std::uint32_t bottom_normal_y = 0x800F8BA0;  // f32
constexpr std::uint32_t top_normal_y = 0x800F8BA4;     // f32

std::uint8_t record_class(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u8(rdram, obj + object::record_class);
}

// An actor whose type is a moving shape.
bool is_shape(const std::uint8_t* rdram, std::uint32_t obj) {
    if (obj == 0 || record_class(rdram, obj) != object::class_actor) return false;
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    return type != 0 && vexo::load_s32(rdram, type + type_record::kind) == type_record::kind_shape;
}

bool is_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj != 0 && record_class(rdram, obj) == object::class_actor;
}

// The squared distance is compared with the squared reach, so no square root is taken.
float horizontal_distance_sq(float x, float z, float px, float pz) {
    const float dx = x - px;
    const float dz = z - pz;
    return (dx * dx) + (dz * dz);
}

// x and z are the target's centre, base and top are world heights, and reach is the distance
// within which the two bodies' axes touch.
struct Body {
    float x;
    float z;
    float base;
    float top;
    float reach;  // the two radii together
};

// One cap at height `cap`, crossed at `t` of the way from the mover to the end: committed
// when the crossing lies within the bodies' reach.
void try_cap(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t contact, const Body& body,
             float t, std::uint32_t response, std::uint32_t normal_y) {
    // Only a crossing earlier than the hit already recorded is considered. Because the test is
    // negated, a NaN t is rejected as well.
    if (!(t < load_f32(rdram, query + q::hit + h::fraction))) return;
    // The crossing point is interpolated from the mover's current position toward the query's end,
    // not from the query's start.
    const Vec3 m = math::load_vec3(rdram, load_u32(rdram, query + q::mover) + object::position);
    const Vec3 end = math::load_vec3(rdram, query + q::end);
    const Vec3 p{m.x + t * (end.x - m.x), m.y + t * (end.y - m.y), m.z + t * (end.z - m.z)};
    // A crossing exactly at reach misses.
    if (!(horizontal_distance_sq(body.x, body.z, p.x, p.z) < body.reach * body.reach)) return;
    math::store_vec3(rdram, contact + h::vertices, p);
    store_u32(rdram, contact + h::response, response);
    math::store_vec3(rdram, contact + h::normal, {0.0f, load_f32(rdram, normal_y), 0.0f});
    // The vertex count of 1 set by the caller makes sweep_face treat the contact as a single
    // point.
    abi::call(rdram, ctx, sweep_face, {query, contact, 1});
}

}  // namespace

// a0 query, a1 cylinder record to fill: the mover's body along the segment.
GAME_FUNCTION(sweep_cyl_bounds) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const float radius = load_f32(rdram, query + q::shape_b);
    const float base = load_f32(rdram, query + q::shape_d);
    // shape_b is the radius, shape_d the base offset above the position, and shape_c the height on
    // top of that base.
    const float top = base + load_f32(rdram, query + q::shape_c);
    const Vec3 start = math::load_vec3(rdram, query + q::start);
    const Vec3 end = math::load_vec3(rdram, query + q::end);
    store_f32(rdram, out + cyl::radius, radius);
    store_f32(rdram, out + cyl::base_offset, base);
    store_f32(rdram, out + cyl::top_offset, top);
    store_f32(rdram, out + cyl::start_top, top + start.y);
    store_f32(rdram, out + cyl::start_base, base + start.y);
    store_f32(rdram, out + cyl::end_top, top + end.y);
    store_f32(rdram, out + cyl::end_base, base + end.y);
    // The box spans the whole segment, widened by the radius. For example, start.x=5, end.x=-3 and
    // radius 2 give min_x -5 and max_x 7.
    store_f32(rdram, out + cyl::min_x, (start.x <= end.x ? start.x : end.x) - radius);
    store_f32(rdram, out + cyl::min_z, (start.z <= end.z ? start.z : end.z) - radius);
    store_f32(rdram, out + cyl::max_x, (end.x >= start.x ? end.x : start.x) + radius);
    store_f32(rdram, out + cyl::max_z, (end.z >= start.z ? end.z : start.z) + radius);
    // caps is non-zero only when the query's filter has the test_caps bit set.
    store_u32(rdram, out + cyl::caps,
              load_u32(rdram, load_u32(rdram, query + q::filter) + sweep::filter::bits) & sweep::filter::test_caps);
}

// a0 query, a1 cylinder record of the mover, a2 target object.
GAME_FUNCTION(sweep_obj_body) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t bounds = vexo::arg_u32(ctx, 1);
    const std::uint32_t target = vexo::arg_u32(ctx, 2);
    const float radius = world_calls::call_f0(rdram, ctx, util_float_1362, {target});
    const Vec3 at = math::load_vec3(rdram, target + object::position);
    auto bound = [&](std::uint32_t field) { return load_f32(rdram, bounds + field); };
    // The target's square footprint must overlap the swept box strictly on both axes, or nothing
    // is tested.
    if (!(bound(cyl::max_x) > at.x - radius && at.x + radius > bound(cyl::min_x) && bound(cyl::max_z) > at.z - radius &&
          at.z + radius > bound(cyl::min_z)))
        return;

    const std::uint32_t mover = load_u32(rdram, query + q::mover);
    // A moving shape never hits bodies itself. It only runs the carrier test against actor
    // targets.
    if (is_shape(rdram, mover)) {
        if (record_class(rdram, target) == object::class_actor) abi::call(rdram, ctx, coll_carrier_test, {query, target});
        return;
    }
    // A shape target is swept as a shape, but only for an actor mover. For any other mover it is
    // ignored.
    if (is_shape(rdram, target)) {
        if (is_actor(rdram, mover)) abi::call(rdram, ctx, sweep_obj_shape, {query, target});
        return;
    }

    const bool pickup = record_class(rdram, target) == object::class_pickup;
    if (pickup) {
        // A pickup counts only if the mover may take it, and only while the current result does
        // not already hold a pickup.
        if (abi::call(rdram, ctx, pickup_can_take, {target, mover}) == 0) return;
        const std::uint32_t held = load_u32(rdram, load_u32(rdram, sweep::result_pointer) + sweep::result::object);
        if (held != 0 && record_class(rdram, held) == object::class_pickup) return;
    }

    abi::StackFrame frame(ctx, h::size);
    const std::uint32_t contact = frame.at(0);
    store_u32(rdram, contact + h::kind, h::kind_object);
    store_u32(rdram, contact + h::damping, 0);
    store_u32(rdram, contact + h::material, 0);
    store_u32(rdram, contact + h::surface_flags, 0);
    store_u32(rdram, contact + h::vertex_count, 1);
    store_u32(rdram, contact + h::object, target);
    // An all-ones element marks the contact as not belonging to any element of a mesh.
    store_u32(rdram, contact + h::element, 0xFFFFFFFFu);
    Body body{at.x, at.z, 0.0f, 0.0f, bound(cyl::radius) + radius};
    // The target's base is its y raised by one per-object value, and its top is the base plus a
    // height from another call.
    body.base = at.y + world_calls::call_f0(rdram, ctx, obj_kind_value, {target});
    body.top = body.base + world_calls::call_f0(rdram, ctx, util_1361, {target});

    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    const float delta_y = load_f32(rdram, query + q::delta + 4);
    // Caps need the filter bit, non-zero vertical motion (it divides t) and a real mover.
    if (vexo::load_u32(rdram, bounds + cyl::caps) != 0 && delta_y != 0.0f && mover != 0) {
        // The mover's top rises through the target's base. For example, start_top 0, delta_y 4 and
        // base 1 give t=0.25.
        if (bound(cyl::start_top) <= body.base && body.base < bound(cyl::end_top))
            try_cap(rdram, ctx, query, contact, body, (body.base - bound(cyl::start_top)) / delta_y, sweep::response::pass_through,
                    bottom_normal_y);
        // The mover's base falls through the target's top. Here delta_y is negative, so t stays
        // positive.
        if (bound(cyl::end_base) < body.top && body.top <= bound(cyl::start_base)) {
            std::uint32_t response = sweep::response::pass_through;
            // A filter response of 1 always stops on the top. Otherwise a type with the top-slides
            // flag slides, and every other type passes through.
            if (vexo::load_s8(rdram, filter + sweep::filter::response) == 1) {
                response = sweep::response::stop;
            } else {
                const std::uint32_t type = load_u32(rdram, target + object::type_record);
                if (type != 0 && (load_u32(rdram, type + type_record::flags) & type_record::flag_top_slides) != 0)
                    response = sweep::response::slide;
            }
            try_cap(rdram, ctx, query, contact, body, (body.top - bound(cyl::start_base)) / delta_y, response,
                    top_normal_y);
        }
    }

    // The side uses the filter's response byte, sign-extended, except for pickups, which always
    // pass through.
    store_u32(rdram, contact + h::response,
              pickup ? sweep::response::pass_through
                     : static_cast<std::uint32_t>(vexo::load_s8(rdram, filter + sweep::filter::response)));
    // The target's span is stretched by the mover's offsets, so the side test counts any height at
    // which the two cylinders overlap.
    abi::call(rdram, ctx, sweep_cylinder_side,
              {query, target + object::position, math::bits(body.reach), math::bits(body.top - bound(cyl::base_offset)),
               math::bits(body.base - bound(cyl::top_offset)), 1, contact, 1});

    if (!pickup || mover == 0) return;
    const Vec3 m = math::load_vec3(rdram, mover + object::position);
    // A pickup that already overlaps the mover at the start is forced as a hit at fraction 0, with
    // a zero normal and the contact at the query's start. This overwrites any hit recorded before
    // it.
    if (bound(cyl::start_base) <= body.top && bound(cyl::start_top) > body.base &&
        horizontal_distance_sq(at.x, at.z, m.x, m.z) < body.reach * body.reach) {
        store_f32(rdram, contact + h::fraction, 0.0f);
        math::store_vec3(rdram, contact + h::normal, {0.0f, 0.0f, 0.0f});
        for (std::uint32_t i = 0; i < 12; i += 4)
            store_u32(rdram, contact + h::contact + i, load_u32(rdram, query + q::start + i));
        // The whole contact record is copied word by word into the query's hit.
        for (std::uint32_t i = 0; i < h::size; i += 4)
            store_u32(rdram, query + q::hit + i, load_u32(rdram, contact + i));
    }
}

}  // namespace game
