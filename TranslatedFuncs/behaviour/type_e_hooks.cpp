// Type E: its set-up, the third hook that turns it and reacts to its packed ids, the joint
// callback and look-tracking of its look range, the attack choice by distance and the
// dodge to the side of the watched object's view cone.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "singleton_type_calls.hpp"
#include "type_e_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace singleton_type;
using namespace type_e;
using actor_step::start_state;
using math::bits;
using math::Vec3;

// Code addresses that actor_type_init_e writes into the actor's slots: the joint callback, the
// word at brain::word_15c that actor_e_hook stands behind, and the draw routine.
constexpr std::uint32_t joint_callback_at = 0x002A82D8;
constexpr std::uint32_t third_hook_at = 0x002A679C;
constexpr std::uint32_t draw_at = 0x002A7F8C;
constexpr std::uint32_t meter_data = 0x800F3DE8;
// Written at set-up to the hit points, the initial hit points and checked_health alike, so the
// meter starts full and its first hurt check sees no drop.
constexpr std::int32_t full_health = 256000;

// Lower and upper float bounds handed to rand_range for each of the three random floats drawn at
// set-up.
constexpr std::uint32_t setup_random_low = 0x800FC3BC, setup_random_high = 0x800FC3C0;
constexpr std::uint32_t load_name = 0x800FC380;
// Multiplies the float that util_1361 leaves in f0, giving the eye's rise above the object's y in
// eye_of.
constexpr std::uint32_t eye_height_scale = 0x800FC398;  // f64
// Clamp bounds for the look yaw and look pitch targets in actor_e_look_track.
constexpr std::uint32_t yaw_low = 0x800FC3A0, yaw_high = 0x800FC3A4;
constexpr std::uint32_t pitch_low = 0x800FC3A8, pitch_high = 0x800FC3AC;
// Passed as the rate argument to math_approach_ptr, so it limits how far the summed look angle
// moves per call.
constexpr std::uint32_t look_rate = 0x800FC3B0;
// Threshold a is used when testing for id 200 and threshold b when testing for id 201.
constexpr std::uint32_t packed_threshold_a = 0x800FC3B4, packed_threshold_b = 0x800FC3B8;
// Constants of actor_e_side_test: the rise of the watched object's eye point, the angle gap that
// returns 0, the length u is scaled to, the forward offset length and the scale of the cone
// factor.
constexpr std::uint32_t cone_height_scale = 0x800FC458;  // f64
constexpr std::uint32_t cone_gap_low = 0x800FC460, cone_gap_high = 0x800FC464;
constexpr std::uint32_t cone_unit = 0x800FC468, cone_forward = 0x800FC46C;
constexpr std::uint32_t cone_factor_scale = 0x800FC470;  // f64

// Raw float bits passed unconverted: the turn limit for obj_clamp_step in the third hook, and the
// cone factor a3 that actor_e_dodge hands to actor_e_side_test.
constexpr std::uint32_t hook_turn_bits = 0x3EB2B8C4;
constexpr std::uint32_t dodge_cone_bits = 0x3F32B8C4;

// Cleared from the object's flags at set-up; other bits are kept.
constexpr std::uint32_t flag_setup_cleared = 0x01000000;
// A u16 of the type record; set-up ORs in bit 0x1 and leaves the other bits.
constexpr std::uint32_t sub_attack_fields = 0x98;  // u16
constexpr std::uint16_t sub_field_own_attacks = 0x1;
// Each field's low five bits gate one action (14 to 17), and the float at the matching reach
// offset is the largest flat distance for it.
constexpr std::uint32_t sub_field_14 = 0x92, sub_field_15 = 0x94, sub_field_16 = 0x96, sub_field_17 = 0x9A;
constexpr std::uint32_t sub_reach_14 = 0x54, sub_reach_15 = 0x58, sub_reach_16 = 0x5C, sub_reach_17 = 0x64;
// Joint indices from range_first to range_last get the look rotation; -1 in either marks no range
// and stops look tracking.
constexpr std::uint32_t range_first = 0x18, range_last = 0x19, range_count = 0x1A;  // s8 of the model record
// Each holds a per-joint share: approach_total multiplies by the joint count before approaching
// and divides after.
constexpr std::uint32_t look_yaw = 0x24, look_pitch = 0x28;                          // f32, per joint
constexpr std::uint32_t random_floats = 0x6C;                                        // f32 x3
constexpr std::uint32_t packed_ids = 0x1BC;                                          // f32
constexpr std::uint32_t large_record_carry = 0xBBC;

// Values of aim::code: kind_none in the second record means no action at all; kind_close_only
// rules out actions 14 to 16.
constexpr std::int32_t kind_none = 5, kind_close_only = 7;
constexpr std::int32_t large_mode_a = 11, large_mode_b = 12;
constexpr std::uint32_t queue_bytes = 2 + 25 * 4 + 2;  // count, 24 entries and the end mark
// Every action goes into the queue with the same weight.
constexpr std::uint16_t push_weight = 100;

// Offsets in the joint record the callback receives: the joint index, the owning object and the
// model record.
constexpr std::uint32_t joint_index = 0x4, joint_object = 0x8, joint_model = 0x1C;
// Object words passed as raw bits to the matrix routines, yaw first and pitch second.
constexpr std::uint32_t joint_yaw_word = 0x1A4, joint_pitch_word = 0x1A8;  // object words

// State ids: 15 stops look tracking, 13 and 26 ignore the packed ids, 18 follows id 200 and 4
// follows id 201.
constexpr std::int8_t state_look_away = 15, state_home = 13, state_hold_ids = 26;
constexpr std::uint32_t state_first = 0, state_rest = 4, state_id200 = 18;
constexpr std::uint32_t state_dodge_left = 8, state_dodge_right = 9;
constexpr std::int32_t id_start = 200, id_stop = 201;

// The low bound is tested first, so clamped(5, 0, 3) gives 3 and clamped(-1, 0, 3) gives 0.
float clamped(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// The eye point: y raised by the object's height factor and its eye height.
Vec3 eye_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    // util_1361 returns the object's height factor in f0, which is read on the next line.
    abi::call(rdram, ctx, util_1361, {obj});
    // Summed in double because eye_height_scale is an f64; the float sum is rounded only once the
    // height offset is added.
    const double raised = static_cast<double>(p.y) + vexo::fpr_f32(ctx, 0) * vexo::load_f64(rdram, eye_height_scale);
    return {p.x, static_cast<float>(raised + f32(rdram, obj + object::height_offset)), p.z};
}

void approach_total(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field, float n, float target) {
    // math_approach_ptr updates its value through a pointer, so the total is staged in a stack
    // slot.
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), n * f32(rdram, field));
    abi::call(rdram, ctx, math_approach_ptr, {frame.at(0), bits(target), vexo::load_u32(rdram, look_rate)});
    vexo::store_f32(rdram, field, f32(rdram, frame.at(0)) / n);
}

// The id packed in a float above a threshold: its integer part (less the threshold when
// it reaches it) read back as the high half of a float.
std::int32_t packed_id(std::uint8_t* rdram, MipsContext* ctx, float x, float threshold) {
    const std::uint32_t n = math::truncate_word(x >= threshold ? x - threshold : x);
    abi::call(rdram, ctx, int_to_fixed_float, {n});
    // The float from int_to_fixed_float is truncated again, so callers compare a whole number with
    // 200 or 201.
    return static_cast<std::int32_t>(math::truncate_word(vexo::fpr_f32(ctx, 0)));
}

}  // namespace

GAME_FUNCTION(actor_type_init_e) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::joint_callback, joint_callback_at);
    // The third hook is actor_e_hook, which turns the object and reacts to the packed ids.
    vexo::store_u32(rdram, actor + brain::word_15c, third_hook_at);
    // Cleared so actor_e_recover does not force state 18 until id 200 is seen again.
    vexo::store_u32(rdram, id_flag, 0);
    clear_bits(rdram, obj + object::flags, flag_setup_cleared);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    vexo::store_u16(rdram, sub + sub_attack_fields,
                    static_cast<std::uint16_t>(vexo::load_u16(rdram, sub + sub_attack_fields) | sub_field_own_attacks));
    // The home point stays at the origin when no waypoint is flagged in the loop below.
    math::store_vec3(rdram, home_point, {0.0f, 0.0f, 0.0f});
    // Three draws in index order, each between the set-up bounds; every draw advances the shared
    // random generator.
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_f32(rdram, actor + random_floats + 4 * i,
                        rand_range(rdram, ctx, f32(rdram, setup_random_low), f32(rdram, setup_random_high)));
    vexo::store_u32(rdram, actor + brain::hit_points, full_health);
    vexo::store_u32(rdram, actor + brain::initial_hit_points, full_health);
    // actor_e_meter plays the hurt script when hit points fall below this value, so it has to
    // match the starting health.
    vexo::store_u32(rdram, checked_health, full_health);
    // The script player is set up here before actor_e_meter starts or steps it.
    abi::call_at(rdram, ctx, address::script_player_init, {script_player, obj});
    vexo::store_u32(rdram, actor + brain::draw_routine, draw_at);
    const std::uint32_t data = abi::call(rdram, ctx, ptr_or_default, {meter_data});
    abi::call(rdram, ctx, actor_init_params, {meter_record, obj, data, 0});
    // The y at set-up becomes the ceiling: the chase pushes the object back down to it and the
    // return home flies at this height.
    vexo::store_f32(rdram, ceiling, f32(rdram, obj + object::position + 4));
    // Downward, so that the lowest index flagged 0x1 wins.
    for (std::int32_t i = vexo::load_s32(rdram, waypoint_count) - 1; i >= 0; --i) {
        const std::uint32_t elem =
            abi::call(rdram, ctx, objb_array_elem, {waypoint_graph, static_cast<std::uint32_t>(i)});
        if ((vexo::load_u16(rdram, elem + waypoint_flags) & 0x1) != 0)
            math::store_vec3(rdram, home_point, math::load_vec3(rdram, elem));
    }
    // The state starts only after every global and field above is in place.
    restart_state(rdram, ctx, obj, actor, state_first);
}

GAME_FUNCTION(actor_e_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t p = vexo::load_u32(rdram, bigrec::list_head);
    // A zero list head leaves the previous reference object in place.
    if (p != 0) vexo::store_u32(rdram, actor + brain::reference_object, p);
    {
        // The block scope releases the sense block's stack frame before the state is read.
        abi::StackFrame frame(ctx, block_size);
        const std::uint32_t block = frame.at(0);
        sense(rdram, ctx, obj, actor, block, 0, 1);
        // Turns by the sensed aim::turn, limited by hook_turn_bits.
        abi::call(rdram, ctx, obj_clamp_step, {obj, actor, hook_turn_bits, vexo::load_u32(rdram, block + aim::turn)});
    }
    const std::int8_t state = state_id(rdram, actor);
    // States 13 and 26 ignore the packed ids, so the return home and state 26 are never cut short
    // here.
    if (state == state_home || state == state_hold_ids) return;
    const float ids = f32(rdram, actor + packed_ids);
    // The test for id 200 runs first; when it matches, the test for 201 is skipped.
    if (packed_id(rdram, ctx, ids, f32(rdram, packed_threshold_a)) == id_start) {
        // id_flag stays 1 until id 201 arrives or set-up runs again, and while it is set
        // actor_e_recover always goes to state 18.
        vexo::store_u32(rdram, id_flag, 1);
        restart_state(rdram, ctx, obj, actor, state_id200);
    } else if (packed_id(rdram, ctx, ids, f32(rdram, packed_threshold_b)) == id_stop) {
        vexo::store_u32(rdram, id_flag, 0);
        restart_state(rdram, ctx, obj, actor, state_rest);
    }
}

GAME_FUNCTION(actor_e_joint) {
    const std::uint32_t matrix = vexo::arg_u32(ctx, 0);
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    const std::int32_t j = vexo::load_s32(rdram, joint + joint_index);
    const std::uint32_t obj = vexo::load_u32(rdram, joint + joint_object);
    const std::uint32_t model = vexo::load_u32(rdram, joint + joint_model);
    // Joints outside the model's range are left unrotated; the compare uses the signed bytes.
    if (j < vexo::load_s8(rdram, model + range_first) || j > vexo::load_s8(rdram, model + range_last)) return;
    // A z rotation by the yaw word comes first, then the pitch word is composed onto the same
    // matrix.
    abi::call(rdram, ctx, math_mtx_postrotate_z, {matrix, vexo::load_u32(rdram, obj + joint_yaw_word)});
    abi::call_at(rdram, ctx, address::math_mtx_rot_compose_a, {matrix, vexo::load_u32(rdram, obj + joint_pitch_word)});
}

// a2 a float (bits) added to the pitch target.
GAME_FUNCTION(actor_e_look_track) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const float pitch_offset = math::float_arg(ctx, 2);
    const std::uint32_t target = vexo::load_u32(rdram, actor + brain::reference_object);
    // In state 15 or without a reference object the look angles are left unchanged, not eased
    // back.
    if (state_id(rdram, actor) == state_look_away || target == 0) return;
    const std::uint32_t key = vexo::load_u32(rdram, obj + object::model_item);
    const std::uint32_t item = abi::call(
        rdram, ctx, res_get, {key, key, vexo::load_u32(rdram, obj + object::model_item_size), 0, 0, 0, load_name, 1});
    if (item == 0) return;
    const std::uint32_t model = abi::call(rdram, ctx, chunk_ptr, {vexo::load_u32(rdram, item), 0});
    // Either bound at -1 means the model has no look range.
    if (vexo::load_s8(rdram, model + range_last) == -1 || vexo::load_s8(rdram, model + range_first) == -1) return;
    const std::int8_t joints = vexo::load_s8(rdram, model + range_count);
    // A zero joint count would divide by zero in approach_total.
    if (joints == 0) return;

    float yaw = 0.0f, pitch = 0.0f;
    // With zero hit points yaw and pitch stay 0, so the joints ease back toward neutral, shifted
    // only by the pitch offset.
    if (vexo::load_s32(rdram, actor + brain::hit_points) != 0) {
        const Vec3 eye = eye_of(rdram, ctx, obj);
        const Vec3 look = eye_of(rdram, ctx, target);
        abi::StackFrame frame(ctx, 0x10);
        math::store_vec3(rdram, frame.at(0), look);
        // Yaw is the negated angle from the object to the target's eye point, clamped to the yaw
        // bounds.
        yaw = clamped(-angle_to(rdram, ctx, obj, frame.at(0)), f32(rdram, yaw_low), f32(rdram, yaw_high));
        // The pitch comes from the vector from this object's eye to the target's eye.
        math::store_vec3(rdram, frame.at(0), {look.x - eye.x, look.y - eye.y, look.z - eye.z});
        abi::call(rdram, ctx, math_vec_pitch_angle, {frame.at(0)});
        pitch = clamped(vexo::fpr_f32(ctx, 0), f32(rdram, pitch_low), f32(rdram, pitch_high));
    }
    // The offset is added after clamping, so the final pitch target can lie outside the pitch
    // bounds.
    pitch += pitch_offset;
    const float n = static_cast<float>(joints);
    approach_total(rdram, ctx, actor + look_yaw, n, yaw);
    approach_total(rdram, ctx, actor + look_pitch, n, pitch);
}

// a2 the target block; v0 the action state, or 0.
GAME_FUNCTION(actor_shared_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    // kind2 is the code of the block's second aim record.
    const std::int32_t kind2 = vexo::load_s32(rdram, block + record2 + aim::code);
    if (kind2 == kind_none) return vexo::return_s32(ctx, 0);
    const std::uint32_t p = vexo::load_u32(rdram, bigrec::list_head);
    if (p != 0) {
        const std::int32_t mode = vexo::load_s32(rdram, p + large_record_mode);
        // Large-record modes 11 and 12 skip the queue: rand % 10 below 6 chooses 18, any other
        // result chooses 16.
        if (mode == large_mode_a || mode == large_mode_b)
            return vexo::return_s32(ctx, rand(rdram, ctx) % 10 < 6 ? 18 : 16);
    }
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const std::int32_t kind1 = vexo::load_s32(rdram, block + aim::code);
    // Only aim codes 0 and 1 let the type record's fields count; for any other code every field
    // reads 0, nothing is pushed and 0 is returned.
    const bool fields = kind1 == 0 || kind1 == 1;
    auto field = [&](std::uint32_t at) { return fields ? (vexo::load_u16(rdram, sub + at) & 0x1F) : 0; };
    const float d = f32(rdram, block + aim::flat_length);

    abi::StackFrame frame(ctx, queue_bytes);
    const std::uint32_t queue = frame.at(0);
    abi::call_at(rdram, ctx, address::cmdq_clear, {queue});
    auto push_if = [&](bool ok, std::uint32_t action) {
        if (ok) abi::call_at(rdram, ctx, address::cmdq_push, {queue, action, push_weight});
    };
    // Actions 14 to 16 also need an aim object and a second record other than close-only. For
    // example, with d = 100, a reach of 120 and field 14 nonzero, action 14 is pushed.
    if (kind2 != kind_close_only && vexo::load_u32(rdram, block + aim::object) != 0) {
        push_if(field(sub_field_14) != 0 && d <= f32(rdram, sub + sub_reach_14), 14);
        push_if(field(sub_field_15) != 0 && d <= f32(rdram, sub + sub_reach_15), 15);
        push_if(field(sub_field_16) != 0 && d <= f32(rdram, sub + sub_reach_16), 16);
    }
    // Action 17 ignores the aim object but waits until the reaction timer has run down to 0 or
    // below.
    push_if(field(sub_field_17) != 0 && f32(rdram, actor + reaction_timer) <= 0.0f &&
                d <= f32(rdram, sub + sub_reach_17),
            17);
    // The queue's first u16 is its entry count; an empty queue returns 0 so callers start nothing.
    if (vexo::load_u16(rdram, queue) == 0) return vexo::return_s32(ctx, 0);
    // The action that cmdq_process picks from the queue becomes the returned state.
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call_at(rdram, ctx, address::cmdq_process, {queue})));
}

// a2 another object W, a3 the cone factor (float bits); v0 1 or -1 for the side of W's
// view cone the object stands on, 0 when outside it or W is no player.
GAME_FUNCTION(actor_e_side_test) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 2);
    const float k = math::float_arg(ctx, 3);
    // A missing object or one without the player flag is never treated as watching.
    if (other == 0 || (vexo::load_u32(rdram, other + object::flags) & object::flag_player) == 0)
        return vexo::return_s32(ctx, 0);
    const std::uint32_t large = vexo::load_u32(rdram, other + object::linked_object);
    if (large == 0) return vexo::return_s32(ctx, 0);
    const auto carry_kind = static_cast<std::int32_t>(
        abi::call(rdram, ctx, obj_type_short, {large, vexo::load_u32(rdram, large + large_record_carry)}));
    // The watched object counts only when obj_type_short gives its linked object's carried kind as
    // 1 or more.
    if (carry_kind < 1) return vexo::return_s32(ctx, 0);

    // bottom and top span this object's height, from its raised y up by util_1361's height factor.
    const float bottom = f32(rdram, obj + object::position + 4) + f32(rdram, obj + object::height_offset);
    abi::call(rdram, ctx, util_1361, {obj});
    const float top = bottom + vexo::fpr_f32(ctx, 0);
    abi::call(rdram, ctx, util_1361, {other});
    const float other_height = vexo::fpr_f32(ctx, 0);
    const float other_eye = f32(rdram, other + object::position + 4) + f32(rdram, other + object::height_offset);
    // p is the watched object's eye point: its raised y plus cone_height_scale times its height
    // factor.
    const Vec3 p = {f32(rdram, other + object::position),
                    static_cast<float>(static_cast<double>(other_eye) +
                                       vexo::load_f64(rdram, cone_height_scale) * other_height),
                    f32(rdram, other + object::position + 8)};
    // n sits at this object's x and z, with y clamped into its span, so it is the point of its
    // vertical extent nearest p's height.
    const Vec3 n = {f32(rdram, obj + object::position), clamped(p.y, bottom, top), f32(rdram, obj + object::position + 8)};

    abi::StackFrame frame(ctx, 0x10);
    math::store_vec3(rdram, frame.at(0), p);
    const float g = std::fabs(angle_to(rdram, ctx, obj, frame.at(0)));
    // When the absolute angle toward p lies strictly between the gap bounds, the result is 0
    // before any cone test.
    if (f32(rdram, cone_gap_low) < g && g < f32(rdram, cone_gap_high)) return vexo::return_s32(ctx, 0);

    // u points from p toward n and is scaled to length cone_unit; at zero length it stays zero, so
    // the dot product below is 0.
    Vec3 u = {n.x - p.x, n.y - p.y, n.z - p.z};
    const float length = math::call_sqrtf(rdram, ctx, (u.x * u.x + u.y * u.y) + u.z * u.z);
    if (length != 0.0f) {
        const float s = f32(rdram, cone_unit) / length;
        u = {u.x * s, u.y * s, u.z * s};
    }
    // obj_rotate_offset writes the watched object's forward offset of length cone_forward into the
    // frame, reusing the slot that held p.
    abi::call(rdram, ctx, obj_rotate_offset, {frame.at(0), other, 0, 0, vexo::load_u32(rdram, cone_forward)});
    const Vec3 f = math::load_vec3(rdram, frame.at(0));
    const float m = math::call_arccos(rdram, ctx, (f.x * u.x + f.y * u.y) + f.z * u.z);
    // The object is inside the cone only when the angle m is below cone_factor_scale times k.
    if (vexo::load_f64(rdram, cone_factor_scale) * k <= m) return vexo::return_s32(ctx, 0);
    // The side is the sign of the horizontal cross term f.x·u.z − f.z·u.x; exactly zero counts as
    // 1.
    vexo::return_s32(ctx, f.x * u.z - f.z * u.x >= 0.0f ? 1 : -1);
}

GAME_FUNCTION(actor_e_dodge) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // A dodge is tried only when rand % 10 is 2.
    if (rand(rdram, ctx) % 10 != 2) return;
    const auto side = static_cast<std::int32_t>(abi::call(
        rdram, ctx, actor_e_side_test,
        {obj, actor, vexo::load_u32(rdram, actor + brain::reference_object), dodge_cone_bits}));
    // Side 1 starts state 9 and side -1 starts state 8; 0 leaves the state unchanged.
    if (side == 1)
        start_state(rdram, ctx, obj, actor, state_dodge_right);
    else if (side == -1)
        start_state(rdram, ctx, obj, actor, state_dodge_left);
}

}  // namespace game
