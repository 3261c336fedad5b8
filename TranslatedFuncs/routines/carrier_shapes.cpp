// A moving solid shape (a box or a cylinder) against a smaller object S that it meets. The test
// runs in S's frame of motion: S's reference point is swept by minus the shape's delta against
// the shape grown by S's size. A shape moving up that meets S with its top lifts S onto itself
// through a nested sweep and stops only when S cannot rise; a shape moving down onto S stops
// and marks S pressed; a shape moving sideways into S stops and pushes S by the whole delta.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "collision_shape_records.hpp"
#include "game/functions.hpp"
#include "sweep_motion.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace q = sweep::query;
namespace hit = sweep::hit;

// How far above the shape's top a lifted object is put, per routine.
constexpr std::uint32_t box_lift_height = 0x800F8C30;       // f32
constexpr std::uint32_t cylinder_lift_height = 0x800F8C34;  // f32
constexpr std::uint32_t lift_height = 0x800F8C38;           // f32

// Contact bits of the met object's movement flags.
constexpr std::uint32_t contact_pressed = 0x10;
constexpr std::uint32_t contact_mode_mask = 0x3;
constexpr std::uint32_t contact_lifted = 0x2;

using sweep::Motion;
using sweep::motion_of;

void set_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) | bits);
}

float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj});
    return vexo::fpr_f32(ctx, 0);
}

void pressed(std::uint8_t* rdram, std::uint32_t query, std::uint32_t met) {
    set_bits(rdram, query + q::move_flags, q::moved_shape_stopped);
    set_bits(rdram, met + object::mode_bits, contact_pressed);
}

void push(std::uint8_t* rdram, std::uint32_t query, std::uint32_t met) {
    set_bits(rdram, query + q::move_flags, q::moved_shape_stopped);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t at = met + object::velocity + 4 * k;
        vexo::store_f32(rdram, at, vexo::load_f32(rdram, at) + vexo::load_f32(rdram, query + q::delta + 4 * k));
    }
}

// S is swept from where it stands to the height of the top face that was hit plus the lift
// height. The nested sweep leaves its hits in a result record of this frame, so the outer
// result stays as it was. When S cannot rise, the shape stops at the contact and S is marked
// pressed; otherwise S rides on the shape.
void lift(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t shape_owner, std::uint32_t met,
          std::uint32_t top_face, std::uint32_t height_word) {
    abi::StackFrame frame(ctx, sweep::result::size);
    const std::uint32_t outer_result = vexo::load_u32(rdram, sweep::result_pointer);
    vexo::store_u32(rdram, sweep::result_pointer, frame.at(0));

    const std::uint32_t x = vexo::load_u32(rdram, met + object::position);
    const std::uint32_t y = vexo::load_u32(rdram, met + object::position + 4);
    const std::uint32_t z = vexo::load_u32(rdram, met + object::position + 8);
    abi::call(rdram, ctx, coll_face_height_at, {top_face, x, z});
    float height = vexo::fpr_f32(ctx, 0);
    vexo::store_u32(rdram, met + object::platform, shape_owner);
    const float e1 = call_f0(rdram, ctx, obj_kind_value_b, met);
    const float e2 = call_f0(rdram, ctx, util_float_1362, met);
    const float e3 = call_f0(rdram, ctx, util_1361, met);
    const float e4 = call_f0(rdram, ctx, obj_kind_value, met);
    height = height + vexo::load_f32(rdram, height_word);
    const std::uint32_t blocked =
        abi::call(rdram, ctx, s0_float_1240,
                  {met, x, y, z, x, math::bits(height), z, sweep::filter::carrier_lift, math::bits(e1), math::bits(e2),
                   math::bits(e3), math::bits(e4)});
    if (blocked != 0) {
        for (std::uint32_t at = 0; at < hit::size; at += 4)
            vexo::store_u32(rdram, query + q::hit + at, vexo::load_u32(rdram, top_face + at));
        pressed(rdram, query, met);
    } else {
        vexo::store_f32(rdram, met + object::position + 4, height);
        if (vexo::load_f32(rdram, met + object::velocity + 4) < 0.0f)
            vexo::store_f32(rdram, met + object::velocity + 4, 0.0f);
        std::uint32_t lifted = q::moved_shape_lifted;
        if (vexo::load_u8(rdram, met + object::record_class) == object::class_actor &&
            (vexo::load_u32(rdram, met + object::flags) & object::flag_player) != 0)
            lifted |= q::moved_shape_lifted_player;
        set_bits(rdram, query + q::move_flags, lifted);
        const std::uint32_t contact = vexo::load_u32(rdram, met + object::mode_bits);
        vexo::store_u32(rdram, met + object::mode_bits, (contact & ~contact_mode_mask) | contact_lifted);
    }
    vexo::store_u32(rdram, sweep::result_pointer, outer_result);
}

void set_kind(std::uint8_t* rdram, std::uint32_t face, std::int32_t kind) {
    vexo::store_u32(rdram, face + hit::kind, static_cast<std::uint32_t>(kind));
}

// The arguments of the two shape routines: the met object comes in the stack word.
struct CarrierArgs {
    std::uint32_t query;
    std::uint32_t owner;
    std::uint32_t corners;
    std::uint32_t face;
    std::uint32_t met;
};

CarrierArgs carrier_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
            vexo::stack_arg_u32(rdram, ctx, 0)};
}

}  // namespace

// a0 query, a1 object S: the query's moving shape against S. The query's start and end are
// the same afterwards; its delta words are never changed.
GAME_FUNCTION(coll_carrier_test) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t met = vexo::arg_u32(ctx, 1);
    const std::uint32_t filter = vexo::load_u32(rdram, query + q::filter);
    if ((vexo::load_u32(rdram, filter + sweep::filter::bits) & sweep::filter::test_moving_shapes) == 0) return;

    abi::StackFrame frame(ctx, 2 * math::vec3_bytes + box_corners::size + hit::size);
    const std::uint32_t saved = frame.at(0);
    const std::uint32_t corners = frame.at(2 * math::vec3_bytes);
    const std::uint32_t face = frame.at(2 * math::vec3_bytes + box_corners::size);
    for (std::uint32_t at = 0; at < 2 * math::vec3_bytes; at += 4)
        vexo::store_u32(rdram, saved + at, vexo::load_u32(rdram, query + q::start + at));
    const math::Vec3 p = math::load_vec3(rdram, met + object::position);
    const math::Vec3 d = math::load_vec3(rdram, query + q::delta);
    math::store_vec3(rdram, query + q::start, p);
    math::store_vec3(rdram, query + q::end, {p.x - d.x, p.y - d.y, p.z - d.z});

    vexo::store_f32(rdram, face + hit::damping, 0.0f);
    vexo::store_u32(rdram, face + hit::response, sweep::response::stop);
    vexo::store_u32(rdram, face + hit::material, 0);
    vexo::store_u32(rdram, face + hit::surface_flags, 0);
    vexo::store_u32(rdram, face + hit::object, met);
    vexo::store_u32(rdram, face + hit::element, 0xFFFFFFFFu);

    const std::uint32_t owner = vexo::load_u32(rdram, query + q::mover);
    abi::call(rdram, ctx, coll_obj_box_corners, {owner, corners, query, met});
    const std::uint32_t shape = vexo::load_u32(rdram, owner + object::type_record) + type_record::shape;
    switch (vexo::load_u16(rdram, shape + collision_shape::type)) {
    case collision_shape::type_cylinder:
        abi::call(rdram, ctx, coll_carrier_cylinder, {query, owner, corners, face, met});
        break;
    case collision_shape::type_box:
        abi::call(rdram, ctx, coll_carrier_box, {query, owner, corners, face, met});
        break;
    default:
        break;
    }
    for (std::uint32_t at = 0; at < 2 * math::vec3_bytes; at += 4)
        vexo::store_u32(rdram, query + q::start + at, vexo::load_u32(rdram, saved + at));
}

// a0 query, a1 the shape's owner, a2 its grown corners, a3 face record, stack word object S.
GAME_FUNCTION(coll_carrier_box) {
    const CarrierArgs a = carrier_args(rdram, ctx);
    const Motion m = motion_of(rdram, a.query);
    if (m.up) {
        set_kind(rdram, a.face, hit::kind_shape_side);
        abi::call(rdram, ctx, coll_box_face_top, {a.face, a.corners});
        if (abi::call(rdram, ctx, sweep_face, {a.query, a.face, 0}) != 0)
            lift(rdram, ctx, a.query, a.owner, a.met, a.face, box_lift_height);
    }
    if (m.down) {
        set_kind(rdram, a.face, hit::kind_shape_bottom);
        abi::call(rdram, ctx, coll_box_face_bottom, {a.face, a.corners});
        if (abi::call(rdram, ctx, sweep_face, {a.query, a.face, 1}) != 0) pressed(rdram, a.query, a.met);
    }
    if (m.horizontal) {
        set_kind(rdram, a.face, hit::kind_shape_side);
        std::uint32_t met_side = 0;
        for (MipsFunction side : {coll_box_face_zmin, coll_box_face_zmax, coll_box_face_xmin, coll_box_face_xmax}) {
            abi::call(rdram, ctx, side, {a.face, a.corners});
            met_side |= abi::call(rdram, ctx, sweep_face, {a.query, a.face, 1});
        }
        if (met_side != 0) push(rdram, a.query, a.met);
    }
}

// a0 query, a1 the shape's owner, a2 its grown corners, a3 face record, stack word object S.
GAME_FUNCTION(coll_carrier_cylinder) {
    const CarrierArgs a = carrier_args(rdram, ctx);
    const std::uint32_t shape = vexo::load_u32(rdram, a.owner + object::type_record) + type_record::shape;
    const float radius = vexo::load_f32(rdram, shape + collision_shape::radius) + call_f0(rdram, ctx, util_float_1362, a.met);
    const std::uint32_t axis = a.owner + object::position;
    const Motion m = motion_of(rdram, a.query);
    if (m.up) {
        set_kind(rdram, a.face, hit::kind_shape_side);
        abi::call(rdram, ctx, coll_box_face_top, {a.face, a.corners});
        if (abi::call(rdram, ctx, sweep_disc_face, {a.query, a.face, axis, math::bits(radius), 0}) != 0)
            lift(rdram, ctx, a.query, a.owner, a.met, a.face, cylinder_lift_height);
    }
    if (m.down) {
        set_kind(rdram, a.face, hit::kind_shape_bottom);
        abi::call(rdram, ctx, coll_box_face_bottom, {a.face, a.corners});
        if (abi::call(rdram, ctx, sweep_disc_face, {a.query, a.face, axis, math::bits(radius), 1}) != 0)
            pressed(rdram, a.query, a.met);
    }
    if (m.horizontal) {
        // The side test takes its direction from the delta words, while the segment runs from
        // S against the shape's motion: for the test the delta words follow the segment, and
        // they are put back after it.
        const math::Vec3 d = math::load_vec3(rdram, a.query + q::delta);
        math::store_vec3(rdram, a.query + q::delta, {-d.x, -d.y, -d.z});
        set_kind(rdram, a.face, hit::kind_shape_side);
        const std::uint32_t met_side = abi::call(
            rdram, ctx, sweep_cylinder_side,
            {a.query, axis, math::bits(radius), vexo::load_u32(rdram, a.corners + box_corners::corner(0) + 4),
             vexo::load_u32(rdram, a.corners + box_corners::corner(4) + 4), 1, a.face, 1});
        math::store_vec3(rdram, a.query + q::delta, d);
        if (met_side != 0) push(rdram, a.query, a.met);
    }
}

// a0 query, a1 the shape's owner, a2 object S, a3 the top face that was hit.
GAME_FUNCTION(coll_carrier_lift) {
    lift(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
         lift_height);
}

// a0 query, a1 object S.
GAME_FUNCTION(coll_carrier_pressed) { pressed(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 query, a1 object S.
GAME_FUNCTION(coll_carrier_push) { push(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

}  // namespace game
