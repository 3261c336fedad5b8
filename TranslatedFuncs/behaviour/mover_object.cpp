// The mover object: its set-up, its step handler, the phase machine that drives a vertical
// offset through a wait, two legs, a shake and a one-way leg, the motion that places it
// between its set-up point and its far point by its progress, and its transform handler.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/behaviour_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "mover_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace mover;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::store_f32;

constexpr std::uint32_t state_table = 0x80109590;
constexpr std::uint32_t step_handler = 0x002B0514;
constexpr std::uint32_t transform_handler = 0x002B0474;

constexpr std::uint32_t cruise_at_setup = 0x800FC764;
constexpr std::uint32_t bob_angle_factor = 0x800FC768;
constexpr std::uint32_t shake_low = 0x800FC6A4, shake_high = 0x800FC6A8, shake_time = 0x800FC6AC;
constexpr std::uint32_t progress_bound = 0x800FC6B0;
constexpr std::uint32_t bob_scale = 0x800FC6B8;                                // f64
constexpr std::uint32_t bob_factors[] = {0x800FC6C0, 0x800FC6C8, 0x800FC6D0};  // f64
constexpr std::uint32_t spin_factor = 0x800FC6D8;                              // f64
constexpr float position_bound = 20000.0f;

// Phase flags (sub word +0x3C).
constexpr std::uint32_t phase_go_out = 0x400000;
constexpr std::uint32_t phase_one_way = 0x800000;
constexpr std::uint32_t phase_shake = 0x1000000;
constexpr std::uint32_t phase_clear_shown = 0x2000000;
constexpr std::uint32_t phase_wait_held = 0x4000000;
constexpr std::uint32_t phase_hold_unless_held = 0x8000000;
constexpr std::uint32_t phase_hold_while_held = 0x10000000;

constexpr std::int8_t phase_wait = 0, phase_out = 1, phase_back = 2, phase_shaking = 3, phase_oneway = 4;

constexpr std::uint32_t object_flag_shown = 0x2000;
constexpr std::uint32_t object_flag_stepping = 0x100;
constexpr std::uint32_t object_flag_switched_on = 0x10000;
constexpr std::uint32_t step_bits_consumed = 0x7B;
constexpr std::uint32_t actor_flag_no_spin = 0x400;

constexpr std::uint8_t bob_single = 0, bob_four = 1;
constexpr std::uint8_t turn_fixed = 0, turn_spin_unless = 1, turn_spin = 2;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

float call_f12(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x) {
    vexo::set_fpr_f32(ctx, 12, x);
    abi::call(rdram, ctx, function, {});
    return vexo::fpr_f32(ctx, 0);
}

void clear_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, load_u32(rdram, at) & ~bits);
}

// The leg speed: the mover's speed, negated and eased over the leg's duration.
void leg_speed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t sub) {
    // Produces the y offset for the current leg: the sub's phase speed, negated, scaled by
    // math_cos_ease of phase_timer divided by the leg duration. It is written to offsets+4, which
    // actor_mover_move adds to the computed y. With a duration of zero or less there is no easing
    // and the offset is just the negated speed.
    const float duration = f32(rdram, sub + sub_phase_leg);
    float speed = -f32(rdram, sub + sub_phase_speed);
    if (duration > 0.0f)
        speed = speed * call_f12(rdram, ctx, math_cos_ease, f32(rdram, actor + phase_timer) / duration);
    store_f32(rdram, actor + offsets + 4, speed);
}

// Shaking takes priority over going out. The last case is reached only when phase_one_way is set,
// because wait_phase calls this only when go_out or one_way is set.
std::int8_t after_wait(std::uint32_t flags) {
    if (flags & phase_shake) return phase_shaking;
    if (flags & phase_go_out) return phase_out;
    return phase_oneway;
}

std::int8_t wait_phase(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t sub, std::uint32_t flags,
                       std::uint32_t step_bits) {
    // With neither go_out nor one_way set, the mover stays in the wait phase forever.
    if ((flags & (phase_go_out | phase_one_way)) == 0) return phase_wait;
    float waited_time;
    // In held mode the wait time grows only on steps where step_held is present, and it drops back
    // to zero on any step without it. actor_mover_step clears that bit after each step, so it must
    // be raised again every frame to keep counting.
    if (flags & phase_wait_held) {
        if ((step_bits & step_held) == 0) {
            store_f32(rdram, actor + waited, 0.0f);
            return phase_wait;
        }
        waited_time = f32(rdram, actor + waited) + dt(rdram);
        store_f32(rdram, actor + waited, waited_time);
    } else {
        waited_time = f32(rdram, actor + waited);
        // Otherwise counting starts on the step_start bit and then keeps going without it, because
        // waited is above zero from then on. For example, waited 0 with the start bit set gives
        // waited = dt, and the next step continues from there.
        if (waited_time > 0.0f || (step_bits & step_start) != 0) {
            waited_time = waited_time + dt(rdram);
            store_f32(rdram, actor + waited, waited_time);
        }
    }
    // phase_timer is reset so the next phase (out, shaking or one-way) starts its leg from zero.
    if (waited_time >= f32(rdram, sub + sub_phase_wait)) {
        store_f32(rdram, actor + phase_timer, 0.0f);
        return after_wait(flags);
    }
    return phase_wait;
}

// The timer advances by dt until it reaches the leg duration, and it can overshoot by up to one
// dt. It is then clamped back to the duration unless phase_clear_shown is set. In that case the
// shown flag is cleared on each later step and the phase stays out.
std::int8_t out_phase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t sub,
                      std::uint32_t flags, std::uint32_t step_bits) {
    std::int8_t next = phase_out;
    const float t = f32(rdram, actor + phase_timer);
    const float duration = f32(rdram, sub + sub_phase_leg);
    if (duration > t) {
        store_f32(rdram, actor + phase_timer, t + dt(rdram));
    } else if (flags & phase_clear_shown) {
        clear_bits(rdram, obj + object::flags, object_flag_shown);
    } else {
        store_f32(rdram, actor + phase_timer, duration);
        const bool held_bit = (step_bits & step_held) != 0;
        // The mover stays out if hold_unless_held is set and step_held is absent, or if
        // hold_while_held is set and step_held is present. Otherwise it starts back.
        const bool held =
            ((flags & phase_hold_unless_held) != 0 && !held_bit) || ((flags & phase_hold_while_held) != 0 && held_bit);
        if (!held) next = phase_back;
    }
    leg_speed(rdram, ctx, actor, sub);
    return next;
}

// Counts the timer down from where out left it, so the eased y offset retraces the leg. The timer
// may end slightly below zero. Resetting waited makes the next wait phase count from zero.
std::int8_t back_phase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t sub) {
    std::int8_t next = phase_back;
    const float t = f32(rdram, actor + phase_timer);
    if (t > 0.0f) {
        store_f32(rdram, actor + phase_timer, t - dt(rdram));
    } else {
        next = phase_wait;
        store_f32(rdram, actor + waited, 0.0f);
    }
    leg_speed(rdram, ctx, actor, sub);
    return next;
}

// Each of the three offsets gets a fresh value from math_rand_range every step, with shake_low and
// shake_high in FPR 12 and 14. Later phases write only the y offset, so x and z keep their last
// shaken values.
std::int8_t shake_phase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t flags) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::set_fpr_f32(ctx, 12, f32(rdram, shake_low));
        vexo::set_fpr_f32(ctx, 14, f32(rdram, shake_high));
        abi::call(rdram, ctx, math_rand_range, {});
        store_f32(rdram, actor + offsets + 4 * i, vexo::fpr_f32(ctx, 0));
    }
    const float t = f32(rdram, actor + phase_timer) + dt(rdram);
    store_f32(rdram, actor + phase_timer, t);
    // Once shake_time has passed, the timer restarts at zero. If neither go_out nor one_way is
    // set, shaking begins again.
    if (t > f32(rdram, shake_time)) {
        store_f32(rdram, actor + phase_timer, 0.0f);
        if (flags & phase_go_out) return phase_out;
        if (flags & phase_one_way) return phase_oneway;
    }
    return phase_shaking;
}

// This phase never changes: the timer advances up to the leg duration and then holds.
// phase_clear_shown, if set, clears the shown flag on every step.
void one_way_phase(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t sub,
                   std::uint32_t flags) {
    const float t = f32(rdram, actor + phase_timer);
    if (f32(rdram, sub + sub_phase_leg) > t) store_f32(rdram, actor + phase_timer, t + dt(rdram));
    leg_speed(rdram, ctx, actor, sub);
    if (flags & phase_clear_shown) clear_bits(rdram, obj + object::flags, object_flag_shown);
}

// Adds a sine wave of bob_angle to the computed y. Modes other than single and four add nothing.
void add_bob(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t sub) {
    const float angle = f32(rdram, actor + bob_angle);
    const float amplitude = f32(rdram, sub + sub_bob_amplitude);
    const std::uint32_t y_at = actor + computed + 4;
    switch (vexo::load_u8(rdram, sub + sub_bob_mode)) {
        case bob_single:
            store_f32(rdram, y_at, f32(rdram, y_at) + call_f12(rdram, ctx, sinf, angle) * amplitude);
            break;
        case bob_four: {
            // Four waves at angle multiples of 1.0 and the three table factors are each summed in
            // double precision. Each one is scaled by amplitude times bob_scale, and the sum is
            // rounded back to float after each wave.
            const double factors[] = {1.0, load_f64(rdram, bob_factors[0]), load_f64(rdram, bob_factors[1]),
                                      load_f64(rdram, bob_factors[2])};
            for (const double factor : factors) {
                const float wave = call_f12(rdram, ctx, sinf, static_cast<float>(static_cast<double>(angle) * factor));
                const double y =
                    static_cast<double>(f32(rdram, y_at)) +
                    static_cast<double>(amplitude) * (load_f64(rdram, bob_scale) * static_cast<double>(wave));
                store_f32(rdram, y_at, static_cast<float>(y));
            }
            break;
        }
        default:
            break;
    }
}

// Acts only while the actor's current_id is state_out or state_back. Mode spin_unless does nothing
// when the actor's no-spin flag is set, because that case matches neither branch.
void turn(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, std::uint32_t sub, float u) {
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    if (state != state_out && state != state_back) return;
    const std::uint32_t yaw_at = obj + object::heading;
    const std::uint8_t mode = vexo::load_u8(rdram, sub + sub_turn_mode);
    const bool spin_allowed = (load_u32(rdram, actor + brain::entry_flags) & actor_flag_no_spin) == 0;
    if ((mode == turn_spin_unless && spin_allowed) || mode == turn_spin) {
        // Spin adds sub_turn times spin_factor to the heading on every move step, so the rate
        // depends on the step count.
        const double yaw = static_cast<double>(f32(rdram, yaw_at)) +
                           static_cast<double>(f32(rdram, sub + sub_turn)) * load_f64(rdram, spin_factor);
        store_f32(rdram, yaw_at, static_cast<float>(yaw));
    } else if (mode == turn_fixed) {
        const float home = f32(rdram, actor + brain::creation_heading);
        // This equals home + sub_turn × u up to float rounding. For example, home 1.0, turn 0.5
        // and u 0.5 give a heading of 1.25.
        store_f32(rdram, yaw_at, ((f32(rdram, sub + sub_turn) + home) - home) * u + home);
    }
}

}  // namespace

// Installs the state table and both handlers, then zeroes the type-area fields. A u32 zero is also
// float 0.0.
GAME_FUNCTION(actor_mover_setup) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    vexo::store_u32(rdram, actor + brain::behaviour_table, state_table);
    vexo::store_u32(rdram, actor + brain::frame_routine, step_handler);
    vexo::store_u32(rdram, actor + brain::run_routine, transform_handler);
    for (const std::uint32_t field : {waited, offsets, offsets + 4, offsets + 8, tilt_a, tilt_b, path_progress,
                                      stop_timer, word_198, keep_stepping})
        vexo::store_u32(rdram, actor + field, 0);
    store_f32(rdram, actor + progress, f32(rdram, sub + sub_progress));
    store_f32(rdram, actor + cruise_speed, f32(rdram, cruise_at_setup));
    store_f32(rdram, actor + last_speed, f32(rdram, cruise_at_setup));
    // The starting bob angle is the sub's starting progress times bob_angle_factor.
    store_f32(rdram, actor + bob_angle, f32(rdram, sub + sub_progress) * f32(rdram, bob_angle_factor));
    // Set-up flag bit 0x4 hides the object from the start.
    if (load_u32(rdram, sub + sub_setup_flags) & 0x4) clear_bits(rdram, obj + object::flags, object_flag_shown);
}

GAME_FUNCTION(actor_mover_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags_at = obj + object::flags;
    // When world_obj_query_b returns nonzero, the object is marked switched on. Otherwise
    // keep_stepping == 1 clears switched_on and sets stepping, so the step goes on while the
    // object is switched off.
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) != 0) {
        vexo::store_u32(rdram, flags_at, load_u32(rdram, flags_at) | object_flag_switched_on);
    } else if (load_u32(rdram, actor + keep_stepping) == 1) {
        vexo::store_u32(
            rdram, flags_at,
            (load_u32(rdram, flags_at) & ~(object_flag_switched_on | object_flag_stepping)) | object_flag_stepping);
    } else {
        // This return skips the phase, the move and the clearing of step bits, so those bits stay
        // set until the next active step.
        clear_bits(rdram, flags_at, object_flag_switched_on | object_flag_stepping);
        return;
    }
    // The current behaviour entry's routine, if both are nonzero, runs with (obj, actor) before
    // the phase machine.
    const std::uint32_t entry = load_u32(rdram, actor + brain::current_entry);
    if (entry != 0) {
        const std::uint32_t routine = load_u32(rdram, entry + behaviour::entry_routine);
        if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, actor});
    }
    const std::uint32_t sub = sub_of(rdram, obj);
    // The bob angle advances by bob_rate × dt on every active step, including in the path state.
    store_f32(rdram, actor + bob_angle, f32(rdram, actor + bob_angle) + f32(rdram, sub + sub_bob_rate) * dt(rdram));
    abi::call(rdram, ctx, actor_mover_phase, {obj, actor});
    // In state_path, actor_mover_move is not called, so the computed position is not updated here.
    if (vexo::load_s8(rdram, actor + brain::current_id) != state_path)
        abi::call(rdram, ctx, actor_mover_move, {obj, actor});
    // Clears 0x7B, which covers the step_start, step_held and step_frozen bits. This makes them
    // one-step signals that must be raised again each frame.
    clear_bits(rdram, obj + object::mode_bits, step_bits_consumed);
}

GAME_FUNCTION(actor_mover_phase) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    const std::uint32_t flags = load_u32(rdram, sub + sub_flags);
    const std::uint32_t step_bits = load_u32(rdram, obj + object::mode_bits);
    // Phase values outside 0–4 are left unchanged.
    const std::int8_t at_entry = vexo::load_s8(rdram, actor + phase);
    std::int8_t next = at_entry;
    switch (at_entry) {
        case phase_wait:
            next = wait_phase(rdram, actor, sub, flags, step_bits);
            break;
        case phase_out:
            next = out_phase(rdram, ctx, obj, actor, sub, flags, step_bits);
            break;
        case phase_back:
            next = back_phase(rdram, ctx, actor, sub);
            break;
        case phase_shaking:
            next = shake_phase(rdram, ctx, actor, flags);
            break;
        case phase_oneway:
            one_way_phase(rdram, ctx, obj, actor, sub, flags);
            break;
        default:
            break;
    }
    // phase and animated_id are written only when the phase changes, which is once per transition.
    if (next != at_entry) {
        vexo::store_u8(rdram, actor + phase, static_cast<std::uint8_t>(next));
        vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    }
}

GAME_FUNCTION(actor_mover_move) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);

    // Progress is clamped to [0, progress_bound] and then eased unless sub_no_ease is nonzero. The
    // same u later drives the fixed turn.
    float u = f32(rdram, actor + progress);
    if (u < 0.0f) u = 0.0f;
    if (u > f32(rdram, progress_bound)) u = f32(rdram, progress_bound);
    if (vexo::load_u8(rdram, sub + sub_no_ease) == 0) u = call_f12(rdram, ctx, math_cos_ease, u);

    const math::Vec3 home = math::load_vec3(rdram, actor + brain::creation_position);
    math::Vec3 far{home.x, home.y + f32(rdram, sub + sub_far_height), home.z};
    // When sub_far_offset is nonzero, the far point is also moved horizontally. For example, angle
    // 0 and distance 100 add sin(0) × 100 = 0 to x and cos(0) × 100 = 100 to z.
    const bool horizontal = vexo::load_u16(rdram, sub + sub_far_offset) != 0;
    if (horizontal) {
        const float angle = f32(rdram, sub + sub_far_angle);
        const float distance = f32(rdram, sub + sub_far_distance);
        far.x += call_f12(rdram, ctx, sinf, angle) * distance;
        far.z += call_f12(rdram, ctx, cosf, angle) * distance;
    }
    // Linear interpolation from the set-up point to the far point. The bob and the phase offsets
    // are added afterwards, so they ride on top of the progress motion.
    store_f32(rdram, actor + computed, home.x + (far.x - home.x) * u);
    store_f32(rdram, actor + computed + 4, home.y + (far.y - home.y) * u);
    store_f32(rdram, actor + computed + 8, home.z + (far.z - home.z) * u);

    add_bob(rdram, ctx, actor, sub);
    for (std::uint32_t i = 0; i < 12; i += 4)
        store_f32(rdram, actor + computed + i, f32(rdram, actor + computed + i) + f32(rdram, actor + offsets + i));

    turn(rdram, obj, actor, sub, u);

    // Only in the ground-following case, the ground height at the object's own x and z (returned
    // in FPR 0) plus the computed y, minus the object's y, goes to coll_region_set_height. For
    // example, height 10, computed y 5 and object y 12 give 3.
    if (!horizontal) {
        const std::uint32_t ground = load_u32(rdram, obj + object::floor_ref);
        const float x = f32(rdram, obj + object::position);
        const float z = f32(rdram, obj + object::position + 8);
        abi::call(rdram, ctx, coll_tri_point_query, {ground, math::bits(x), math::bits(z)});
        const float height = vexo::fpr_f32(ctx, 0);
        const float change = (height + f32(rdram, actor + computed + 4)) - f32(rdram, obj + object::position + 4);
        abi::call(rdram, ctx, coll_region_set_height, {ground, math::bits(change)});
    }
}

GAME_FUNCTION(actor_mover_transform) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t model = obj + object::matrix;
    // 64 bytes holds a 4×4 float matrix.
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t local = frame.at(0);
    // The rotation is built as z by tilt_b, then x by tilt_a, then y by the heading. Scaling is
    // applied after the copy into the object's matrix.
    abi::call(rdram, ctx, math_mtx_rot_z, {local, math::bits(f32(rdram, actor + tilt_b))});
    abi::call(rdram, ctx, math_mtx_postrotate_x, {local, math::bits(f32(rdram, actor + tilt_a))});
    abi::call(rdram, ctx, math_mtx_postrotate_y, {local, math::bits(f32(rdram, obj + object::heading))});
    abi::call(rdram, ctx, math_mtx_copy, {model, local});
    abi::call(rdram, ctx, math_mtx_scale_rows,
              {model, load_u32(rdram, obj + object::scale), load_u32(rdram, obj + object::scale + 4),
               load_u32(rdram, obj + object::scale + 8)});
    // This receives the position's address before the translation reads it, so any change it makes
    // to the position appears in the matrix.
    abi::call(rdram, ctx, math_vec_op_a, {obj + object::position, math::bits(position_bound)});
    abi::call(rdram, ctx, math_mtx_translate,
              {model, load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 4),
               load_u32(rdram, obj + object::position + 8)});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {model});
}

// Only argument 1, the actor, is read. Any phase outside 0–4 returns 21100, and the wait phase
// returns 21110 instead while the actor's state is out or back.
GAME_FUNCTION(actor_mover_phase_id) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    std::int32_t id = 21100;
    switch (vexo::load_s8(rdram, actor + phase)) {
        case phase_wait:
            id = (state == state_out || state == state_back) ? 21110 : 21100;
            break;
        case phase_out:
        case phase_back:
            id = 21140;
            break;
        case phase_shaking:
            id = 21120;
            break;
        case phase_oneway:
            id = 21130;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, id);
}

}  // namespace game
