// The hovering type: it tilts with its climb, pulses its scale in one state, drifts about
// its home point at a height that wobbles between floor and ceiling, places its home on a
// circle around its aim target, settles and slows down, and in its attacking state hits
// the watched object when that is its aim target.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "hit_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;

// Type area (actor offsets).
constexpr std::uint32_t tilt = 0x160;          // f32
// The limit passed to obj_clamp_step on each turn. Every state moves it toward its own target
// value.
constexpr std::uint32_t turn_limit = 0x16C;    // f32
// Holds only the scale's x word. Outside the pulse state, all three scale axes move toward it.
constexpr std::uint32_t base_scale = 0x170;    // f32, the scale x at set-up
// Counts down by frame_time_factor. At zero or below, it is redrawn and the three offsets are
// redrawn with it.
constexpr std::uint32_t offset_timer = 0x17C;  // f32
// Actor words with this type's meaning.
constexpr std::uint32_t offsets = brain::words_6c;  // f32 x3
// slow_down leaves the state once entry_time reaches this value.
constexpr std::uint32_t state_timer = brain::word_64;
// Each state moves this toward its own speed.
constexpr std::uint32_t speed_scale = brain::anim_speed_factor;
// The y words of the creation position and the home point. The fly step wobbles about setup_y, and
// orbit_pick rewrites setup_y.
constexpr std::uint32_t setup_y = brain::creation_position + 4;
constexpr std::uint32_t home_y = brain::home_point + 4;

// Installed into the actor's frame-hook slot by actor_type_init_hover.
constexpr std::uint32_t frame_hook = 0x0029CC7C;
// While this word is nonzero, the frame hook copies the creation position into the home point
// every frame.
constexpr std::uint32_t send_home = 0x8012708C;

// Sub-record: the mode byte and, in mode 5, the reach.
constexpr std::uint32_t sub_mode = 0x76;   // u8
constexpr std::uint32_t sub_reach = 0x5C;  // f32
constexpr std::uint8_t mode_circle = 3, mode_pulse = 4, mode_reach = 5;

// The step record obj_vector_delta fills: the length of this step's movement.
constexpr std::uint32_t step_length = 0x18;
constexpr std::uint32_t step_record_size = 0x20;

// Rounds the pair size up to a multiple of 8, so a size of 44 becomes 48. The step record is
// placed after it.
constexpr std::uint32_t block_size = (aim::pair_size + 7) & ~7u;
// Offset of the aim-target half of the sensed block. Each read below goes through block + second.
constexpr std::uint32_t second = aim::pair_target;

// Strike on the watched object.
constexpr std::uint32_t strike_amount = 512;
constexpr std::uint32_t strike_push_bits = 0x41CCCCCC;  // 25.6
constexpr std::uint32_t strike_class = 128;

// State ids passed to start_state and compared with the current and held ids.
constexpr std::uint32_t state_slow = 4, state_retreat = 6, state_circle = 10, state_attack = 16, state_pulse = 27;
// Compared with the target's current entry id. When they match, the fly step uses the chase speed
// and turn.
constexpr std::int8_t target_retreating = 6;
// Compared with the aim code of the sensed target.
constexpr std::int32_t kind_pursued = 2;

// Tuning constants.
constexpr std::uint32_t phase_high = 0x800FBF00, initial_turn = 0x800FBF04;
constexpr std::uint32_t tilt_scale = 0x800FBE20;  // f64
constexpr std::uint32_t tilt_high = 0x800FBE28, tilt_low = 0x800FBE2C;
// The rate words with a _bits suffix are raw float bit patterns, passed straight to approach_bits.
constexpr std::uint32_t tilt_rate_bits = 0x3D8EFA36;  // 4 degrees
constexpr std::uint32_t pulse_frequency = 0x800FBE30;
constexpr std::uint32_t pulse_grow = 0x800FBE38, pulse_depth = 0x800FBE40;  // f64
constexpr std::uint32_t pulse_bias = 0x800FBE48, pulse_width = 0x800FBE4C, pulse_rate = 0x800FBE50;
constexpr std::uint32_t scale_rate = 0x800FBE54;
constexpr std::uint32_t timer_low = 0x800FBE58, timer_high = 0x800FBE5C;
constexpr std::uint32_t offset_low = 0x800FBE60, offset_high = 0x800FBE64;
constexpr std::uint32_t chase_speed = 0x800FBE68, chase_turn = 0x800FBE6C;
constexpr std::uint32_t idle_speed = 0x800FBE70, idle_turn = 0x800FBE74;
constexpr std::uint32_t speed_frequency = 0x800FBE78, wave_bias = 0x800FBE7C;
constexpr std::uint32_t speed_depth = 0x800FBE80, speed_base = 0x800FBE90;  // f64
constexpr std::uint32_t turn_frequency = 0x800FBE88;
constexpr std::uint32_t turn_depth = 0x800FBE98, turn_base = 0x800FBEA0;  // f64
constexpr std::uint32_t fly_rate = 0x800FBEA8;
constexpr std::uint32_t wobble_frequency = 0x800FBEB0;  // f64
constexpr std::uint32_t wobble_height = 0x800FBEB8;
constexpr std::uint32_t height_rate_bits = 0x40A3D70A;  // 5.12
constexpr std::uint32_t fly_climb_high = 0x800FBEBC, fly_climb_low = 0x800FBEC0;
constexpr std::uint32_t decide_after = 0x800FBEC4, retreat_distance = 0x800FBEC8;
constexpr std::uint32_t retreat_left = 0x800FBECC, retreat_right = 0x800FBED0;
constexpr std::uint32_t radius_low = 0x800FBED4, radius_high = 0x800FBED8, radius_add = 0x800FBEE0;
constexpr std::uint32_t angle_low = 0x800FBEDC, angle_high = 0x800FBEE4, angle_add = 0x800FBEE8;
constexpr std::uint32_t height_low = 0x800FBEEC, height_high = 0x800FBEF0;
constexpr std::uint32_t height_mix = 0x800FBEF8;  // f64
constexpr std::uint32_t settle_rate = 0x800FBF08, settle_turn = 0x800FBF0C, settle_speed = 0x800FBF10;
constexpr std::uint32_t settle_climb_high = 0x800FBF14, settle_climb_low = 0x800FBF18;
constexpr std::uint32_t settle_after = 0x800FBF1C, settle_near = 0x800FBF20, settle_latest = 0x800FBF24;
constexpr std::uint32_t slow_a_speed = 0x800FBF2C, slow_b_speed = 0x800FBF38;
constexpr std::uint32_t slow_rate_bits = 0x3E4CCCCD;   // 0.2
constexpr std::uint32_t brake_rate_bits = 0x3F83126E;  // 1.024
constexpr std::uint32_t drift_speed = 0x800FBF3C, drift_turn = 0x800FBF40;
constexpr std::uint32_t drift_turn_rate_bits = 0x3F000000;  // 0.5
constexpr std::uint32_t drift_climb_high = 0x800FBF44, drift_climb_low = 0x800FBF48;
constexpr std::uint32_t tail_climb_high = 0x800FBF4C, tail_climb_low = 0x800FBF50;

// Set on the object by actor_hover_slow_b before it moves to retreat.
constexpr std::uint32_t object_flag_settled = 0x20000;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// The time in the current state. Init seeds it with a random phase, which shifts this object's
// cosine waves.
float state_time(const std::uint8_t* rdram, std::uint32_t actor) { return f32(rdram, actor + brain::entry_time); }

// Bounds go in f12 and f14, and the random value comes back in f0.
float draw(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

using approach_calls::approach_bits;

// Moves the float at `at` toward `target`.
void approach_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, float target, std::uint32_t rate_bits) {
    // Reads the float, gets the approached value from approach_bits, and stores it back in place.
    vexo::store_f32(rdram, at, approach_bits(rdram, ctx, f32(rdram, at), target, rate_bits));
}

// Senses both targets into `block` and this step's movement into `step`.
void sense(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block,
           std::uint32_t step) {
    // Senses both targets with both flags set, then has obj_vector_delta fill the step record.
    actor_step::sense(rdram, ctx, obj, actor, block, 1, 1);
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, step});
}

// The climb toward the aim target, at twice the step's length, kept within [low, high].
void limit_climb(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t block, std::uint32_t step,
                 std::uint32_t high, std::uint32_t low) {
    // math_limit takes the current y velocity in f12, the target's y delta in f14, and twice the
    // step length in a2. Its result is stored, clamped to [low, high], and stored again.
    const std::uint32_t vy_at = obj + object::velocity + 4;
    vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
    vexo::set_fpr_f32(ctx, 14, f32(rdram, block + second + aim::delta + 4));
    abi::call(rdram, ctx, math_limit, {0, 0, math::bits(2.0f * f32(rdram, step + step_length))});
    float vy = vexo::fpr_f32(ctx, 0);
    vexo::store_f32(rdram, vy_at, vy);
    if (vy > f32(rdram, high))
        vy = f32(rdram, high);
    else if (vy < f32(rdram, low))
        vy = f32(rdram, low);
    vexo::store_f32(rdram, vy_at, vy);
}

// Turns toward the aim target's turn value, limited by the actor's turn_limit.
void turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block) {
    abi::call(rdram, ctx, obj_clamp_step,
              {obj, actor, load_u32(rdram, actor + turn_limit), load_u32(rdram, block + second + aim::turn)});
}

// Sense, climb within the bounds and turn, on a block and step record of its own.
void sense_climb_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t high,
                      std::uint32_t low) {
    // Keeps its own block and step record, for callers that need neither after the climb and turn.
    abi::StackFrame frame(ctx, block_size + step_record_size);
    const std::uint32_t block = frame.at(0), step = frame.at(block_size);
    sense(rdram, ctx, obj, actor, block, step);
    limit_climb(rdram, ctx, obj, block, step, high, low);
    turn(rdram, ctx, obj, actor, block);
}

// Calls a game function with object and a1, and returns its f0 result.
float float_result(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj, std::uint32_t a1) {
    abi::call(rdram, ctx, function, {obj, a1});
    return vexo::fpr_f32(ctx, 0);
}

// Reads object and actor from the caller's a0 and a1, so it must be called from a handler that
// still has them.
void slow_down(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t speed, bool settles) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Speed eases at 0.2 and y velocity brakes toward 0 at 1.024, on every call.
    approach_at(rdram, ctx, actor + speed_scale, f32(rdram, speed), slow_rate_bits);
    approach_at(rdram, ctx, obj + object::velocity + 4, 0.0f, brake_rate_bits);
    // The state stays put until entry_time reaches state_timer. With a timer of 60, it leaves at
    // time 60.
    if (f32(rdram, actor + state_timer) > state_time(rdram, actor)) return;
    if (settles)
        vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | object_flag_settled);
    start_state(rdram, ctx, obj, actor, state_retreat);
}

}  // namespace

// Sets the hook, a random phase, a zero tilt, the first turn limit, a zero offset timer (so
// offsets are drawn on the first frame), and the base scale from scale x.
GAME_FUNCTION(actor_type_init_hover) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::frame_hook, frame_hook);
    vexo::store_f32(rdram, actor + brain::entry_time, draw(rdram, ctx, 0.0f, f32(rdram, phase_high)));
    vexo::store_f32(rdram, actor + tilt, 0.0f);
    vexo::store_u32(rdram, actor + turn_limit, load_u32(rdram, initial_turn));
    vexo::store_f32(rdram, actor + offset_timer, 0.0f);
    vexo::store_u32(rdram, actor + base_scale, load_u32(rdram, obj + object::scale));
}

// Sends the actor home when asked; in the attacking state, hits the watched object when it
// is the aim target and turns away.
GAME_FUNCTION(actor_hover_frame_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // All three home words take the creation position while the shared send_home word is nonzero.
    if (load_u32(rdram, send_home) != 0)
        for (std::uint32_t k = 0; k < 3; ++k)
            vexo::store_u32(rdram, actor + brain::home_point + 4 * k,
                            load_u32(rdram, actor + brain::creation_position + 4 * k));
    const std::uint32_t watched = load_u32(rdram, hit::chosen);
    // The strike needs a watched object, the attacking state, and the aim target being that same
    // object.
    if (watched == 0 || vexo::load_s8(rdram, actor + brain::current_id) != static_cast<std::int8_t>(state_attack) ||
        load_u32(rdram, actor + aim::aim_target) != watched)
        return;
    hit_calls::deliver(rdram, ctx, watched, watched + object::brain, obj, strike_amount, strike_push_bits,
                       strike_class);
    // One strike, then the retreat state.
    start_state(rdram, ctx, obj, actor, state_retreat);
}

GAME_FUNCTION(actor_hover_tilt_scale) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Tilt target is minus y velocity times tilt_scale, clamped to [tilt_low, tilt_high], then
    // approached at 4 degrees per call.
    float t =
        static_cast<float>(-static_cast<double>(f32(rdram, obj + object::velocity + 4)) * load_f64(rdram, tilt_scale));
    if (t > f32(rdram, tilt_high))
        t = f32(rdram, tilt_high);
    else if (t < f32(rdram, tilt_low))
        t = f32(rdram, tilt_low);
    approach_at(rdram, ctx, actor + tilt, t, tilt_rate_bits);

    // With zero hit points the scale is left as it is.
    if (load_u32(rdram, actor + brain::hit_points) != 0) {
        const std::uint32_t scale = obj + object::scale;
        const float base = f32(rdram, actor + base_scale);
        if (vexo::load_s8(rdram, actor + brain::current_id) == static_cast<std::int8_t>(state_pulse)) {
            // The pulse swings between the base scale and the grown one.
            const float w = math::call_cosf(rdram, ctx, state_time(rdram, actor) * f32(rdram, pulse_frequency));
            const double grow = load_f64(rdram, pulse_grow);
            const double grown = static_cast<float>(base * grow);
            const auto s = static_cast<float>(base + static_cast<double>(w + f32(rdram, pulse_bias)) *
                                                         load_f64(rdram, pulse_depth) * (grown - base));
            const auto rate = load_u32(rdram, pulse_rate);
            approach_at(rdram, ctx, scale, 2.0f * (f32(rdram, pulse_width) * s), rate);
            const auto height = static_cast<float>(2.0 * s * grow);
            approach_at(rdram, ctx, scale + 4, height, rate);
            approach_at(rdram, ctx, scale + 8, height, rate);
        } else {
            // Outside the pulse state, each axis eases back to base at scale_rate.
            for (std::uint32_t k = 0; k < 3; ++k)
                approach_at(rdram, ctx, scale + 4 * k, base, load_u32(rdram, scale_rate));
        }
    }

    // When the timer runs out, a new timer and three new offsets are drawn from their ranges.
    const float left = f32(rdram, actor + offset_timer) - f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, actor + offset_timer, left);
    if (left > 0.0f) return;
    vexo::store_f32(rdram, actor + offset_timer, draw(rdram, ctx, f32(rdram, timer_low), f32(rdram, timer_high)));
    for (std::uint32_t k = 0; k < 3; ++k)
        vexo::store_f32(rdram, actor + offsets + 4 * k,
                        draw(rdram, ctx, f32(rdram, offset_low), f32(rdram, offset_high)));
}

GAME_FUNCTION(actor_hover_fly_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size + step_record_size);
    const std::uint32_t block = frame.at(0), step = frame.at(block_size);
    sense(rdram, ctx, obj, actor, block, step);

    // Speed and turn: fixed while chasing a retreating target or with none, else waving. A
    // pursued record without its object counts as not retreating.
    const std::int32_t kind = vexo::load_s32(rdram, block + second + aim::code);
    const std::uint32_t target = load_u32(rdram, block + second + aim::object);
    const float t = state_time(rdram, actor);
    float speed = 0.0f, turn_to = 0.0f;
    if (kind == kind_pursued && target != 0 &&
        vexo::load_s8(rdram, target + object::current_entry_id) == target_retreating) {
        speed = f32(rdram, chase_speed);
        turn_to = f32(rdram, chase_turn);
    } else if (kind != 0) {
        const float bias = f32(rdram, wave_bias);
        // Both waves are depth * (cos + bias) + base. The turn wave uses twice the time of the
        // speed wave.
        speed = static_cast<float>(
            load_f64(rdram, speed_depth) *
                static_cast<double>(math::call_cosf(rdram, ctx, t * f32(rdram, speed_frequency)) + bias) +
            load_f64(rdram, speed_base));
        turn_to = static_cast<float>(
            load_f64(rdram, turn_depth) *
                static_cast<double>(math::call_cosf(rdram, ctx, 2.0f * t * f32(rdram, turn_frequency)) + bias) +
            load_f64(rdram, turn_base));
    } else {
        speed = f32(rdram, idle_speed);
        turn_to = f32(rdram, idle_turn);
    }
    approach_at(rdram, ctx, actor + turn_limit, turn_to, load_u32(rdram, fly_rate));
    approach_at(rdram, ctx, actor + speed_scale, speed, load_u32(rdram, fly_rate));

    // Home height: a wobble about the set-up height, shifted back inside floor and ceiling.
    const float low = float_result(rdram, ctx, obj_kind1_word_40, obj, 0);
    const float high = float_result(rdram, ctx, obj_floor_rec136_f20, obj, 0);
    const float k = f32(rdram, wobble_height);
    float h = f32(rdram, actor + setup_y) +
              k * math::call_cosf(rdram, ctx, static_cast<float>(load_f64(rdram, wobble_frequency) * t));
    // A value outside is first shifted back by one k, then clamped. With low 100, high 200, k 10
    // and h 95, it becomes 105.
    if (low > h) h += k;
    if (high < h) h -= k;
    if (h < low)
        h = low;
    else if (h > high)
        h = high;
    // Home y eases toward h at 5.12 per call.
    approach_at(rdram, ctx, actor + home_y, h, height_rate_bits);

    limit_climb(rdram, ctx, obj, block, step, fly_climb_high, fly_climb_low);
    turn(rdram, ctx, obj, actor, block);

    // Decisions wait until t passes decide_after, and only when kind is 0.
    if (!(f32(rdram, decide_after) < t)) return;
    if (kind != 0) return;
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    const float distance = f32(rdram, block + second + aim::delta_length);
    // In reach mode the only exit is attack, when closer than the type's reach.
    if (vexo::load_u8(rdram, sub + sub_mode) == mode_reach) {
        if (distance < f32(rdram, sub + sub_reach)) start_state(rdram, ctx, obj, actor, state_attack);
        return;
    }
    // Otherwise retreat when near, and when the turn to the target is within retreat_left on the
    // negative side or retreat_right on the positive side.
    if (!(distance < f32(rdram, retreat_distance))) return;
    const float a = f32(rdram, block + second + aim::turn);
    if ((a < 0.0f && -a < f32(rdram, retreat_left)) || (a >= 0.0f && a < f32(rdram, retreat_right)))
        start_state(rdram, ctx, obj, actor, state_retreat);
}

// A new home point on a circle about the aim target; then the mode's circling state.
GAME_FUNCTION(actor_hover_orbit_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    const std::uint32_t target = load_u32(rdram, actor + aim::aim_target);
    // The home is moved only with an aim target and outside reach mode. The mode switch below runs
    // either way.
    if (target != 0 && vexo::load_u8(rdram, sub + sub_mode) != mode_reach) {
        // r is a random radius plus radius_add. theta is the target's heading plus angle_add plus
        // a random angle.
        const float r = draw(rdram, ctx, f32(rdram, radius_low), f32(rdram, radius_high)) + f32(rdram, radius_add);
        const float theta = f32(rdram, target + object::heading) + f32(rdram, angle_add) +
                            draw(rdram, ctx, f32(rdram, angle_low), f32(rdram, angle_high));
        const Vec3 p = math::load_vec3(rdram, target + object::position);
        vexo::store_f32(rdram, actor + brain::home_point, p.x + r * math::call_sinf(rdram, ctx, theta));
        const float lift = draw(rdram, ctx, f32(rdram, height_low), f32(rdram, height_high));
        // setup_y becomes height_mix times (target y plus the current home y), plus a random lift.
        // The fly step's wobble is centred on this new value.
        vexo::store_f32(
            rdram, actor + setup_y,
            static_cast<float>(load_f64(rdram, height_mix) * static_cast<double>(p.y + f32(rdram, actor + home_y)) +
                               static_cast<double>(lift)));
        vexo::store_f32(rdram, actor + brain::home_point + 8, p.z + r * math::call_cosf(rdram, ctx, theta));
    }
    // The pulse or circle state starts only when held_id is not already that state, so picking
    // again does not restart it.
    const std::uint8_t mode = vexo::load_u8(rdram, sub + sub_mode);
    const std::int8_t previous = vexo::load_s8(rdram, actor + brain::held_id);
    if (mode == mode_pulse && previous != static_cast<std::int8_t>(state_pulse))
        start_state(rdram, ctx, obj, actor, state_pulse);
    else if (mode == mode_circle && previous != static_cast<std::int8_t>(state_circle))
        start_state(rdram, ctx, obj, actor, state_circle);
}

// Eases turn and speed to fixed settle values at one rate, then senses, limits the climb and
// turns.
GAME_FUNCTION(actor_hover_settle_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t rate = load_u32(rdram, settle_rate);
    approach_at(rdram, ctx, actor + turn_limit, f32(rdram, settle_turn), rate);
    approach_at(rdram, ctx, actor + speed_scale, f32(rdram, settle_speed), rate);
    abi::StackFrame frame(ctx, block_size + step_record_size);
    const std::uint32_t block = frame.at(0), step = frame.at(block_size);
    sense(rdram, ctx, obj, actor, block, step);
    limit_climb(rdram, ctx, obj, block, step, settle_climb_high, settle_climb_low);
    turn(rdram, ctx, obj, actor, block);
    const float t = state_time(rdram, actor);
    // After settle_after, it slows when the flat distance is below settle_near or t passes
    // settle_latest.
    if (!(t > f32(rdram, settle_after))) return;
    if (f32(rdram, block + second + aim::flat_length) < f32(rdram, settle_near) || t > f32(rdram, settle_latest))
        start_state(rdram, ctx, obj, actor, state_slow);
}

// Both slow handlers retreat when their timer is reached. Only slow_b sets the settled flag first.
GAME_FUNCTION(actor_hover_slow_a) { slow_down(rdram, ctx, slow_a_speed, false); }

GAME_FUNCTION(actor_hover_slow_b) { slow_down(rdram, ctx, slow_b_speed, true); }

GAME_FUNCTION(actor_hover_drift_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The x and z offsets are zeroed, and the y offset is kept.
    vexo::store_f32(rdram, actor + offsets, 0.0f);
    vexo::store_f32(rdram, actor + offsets + 8, 0.0f);
    approach_at(rdram, ctx, actor + speed_scale, f32(rdram, drift_speed), slow_rate_bits);
    approach_at(rdram, ctx, actor + turn_limit, f32(rdram, drift_turn), drift_turn_rate_bits);
    sense_climb_turn(rdram, ctx, obj, actor, drift_climb_high, drift_climb_low);
}

// a2 target block, a3 step record: the climb limit and the turn alone.
GAME_FUNCTION(actor_hover_vertical_tail) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    limit_climb(rdram, ctx, obj, block, vexo::arg_u32(ctx, 3), tail_climb_high, tail_climb_low);
    turn(rdram, ctx, obj, actor, block);
}

}  // namespace game
