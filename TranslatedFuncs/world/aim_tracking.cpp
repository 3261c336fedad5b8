// Target tracking: the target-memory countdown and the two aim records of an actor, toward
// its aim target and toward its reference object, re-choosing them on the actor's time slot.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "aim_records.hpp"
#include "brain_records.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "lead_points.hpp"
#include "nav_graph_records.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "target_codes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_ref_records.hpp"

namespace game {
namespace {

using math::Vec3;
using world_calls::bits;
using world_calls::call_f0;

// These hold RDRAM addresses of tuning values, not the values. place_lead_point gets lead_length
// and lead_margin as addresses when the aim target's code is lead.
constexpr std::uint32_t lead_length = 0x800FCEF0;         // f32
constexpr std::uint32_t lead_margin = 0x800FCEF4;         // f32
// This is read as a 64-bit double, and the height raise in aim_at_target is computed in double
// before being narrowed back to float.
constexpr std::uint32_t height_factor = 0x800FCEF8;       // f64
constexpr std::uint32_t linked_margin = 0x800FCF00;       // f32
// steer_to passes the raw 32-bit word stored at this address, not the address, as the last
// argument of obj_steer_angle. The wander scale is passed the same way.
constexpr std::uint32_t steer_probe_scale = 0x800FCF04;   // f32
constexpr std::uint32_t wander_probe_scale = 0x800FCF08;  // f32
// This scales an element's stored angle in track_reference, but only when bit 0 of that element's
// flags is set.
constexpr std::uint32_t node_angle_factor = 0x800FCF0C;   // f32
// These are used only by obj_lead_point, in place of lead_length and lead_margin.
constexpr std::uint32_t lone_lead_length = 0x800FCF90;    // f32, of obj_lead_point
constexpr std::uint32_t lone_lead_margin = 0x800FCF94;    // f32, of obj_lead_point
// Each obj_float_step call subtracts the float at this address from the brain's target_time.
constexpr std::uint32_t frame_time_factor = 0x80104E78;

// These are offsets into a path element returned by world_ref_elem. The element's first three
// floats are read as its point.
constexpr std::uint32_t element_angle = 0x10;   // f32
constexpr std::uint32_t element_flags = 0x14;   // u16, bit 0: the element sets the facing
// Both modes are compared with the brain's state_index. Objects of another kind get mode -1, so
// neither mode applies to them.
constexpr std::int8_t mode_raise_to_target = 1;
constexpr std::int8_t mode_cap_by_floor = 2;
// This is compared with brain::current_id in track_reference to let the reference record follow
// the aim target.
constexpr std::int8_t entry_follows_aim_target = 11;

namespace tc = target_code;

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
std::uint32_t u32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// The length comes from the game's sqrtf routine. The grouping (x²+y²)+z² fixes the float rounding
// order.
float length(std::uint8_t* rdram, MipsContext* ctx, Vec3 v) {
    return math::call_sqrtf(rdram, ctx, (v.x * v.x + v.y * v.y) + v.z * v.z);
}

// This fills every field of an aim record. The delta runs from the actor's position to p, and the
// flat fields repeat point and delta with y zeroed. Example: actor at (0,5,0) and p=(3,9,4) give
// delta (3,4,4), delta_length √41, flat delta (3,0,4) and flat_length 5.
void write_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t record,
                  std::int32_t code, std::uint32_t obj, float turn, Vec3 p) {
    const Vec3 pos = math::load_vec3(rdram, actor + object::position);
    const Vec3 d{p.x - pos.x, p.y - pos.y, p.z - pos.z};
    const Vec3 flat_d{d.x, 0.0f, d.z};
    vexo::store_u32(rdram, record + aim::code, static_cast<std::uint32_t>(code));
    vexo::store_u32(rdram, record + aim::object, obj);
    vexo::store_f32(rdram, record + aim::turn, turn);
    math::store_vec3(rdram, record + aim::point, p);
    math::store_vec3(rdram, record + aim::delta, d);
    vexo::store_f32(rdram, record + aim::delta_length, length(rdram, ctx, d));
    math::store_vec3(rdram, record + aim::flat_point, {p.x, 0.0f, p.z});
    math::store_vec3(rdram, record + aim::flat_delta, flat_d);
    vexo::store_f32(rdram, record + aim::flat_length, length(rdram, ctx, flat_d));
}

// The default record has default_code and no object. Its point is the actor's own position, the
// flat point keeps that x and z, and all deltas and lengths are zero.
void write_default(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t record) {
    const Vec3 pos = math::load_vec3(rdram, actor + object::position);
    vexo::store_u32(rdram, record + aim::code, aim::default_code);
    vexo::store_u32(rdram, record + aim::object, 0);
    vexo::store_f32(rdram, record + aim::turn, 0.0f);
    math::store_vec3(rdram, record + aim::point, pos);
    math::store_vec3(rdram, record + aim::delta, {0.0f, 0.0f, 0.0f});
    vexo::store_f32(rdram, record + aim::delta_length, 0.0f);
    math::store_vec3(rdram, record + aim::flat_point, {pos.x, 0.0f, pos.z});
    math::store_vec3(rdram, record + aim::flat_delta, {0.0f, 0.0f, 0.0f});
    vexo::store_f32(rdram, record + aim::flat_length, 0.0f);
}

// The brain's slot is a sign-extended byte compared with a global 32-bit slot. Only on a match do
// the track functions re-pick their object.
bool on_time_slot(const std::uint8_t* rdram, std::uint32_t b) {
    return vexo::load_s8(rdram, b + aim::time_slot) == vexo::load_s32(rdram, aim::current_time_slot);
}

// This is called with a target of 0 as well. The returned code then selects among the targetless
// cases.
std::int32_t code_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b, std::uint32_t target) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, brain_target_code, {actor, b, target}));
}

float radius_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return call_f0(rdram, ctx, util_float_1362, {obj});
}

float angle_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, Vec3 p) {
    return call_f0(rdram, ctx, obj_angle_to_point, {actor, bits(p.x), bits(p.y), bits(p.z)});
}

// The probe scale is loaded from memory here and passed by value.
float steer_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, Vec3 q, std::uint32_t target,
               std::uint32_t probe_scale) {
    return call_f0(rdram, ctx, obj_steer_angle,
                   {actor, bits(q.x), bits(q.y), bits(q.z), target, u32(rdram, probe_scale)});
}

// The node index is truncated to 16 bits.
void set_goal_node(std::uint8_t* rdram, std::uint32_t b, std::uint32_t node) {
    vexo::store_u16(rdram, b + brain::goal_node, static_cast<std::uint16_t>(node));
}

// Where an aim toward the target (or, without one, the code's point) lands.
struct Aim {
    Vec3 point;
    // This is the distance by which track_target shifts the point in XZ. A value of zero or less
    // means no shift.
    float radius;
    // When true, track_target takes the turn from a steer probe ahead along goal_heading and sets
    // the point's height to goal_height.
    bool steer;
};

// The point is the lead point for the lead code, otherwise the target's position, raised in mode
// 1. Steer is always true. The function also moves the world_ref state to its aiming variant,
// which aim_without_target later reads for the reference code.
Aim aim_at_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b, std::uint32_t target,
                  std::int32_t code, std::int8_t mode) {
    Aim aim{};
    if (code == tc::lead) {
        // This reserves 0x10 bytes of game stack for place_lead_point's two outputs. Only the
        // point at offset 0 is read back.
        abi::StackFrame frame(ctx, 0x10);
        lead::place_lead_point(rdram, ctx, actor, target, u32(rdram, b + brain::reference_object), lead_length,
                               lead_margin, frame.at(0), frame.at(0xC));
        aim.point = math::load_vec3(rdram, frame.at(0));
    } else {
        aim.point = math::load_vec3(rdram, target + object::position);
        if (mode == mode_raise_to_target) {
            // The raise is height_offset plus height_factor times util_1361(target). Example:
            // offset 1.0, factor 0.5 and a result of 4.0 give a raise of 3.0 added to y.
            const double raise = static_cast<double>(f32(rdram, target + object::height_offset)) +
                                 vexo::load_f64(rdram, height_factor) *
                                     static_cast<double>(call_f0(rdram, ctx, util_1361, {target}));
            aim.point.y = static_cast<float>(static_cast<double>(aim.point.y) + raise);
        }
    }
    aim.radius = radius_of(rdram, ctx, target) + radius_of(rdram, ctx, actor);
    // Plain and lead codes discard the summed radii. Linked widens them by linked_margin.
    if (code == tc::plain || code == tc::lead) aim.radius = 0.0f;
    if (code == tc::linked) aim.radius = aim.radius + f32(rdram, linked_margin);
    const std::uint32_t chain_state = b + brain::world_ref + world_ref::state;
    const std::int8_t state = vexo::load_s8(rdram, chain_state);
    // Both tests use the state read before either store, so at most one transition happens per
    // call.
    if (state == world_ref::state_backward) vexo::store_u8(rdram, chain_state, world_ref::state_backward_aiming);
    if (state == world_ref::state_forward) vexo::store_u8(rdram, chain_state, world_ref::state_forward_aiming);
    aim.steer = true;
    return aim;
}

Aim aim_without_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b, std::int32_t code,
                       std::int8_t mode) {
    // The radius starts as the actor's own radius and steer starts false. Each case below may
    // override them.
    Aim aim{{}, radius_of(rdram, ctx, actor), false};
    switch (code) {
        case tc::reference: {
            // A reference whose path has no node is aimed where the actor stands.
            const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {b + brain::world_ref});
            aim.radius = 0.0f;
            if (element == 0) {
                aim.point = math::load_vec3(rdram, actor + object::position);
                break;
            }
            aim.point = math::load_vec3(rdram, element);
            const std::int8_t state = vexo::load_s8(rdram, b + brain::world_ref + world_ref::state);
            // Steering depends on an aiming state, which only aim_at_target sets, on an earlier
            // call with a target.
            aim.steer = state == world_ref::state_forward_aiming || state == world_ref::state_backward_aiming;
            // The goal node becomes the node of nav_graph::holder nearest the element.
            set_goal_node(rdram, b, abi::call(rdram, ctx, path_nearest_node, {nav_graph::holder, element}));
            break;
        }
        case tc::no_hit_points:
            aim.point = math::load_vec3(rdram, actor + object::position);
            if (mode == mode_cap_by_floor) aim.point.y = call_f0(rdram, ctx, obj_floor_rec136_f20, {actor});
            // The goal node is set to the current node.
            vexo::store_u16(rdram, b + brain::goal_node, vexo::load_u16(rdram, b + brain::current_node));
            break;
        case tc::wander:
            aim.point = math::load_vec3(rdram, b + brain::wander_goal);
            break;
        default:  // code 3, the home point: the only other code without a target
            aim.steer = true;
            aim.point = math::load_vec3(rdram, b + brain::home_point);
            vexo::store_u16(rdram, b + brain::goal_node, vexo::load_u16(rdram, b + brain::home_node));
            break;
    }
    return aim;
}

// On the actor's slot, the aim target is re-picked or its hold is checked. The target's code then
// picks how the point is built. The point is offset, shifted by the radius and capped by the
// floor, and a turn is chosen. The result goes into the record.
void track_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b, std::uint32_t record) {
    const bool kind1 = object::kind_of(rdram, actor) == type_record::kind_actor;
    const std::int8_t mode = kind1 ? vexo::load_s8(rdram, b + brain::state_index) : std::int8_t{-1};
    if (on_time_slot(rdram, b)) {
        const std::uint32_t flags = u32(rdram, b + brain::flags);
        // The target is re-picked whenever the hold flag is clear or brain::target is non-zero.
        // While held with no brain target, a zero from brain_goal_update clears the hold, so the
        // next slot re-picks.
        if ((flags & aim::flag_hold_target) == 0 || u32(rdram, b + brain::target) != 0) {
            vexo::store_u32(rdram, b + aim::aim_target, abi::call(rdram, ctx, brain_pick_target, {actor, b, 0, 1}));
        } else if (abi::call(rdram, ctx, brain_goal_update, {actor, b, u32(rdram, b + aim::aim_target)}) == 0) {
            vexo::store_u32(rdram, b + brain::flags, u32(rdram, b + brain::flags) & ~aim::flag_hold_target);
        }
    }
    // This is read after any re-pick above, so the record uses the new target.
    const std::uint32_t target = u32(rdram, b + aim::aim_target);
    const std::int32_t code = code_of(rdram, ctx, actor, b, target);
    Aim aim = target != 0 ? aim_at_target(rdram, ctx, actor, b, target, code, mode)
                          : aim_without_target(rdram, ctx, actor, b, code, mode);

    const Vec3 offset = math::load_vec3(rdram, b + aim::aim_offset);
    Vec3 p{aim.point.x + offset.x, aim.point.y + offset.y, aim.point.z + offset.z};
    const Vec3 pos = math::load_vec3(rdram, actor + object::position);
    // The point moves by the radius along the XZ angle of actor-minus-point. Example: radius 2
    // with sin 0.6 and cos 0.8 gives x -= 1.2 and z -= 1.6.
    if (aim.radius > 0.0f) {
        abi::StackFrame frame(ctx, math::vec3_bytes);
        math::store_vec3(rdram, frame.at(0), {pos.x - p.x, pos.y - p.y, pos.z - p.z});
        const float a = call_f0(rdram, ctx, math_vec_xz_angle, {frame.at(0)});
        p.x = p.x - aim.radius * math::call_sinf(rdram, ctx, a);
        p.z = p.z - aim.radius * math::call_cosf(rdram, ctx, a);
    }
    if (mode == mode_cap_by_floor) {
        const float floor = call_f0(rdram, ctx, obj_floor_rec136_f20, {actor});
        // This keeps the lower of the point's height and the floor value.
        p.y = p.y < floor ? p.y : floor;
    }

    float turn;
    const float goal_height = f32(rdram, b + brain::goal_height);
    // The probe point lies reach units ahead along goal_heading, at goal_height. Setting p.y to
    // goal_height discards the floor cap above.
    if (aim.steer) {
        const float reach = call_f0(rdram, ctx, obj_kind_value_b, {actor});
        const float heading = f32(rdram, b + brain::goal_heading);
        const Vec3 q{pos.x + reach * math::call_sinf(rdram, ctx, heading), goal_height,
                     pos.z + reach * math::call_cosf(rdram, ctx, heading)};
        turn = steer_to(rdram, ctx, actor, q, target, steer_probe_scale);
        p.y = goal_height;
    } else if (code == tc::wander) {
        turn = steer_to(rdram, ctx, actor, math::load_vec3(rdram, b + brain::wander_goal), target, wander_probe_scale);
        p.y = goal_height;
    } else {
        turn = angle_to(rdram, ctx, actor, p);
    }
    write_record(rdram, ctx, actor, record, code, target, turn, p);
}

// Unlike track_target, a held reference is never released here. It stays held until the hold flag
// is cleared elsewhere or brain::target becomes non-zero.
void track_reference(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b,
                     std::uint32_t record) {
    if (on_time_slot(rdram, b)) {
        const bool held = (u32(rdram, b + brain::flags) & aim::flag_hold_reference) != 0 &&
                          u32(rdram, b + brain::target) == 0;
        if (!held) {
            vexo::store_u32(rdram, b + brain::reference_object, abi::call(rdram, ctx, brain_pick_target, {actor, b, 1, 0}));
        }
    }
    std::uint32_t obj = u32(rdram, b + brain::reference_object);
    std::int32_t code;
    // An actor in entry 11 whose aim target has the reference code tracks that aim target instead.
    // If the aim target is 0, obj becomes 0 and the path branch below runs.
    if (object::kind_of(rdram, actor) == type_record::kind_actor &&
        vexo::load_s8(rdram, b + brain::current_id) == entry_follows_aim_target &&
        code_of(rdram, ctx, actor, b, u32(rdram, b + aim::aim_target)) == tc::reference) {
        obj = u32(rdram, b + aim::aim_target);
        code = tc::reference;
    } else {
        code = code_of(rdram, ctx, actor, b, obj);
    }

    const float heading = f32(rdram, actor + object::heading);
    Vec3 p{};
    float turn = 0.0f;
    // Any non-zero object is aimed at its position, whatever its code.
    if (obj != 0) {
        p = math::load_vec3(rdram, obj + object::position);
        turn = angle_to(rdram, ctx, actor, p);
    } else if (code == tc::reference) {
        // A reference whose path has no node is aimed where the actor stands.
        const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {b + brain::world_ref});
        p = math::load_vec3(rdram, element != 0 ? element : actor + object::position);
        // With no element the turn stays 0.
        if (element != 0) {
            // With bit 0 of the element's flags set, the turn is the element's scaled angle minus
            // the actor's heading. Otherwise it is the angle to the element's point.
            turn = (vexo::load_u16(rdram, element + element_flags) & 1) != 0
                       ? f32(rdram, element + element_angle) * f32(rdram, node_angle_factor) - heading
                       : angle_to(rdram, ctx, actor, p);
        }
    } else if (code == tc::no_hit_points) {
        p = math::load_vec3(rdram, actor + object::position);
    } else if (code == tc::wander) {
        p = math::load_vec3(rdram, b + brain::wander_goal);
    } else {  // code 3, the home point
        p = math::load_vec3(rdram, b + brain::home_point);
        // The turn brings the actor back to its creation heading.
        turn = f32(rdram, b + brain::creation_heading) - heading;
    }
    // The turn passes through math_angle_wrap in place in an 8-byte stack slot, then is read back
    // for the record.
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), turn);
    abi::call(rdram, ctx, math_angle_wrap, {frame.at(0)});
    write_record(rdram, ctx, actor, record, code, obj, f32(rdram, frame.at(0)), p);
}

}  // namespace

// a0 actor, a1 brain, a2 aim pair, a3 non-zero: track the aim target, stack: non-zero: track
// the reference object. Counts the target memory down first.
GAME_FUNCTION(obj_float_step) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair = vexo::arg_u32(ctx, 2);
    // Example: a time of 0.05 with a factor of 0.033 leaves 0.017. The next call gives -0.016, so
    // the brain target is cleared and the time is zeroed. The form !(left > 0) also catches NaN. A
    // time of zero or less is never touched.
    const float time = f32(rdram, b + aim::target_time);
    if (time > 0.0f) {
        const float left = time - f32(rdram, frame_time_factor);
        vexo::store_f32(rdram, b + aim::target_time, left);
        if (!(left > 0.0f)) {
            vexo::store_u32(rdram, b + brain::target, 0);
            vexo::store_f32(rdram, b + aim::target_time, 0.0f);
        }
    }
    if (vexo::arg_u32(ctx, 3) != 0) {
        // This goes through the game call obj_aim_track. The aim target passed as a2 is ignored
        // there.
        abi::call(rdram, ctx, obj_aim_track, {actor, b, u32(rdram, b + aim::aim_target), pair + aim::pair_target});
    } else {
        write_default(rdram, actor, pair + aim::pair_target);
    }
    // The first stack argument chooses tracking or the default for the reference record, as a3
    // does for the target record.
    if (vexo::stack_arg_u32(rdram, ctx, 0) != 0) {
        abi::call(rdram, ctx, obj_aim_track_b,
                  {actor, b, u32(rdram, b + brain::reference_object), pair + aim::pair_reference});
    } else {
        write_default(rdram, actor, pair + aim::pair_reference);
    }
}

// a0 actor, a1 brain, a3 aim record: toward the aim target (a2 is read again from the brain).
GAME_FUNCTION(obj_aim_track) {
    // a2 is unused, and track_target reads the aim target from the brain itself.
    track_target(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 3));
}

// a0 actor, a1 brain, a3 aim record: toward the reference object (a2 read again likewise).
GAME_FUNCTION(obj_aim_track_b) {
    track_reference(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 3));
}

// a0 actor, a2 aim record: the default record at the actor's own position.
GAME_FUNCTION(obj_aim_default) { write_default(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)); }

// a0 actor, a2 target, a3 reference object or 0, stack: point out, floor reference out.
GAME_FUNCTION(obj_lead_point) {
    // The two out pointers come straight from the stack arguments. Only the length and margin
    // differ from the lead case in aim_at_target.
    lead::place_lead_point(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
                           lone_lead_length, lone_lead_margin, vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1));
}

}  // namespace game
