// The aiming type's set-up, handlers and states: each step it measures its target, turns
// and tilts toward it within its limits, moves on its rail and tells whether the target is
// inside its aiming cone; its states start from that, and its end fires its triggers once.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using math::Vec3;

// Actor fields at the same offsets as in the geometry routines, so the rail step, joint callback
// and direction rotation there read what these states write.
constexpr std::uint32_t pitch = 0x160;       // f32
constexpr std::uint32_t rail_speed = 0x164;  // f32
constexpr std::uint32_t direction = 0x16C;   // f32 x3

// Sub-record fields.
constexpr std::uint32_t sub_flags = 0x18;
// actor_c_sub_ref_or_12100 returns this word, or 12100 when it is 0.
constexpr std::uint32_t sub_anim = 0x20;  // 0: the default animation
constexpr std::uint32_t sub_turn_rate = 0x5C;
constexpr std::uint32_t sub_yaw_range = 0x60;
constexpr std::uint32_t sub_aim_range = 0x64;
constexpr std::uint32_t sub_near_range = 0x6C;
constexpr std::uint32_t sub_cone = 0x70;
// Seeds the rail parameter (brain word_64) in actor_c_start, so the rail step begins from this
// point along the rail rather than from its anchor.
constexpr std::uint32_t sub_rail_start = 0x84;
// Rail mode handed to actor_c_rail_step: 1 runs out and back, 2 follows the target; any other
// value leaves the parameter where it is, only clamped.
constexpr std::uint32_t sub_rail_mode_in_range = 0x88;      // u8
constexpr std::uint32_t sub_rail_mode_out_of_range = 0x89;  // u8
constexpr std::uint32_t sub_flag_hidden_start = 0x1000;
constexpr std::uint32_t sub_flag_start_state_0 = 0x800;

// Installed as the behaviour table by actor_type_init_c; the step handler runs the per-step
// routine of whichever entry of it is current.
constexpr std::uint32_t state_table = 0x80108230;
// Read as an f64 both for the eye point's height and as the scale applied to the sub-record's cone
// before it is compared with the turn angle.
constexpr std::uint32_t eye_height = 0x800FC210;  // f64
// The yaw clamp applies only when the sub-record's yaw range is below this value; at or above it
// the object may turn freely.
constexpr std::uint32_t yaw_range_limit = 0x800FC218;
constexpr std::uint32_t yaw_range_scale = 0x800FC220;  // f64
constexpr std::uint32_t up_length = 0x800FC228;

constexpr std::uint32_t default_anim = 12100;
constexpr std::uint32_t destroyed_bit = 0x4;
constexpr std::uint32_t flag_linked_end = 0x10000;
// When the world record's first word equals 4, the destroyed object does not raise its
// count-entries flag.
constexpr std::uint32_t world_mode_without_count = 4;

constexpr std::uint32_t state_first = 0, state_second = 1, state_idle = 63, state_aiming = 64, state_aimed = 65,
                        state_destroyed = 66;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + object::type_record);
}

// Clears before it sets, so a bit named in both masks ends up set.
void update_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t clear, std::uint32_t set) {
    vexo::store_u32(rdram, at, (vexo::load_u32(rdram, at) & ~clear) | set);
}

// The world's remembered bit for this object; actor_c_destroyed writes it with 1, so a destroyed
// object stays destroyed when started again.
bool world_bit_set(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) != 0;
}

Vec3 eye_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    Vec3 p = math::load_vec3(rdram, record + object::position);
    abi::call(rdram, ctx, util_1361, {record});
    p.y = static_cast<float>(static_cast<double>(p.y) +
                             static_cast<double>(vexo::fpr_f32(ctx, 0)) * vexo::load_f64(rdram, eye_height));
    return p;
}

// Reads a0 and a1 before the call so they are not lost. actor_c_aim_step itself already starts
// state 63 or 64, and this start then replaces that state when the answer matches `wanted`.
void aim_if(std::uint8_t* rdram, MipsContext* ctx, bool wanted, std::uint32_t state) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if ((abi::call(rdram, ctx, actor_c_aim_step, {obj, actor}) == 1) == wanted) start_state(rdram, ctx, obj, actor, state);
}

}  // namespace

GAME_FUNCTION(actor_type_init_c) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::behaviour_table, state_table);
    // The three routines and the joint callback are fixed addresses in the game's code.
    vexo::store_u32(rdram, actor + brain::frame_routine, 0x002A2558);
    vexo::store_u32(rdram, actor + brain::hook_routine, 0x002A29A4);
    vexo::store_u32(rdram, actor + brain::run_routine, 0x002A19A4);
    vexo::store_u32(rdram, actor + brain::joint_callback, 0x002A291C);
    // The direction starts as (0, up_length, 0), with no x or z part.
    vexo::store_f32(rdram, actor + direction, 0.0f);
    vexo::store_f32(rdram, actor + direction + 8, 0.0f);
    vexo::store_f32(rdram, actor + direction + 4, f32(rdram, up_length));
}

// Runs the current state's per-step routine.
GAME_FUNCTION(actor_c_step_handler) {
    // A current entry of 0, or an entry whose word at +0x08 is 0, makes the step do nothing.
    const std::uint32_t entry = vexo::load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::current_entry);
    if (entry == 0) return;
    const std::uint32_t routine = vexo::load_u32(rdram, entry + 0x08);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
}

// a2 the hit record: its amount comes off the health count; the last of it destroys.
GAME_FUNCTION(actor_c_event_hook) {
    // The amount is the hit record's word at +4. Example: hit points 3 and amount 5 give -2, so
    // the count is stored as 0 and state 66 starts; an amount of 1 leaves 2.
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t left = vexo::load_s32(rdram, actor + brain::hit_points) -
                              vexo::load_s32(rdram, vexo::arg_u32(ctx, 2) + 4);
    if (left <= 0) {
        vexo::store_u32(rdram, actor + brain::hit_points, 0);
        start_state(rdram, ctx, obj, actor, state_destroyed);
    } else {
        vexo::store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(left));
    }
}

// v0 1 when the target is near enough and inside the aiming cone. In range the object
// aims (state 64) and turns and tilts toward the target's eye point, within its yaw range
// around the rest yaw; out of range it idles (state 63) and turns back to the rest yaw.
GAME_FUNCTION(actor_c_aim_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    // Frame layout: 8 bytes for the wrapped heading delta, then the sense block, a quaternion, a
    // 64-byte matrix and three vectors.
    abi::StackFrame frame(ctx, 8 + aim::pair_size + math::quat_bytes + 64 + 3 * math::vec3_bytes);
    const std::uint32_t delta_at = frame.at(0), block = frame.at(8);
    const std::uint32_t quat = block + aim::pair_size, matrix = quat + math::quat_bytes;
    const std::uint32_t vec_a = matrix + 64, vec_b = vec_a + math::vec3_bytes, vec_c = vec_b + math::vec3_bytes;

    // How far the heading is from the rest yaw, wrapped in place by math_angle_wrap before it is
    // read back.
    vexo::store_f32(rdram, delta_at, f32(rdram, obj + object::heading) - f32(rdram, actor + brain::creation_heading));
    abi::call(rdram, ctx, math_angle_wrap, {delta_at});
    const float delta = f32(rdram, delta_at);
    actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
    std::int32_t aimed = 0;
    const std::uint32_t followed = vexo::load_u32(rdram, actor + brain::reference_object);
    const float distance = f32(rdram, block + aim::pair_reference + aim::flat_length);
    float tilt = 0.0f, turn;
    std::uint32_t mode;
    // A distance equal to the aim range still counts as in range; without a reference object the
    // idle branch is taken.
    if (followed != 0 && f32(rdram, sub + sub_aim_range) >= distance) {
        start_state(rdram, ctx, obj, actor, state_aiming);
        const Vec3 e = eye_point(rdram, ctx, obj);
        const Vec3 f = eye_point(rdram, ctx, followed);
        // A copy of the direction, because actor_quat_from_dir makes its argument unit length in
        // place.
        math::store_vec3(rdram, vec_a, math::load_vec3(rdram, actor + direction));
        abi::call(rdram, ctx, actor_quat_from_dir, {quat, vec_a});
        abi::call(rdram, ctx, math_quat_to_mtx, {quat, matrix});
        // The eye-to-eye vector is turned back by the direction's rotation, so the pitch and turn
        // below are measured in the object's own tilted frame.
        math::store_vec3(rdram, vec_a, {f.x - e.x, f.y - e.y, f.z - e.z});
        abi::call(rdram, ctx, math_mtx_rotate_vec_t, {matrix, vec_a, vec_b});
        const Vec3 l = math::load_vec3(rdram, vec_b);
        const Vec3 p{e.x + l.x, e.y + l.y, e.z + l.z};
        // p minus e is the turned vector itself; its pitch angle becomes the tilt target.
        math::store_vec3(rdram, vec_c, {p.x - e.x, p.y - e.y, p.z - e.z});
        abi::call(rdram, ctx, math_vec_pitch_angle, {vec_c});
        tilt = vexo::fpr_f32(ctx, 0);
        abi::call(rdram, ctx, obj_angle_to_point, {obj, math::bits(p.x), math::bits(p.y), math::bits(p.z)});
        turn = vexo::fpr_f32(ctx, 0);
        vexo::store_f32(rdram, block + aim::pair_reference + aim::turn, turn);
        // Aimed needs both the near range and |turn| under the scaled cone; e.g. a cone of 0.5 and
        // a scale of 1.0 reject a turn of -0.6.
        const double cone = static_cast<double>(f32(rdram, sub + sub_cone)) * vexo::load_f64(rdram, eye_height);
        if (f32(rdram, sub + sub_near_range) >= distance && cone > static_cast<double>(turn < 0.0f ? -turn : turn))
            aimed = 1;
        const float range = f32(rdram, sub + sub_yaw_range);
        // Keeps the final heading within lim of the rest yaw. Example: lim 1.0, delta 0.4, turn
        // 0.8 give 1.2 > 1.0, so turn becomes 0.6 and the heading stops at rest yaw + 1.0.
        if (range < f32(rdram, yaw_range_limit)) {
            const auto lim = static_cast<float>(vexo::load_f64(rdram, yaw_range_scale) * static_cast<double>(range));
            if (turn + delta > lim)
                turn = lim - delta;
            else if (turn + delta < -lim)
                turn = -lim - delta;
        }
        mode = vexo::load_u8(rdram, sub + sub_rail_mode_in_range);
    } else {
        start_state(rdram, ctx, obj, actor, state_idle);
        // Turning by minus the delta brings the heading back to the rest yaw; the tilt stays 0, so
        // the pitch relaxes toward level.
        turn = -delta;
        mode = vexo::load_u8(rdram, sub + sub_rail_mode_out_of_range);
    }
    // The followed object may be 0 here; mode 2 then only clamps the rail parameter.
    abi::call(rdram, ctx, actor_c_rail_step, {obj, actor, mode, followed});
    // One rate limits both the heading step and the pitch approach.
    const std::uint32_t rate_bits = vexo::load_u32(rdram, sub + sub_turn_rate);
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, rate_bits, math::bits(turn)});
    // math_approach takes the current pitch in f12 and the wanted tilt in f14 and leaves the new
    // pitch in f0.
    vexo::set_fpr_f32(ctx, 12, f32(rdram, actor + pitch));
    vexo::set_fpr_f32(ctx, 14, tilt);
    abi::call(rdram, ctx, math_approach, {obj, actor, rate_bits});
    vexo::store_f32(rdram, actor + pitch, vexo::fpr_f32(ctx, 0));
    vexo::return_s32(ctx, aimed);
}

// Starts destroyed when the world remembers it so, else in state 0 or 1 by its flags.
GAME_FUNCTION(actor_c_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    // Pitch and rail speed start at rest, so the first aim step accelerates from zero.
    vexo::store_f32(rdram, actor + pitch, 0.0f);
    vexo::store_f32(rdram, actor + rail_speed, 0.0f);
    vexo::store_f32(rdram, actor + brain::word_64, f32(rdram, sub + sub_rail_start));
    if (world_bit_set(rdram, ctx, obj)) {
        start_state(rdram, ctx, obj, actor, state_destroyed);
    } else {
        const std::uint32_t flags = vexo::load_u32(rdram, sub + sub_flags);
        // A hidden start clears the shown-active flag; actor_c_world_flags sets it again later.
        if ((flags & sub_flag_hidden_start) != 0) update_flags(rdram, obj + object::flags, object::flag_shown_active, 0);
        if ((flags & sub_flag_start_state_0) != 0) {
            update_flags(rdram, obj + object::flags, object::flag_entry_play, 0);
            start_state(rdram, ctx, obj, actor, state_first);
        } else {
            start_state(rdram, ctx, obj, actor, state_second);
        }
    }
    // The same byte is the rail's coming-back marker in the geometry routines, so rail mode 1
    // always begins by running outward.
    vexo::store_u8(rdram, actor + brain::alert_latch, 0);
}

GAME_FUNCTION(actor_c_sub_ref_or_12100) {
    const std::uint32_t anim = vexo::load_u32(rdram, sub_of(rdram, vexo::arg_u32(ctx, 0)) + sub_anim);
    vexo::return_s32(ctx, static_cast<std::int32_t>(anim != 0 ? anim : default_anim));
}

GAME_FUNCTION(actor_c_cycle_to_63) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Goes idle once the animation has finished a cycle.
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0)
        start_state(rdram, ctx, vexo::arg_u32(ctx, 0), actor, state_idle);
}

GAME_FUNCTION(actor_c_aim_to_65) { aim_if(rdram, ctx, true, state_aimed); }

GAME_FUNCTION(actor_c_aim_else_63) { aim_if(rdram, ctx, false, state_idle); }

// Fires the triggers (once: the destroyed bit guards them), takes no more events, and
// has the world remember it destroyed before spawning its links.
GAME_FUNCTION(actor_c_destroyed) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    abi::call(rdram, ctx, obj_flag_trigger,
              {obj, actor, destroyed_bit, vexo::load_u32(rdram, sub + type_record::trigger_word_a),
               vexo::load_u32(rdram, sub + type_record::trigger_word_b)});
    // With the hook cleared, actor_c_event_hook is no longer reached, so hit points can no longer
    // fall after destruction.
    vexo::store_u32(rdram, actor + brain::hook_routine, 0);
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
    abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
    // Clears the linked-end flag in every case and sets count-entries except in world mode 4.
    const bool counted = vexo::load_u32(rdram, world::record) != world_mode_without_count;
    update_flags(rdram, obj + object::flags, flag_linked_end, counted ? object::flag_count_entries : 0);
}

GAME_FUNCTION(actor_c_free_after_cycle) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Frees only pooled objects, and only after a finished cycle; an unpooled object is left in
    // place.
    if (vexo::load_u8(rdram, vexo::arg_u32(ctx, 1) + brain::finished_count) != 0 &&
        (vexo::load_u32(rdram, obj + object::flags) & object::flag_pooled) != 0)
        abi::call(rdram, ctx, obj_free, {obj});
}

GAME_FUNCTION(actor_c_world_flags) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Shows the object unless the world remembers it destroyed, undoing a hidden start.
    if (!world_bit_set(rdram, ctx, obj)) update_flags(rdram, obj + object::flags, 0, object::flag_shown_active);
}

GAME_FUNCTION(actor_c_world_start1) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Acts only while the current id byte is 0 and the object is not remembered destroyed, so it
    // shows the object and moves it to state 1 just once.
    if (world_bit_set(rdram, ctx, obj) || vexo::load_s8(rdram, actor + brain::current_id) != 0) return;
    abi::call(rdram, ctx, actor_c_world_flags, {obj});
    start_state(rdram, ctx, obj, actor, state_second);
}

}  // namespace game
