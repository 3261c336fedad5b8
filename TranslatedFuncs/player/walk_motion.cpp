// Walking and momentum motion: the movement inputs become speeds (with dashes) or a
// velocity with friction, whose displacement for this step is added to the pending
// position.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "motion_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using player_motion::frame_factor;
using vexo::load_f32;
using vexo::load_f64;
using vexo::store_f32;

// Motion parameter block.
constexpr std::uint32_t forward_acceleration = 0x00;
// Offsets into the motion block P that player_walk_motion reads.
constexpr std::uint32_t forward_cap = 0x04;
constexpr std::uint32_t forward_decay = 0x08;
constexpr std::uint32_t side_acceleration = 0x0C;
constexpr std::uint32_t side_cap = 0x10;
constexpr std::uint32_t side_decay = 0x14;
constexpr std::uint32_t dash_speed = 0x18;
constexpr std::uint32_t dash_decay = 0x1C;
// A 16-bit sound id, sign-extended before it is passed to the sound request.
constexpr std::uint32_t dash_sound = 0x22;  // s16
// The momentum block reads the first three floats.
constexpr std::uint32_t push_acceleration = 0x00;
// friction is doubled while the planar speed is above this value.
constexpr std::uint32_t friction_doubles_above = 0x04;
constexpr std::uint32_t friction = 0x08;

// Multiplier of the forward decay used while the forward speed is above its cap.
constexpr std::uint32_t forward_brake = 0x800FDC98;  // f64
constexpr std::uint32_t forward_angle = 0x800FDCA0;
constexpr std::uint32_t side_brake = 0x800FDCA8;  // f64
constexpr std::uint32_t side_angle = 0x800FDCB0;
constexpr std::uint32_t backward_dash = 0x800FDCB8;  // f64
constexpr std::uint32_t forward_dash_angle = 0x800FDCC0;
constexpr std::uint32_t right_dash = 0x800FDCC8;       // f64
constexpr std::uint32_t left_dash = 0x800FDCD0;        // f64
constexpr std::uint32_t side_dash_decay = 0x800FDCD8;  // f64
constexpr std::uint32_t side_dash_angle = 0x800FDCE0;
// Added to whatever cooldown remains whenever a dash starts.
constexpr std::uint32_t dash_cooldown = 0x800FDCE8;    // f64
constexpr std::uint32_t side_push_scale = 0x800FDCF0;  // f64
constexpr std::uint32_t push_forward_angle = 0x800FDCF8;
constexpr std::uint32_t push_side_angle = 0x800FDCFC;
constexpr std::uint32_t friction_floor = 0x800FDD00;  // f64
constexpr std::uint32_t friction_stop = 0x800FDD08;

// Dash buttons: the second button word forward and back, the fourth right and left.
constexpr std::uint32_t button_forward_dash = 0x100;
constexpr std::uint32_t button_backward_dash = 0x10;
constexpr std::uint32_t button_right_dash = 0x1;
constexpr std::uint32_t button_left_dash = 0x2;

// While zoom_state equals this value, the forward speed decays as if no input were held.
constexpr std::int32_t zoom_adjusted = 2;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
// Multiplies in double and narrows the product to float.
float scaled(double constant, float value) { return static_cast<float>(constant * static_cast<double>(value)); }

// One speed axis: its current value, the input deflection, and its acceleration, cap, decay and
// brake multiplier.
struct Speed {
    float value;
    float input;
    float acceleration;
    float cap;
    float decay;
    double brake;
};

// Above its cap a speed brakes, even with the input held; without input (or when held)
// it decays; otherwise it follows the input up to the cap scaled by the deflection.
float next_speed(std::uint8_t* rdram, MipsContext* ctx, const Speed& s, bool held) {
    if (std::fabs(s.value) > s.cap) return player_motion::toward_zero(rdram, ctx, s.value, scaled(s.brake, s.decay));
    if (s.input == 0.0f || held) return player_motion::toward_zero(rdram, ctx, s.value, s.decay);
    // acceleration × input is passed as the step and |input| × cap as the bound. For example, cap
    // 4 and input -0.5 give a bound of 2.
    return player_motion::limited(rdram, ctx, s.value, s.acceleration * s.input, std::fabs(s.input) * s.cap);
}

// Adds the displacement, scaled by step_distance, to pending_pos; the stored speeds and velocity
// are not changed.
void add_pending(std::uint8_t* rdram, std::uint32_t record, math::Vec3 d) {
    const float factor = f32(rdram, record + bigrec::step_distance);
    const std::uint32_t at = record + bigrec::pending_pos;
    math::Vec3 p = math::load_vec3(rdram, at);
    p.x = p.x + d.x * factor;
    p.y = p.y + d.y * factor;
    p.z = p.z + d.z * factor;
    math::store_vec3(rdram, at, p);
}

}  // namespace

// a0 player record R, a1 the record whose heading orients the motion, a2 motion block P.
GAME_FUNCTION(player_walk_motion) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    // Either early return leaves the speeds, dashes and cooldown untouched for this step.
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0) return;
    if (vexo::load_u32(rdram, record + bigrec::walk_lock) != 0) return;

    bool dashes_allowed = true;
    const float cooldown = f32(rdram, record + bigrec::dash_cooldown);
    // The cooldown counts down by the frame factor, and no dash can start while it is positive. It
    // may fall below zero; a new dash adds to that remainder.
    if (cooldown > 0.0f) {
        store_f32(rdram, record + bigrec::dash_cooldown, cooldown - frame_factor(rdram));
        dashes_allowed = false;
    }
    bool dash_started = false;
    const float heading = f32(rdram, mover + bigrec::heading);

    const float forward =
        next_speed(rdram, ctx,
                   {f32(rdram, record + bigrec::forward_speed), f32(rdram, record + bigrec::forward_input),
                    f32(rdram, block + forward_acceleration), f32(rdram, block + forward_cap),
                    f32(rdram, block + forward_decay), load_f64(rdram, forward_brake)},
                   vexo::load_s32(rdram, record + bigrec::zoom_state) == zoom_adjusted);
    store_f32(rdram, record + bigrec::forward_speed, forward);
    const float a0 = heading + f32(rdram, forward_angle);
    // The forward speed acts along heading + forward_angle; d.y stays 0 throughout.
    math::Vec3 d{math::call_sinf(rdram, ctx, a0) * forward, 0.0f, math::call_cosf(rdram, ctx, a0) * forward};

    const float side = next_speed(rdram, ctx,
                                  {f32(rdram, record + bigrec::side_speed), f32(rdram, record + bigrec::strafe_input),
                                   f32(rdram, block + side_acceleration), f32(rdram, block + side_cap),
                                   f32(rdram, block + side_decay), load_f64(rdram, side_brake)},
                                  false);
    store_f32(rdram, record + bigrec::side_speed, side);
    const float b0 = heading - f32(rdram, side_angle);
    d.x = d.x + math::call_sinf(rdram, ctx, b0) * side;
    d.z = d.z + math::call_cosf(rdram, ctx, b0) * side;

    {
        // The vector goes through the stack so that math_vec_limit_len can change it in place. The
        // bound is the cap of the faster axis: forward 3 with cap 4 and side 1 with cap 2, for
        // example, give 4.
        abi::StackFrame frame(ctx, math::vec3_bytes);
        math::store_vec3(rdram, frame.at(0), d);
        const float length =
            std::fabs(side) > std::fabs(forward) ? f32(rdram, block + side_cap) : f32(rdram, block + forward_cap);
        abi::call(rdram, ctx, math_vec_limit_len, {frame.at(0), math::bits(length)});
        d = math::load_vec3(rdram, frame.at(0));
    }

    // Dashes are added after the length limit, so they can push the step beyond either cap.
    // Forward wins over backward, and right wins over left.
    const float dash = f32(rdram, block + dash_speed);
    const std::uint32_t pressed = vexo::load_u32(rdram, record + bigrec::buttons_new);
    float forward_dash;
    if (dashes_allowed && (pressed & button_forward_dash) != 0) {
        forward_dash = dash;
        dash_started = true;
    } else if (dashes_allowed && (pressed & button_backward_dash) != 0) {
        forward_dash = scaled(load_f64(rdram, backward_dash), -dash);
        dash_started = true;
    } else {
        // With no new dash, the forward dash decays by dash_decay; the side dash below decays by
        // dash_decay scaled by side_dash_decay.
        forward_dash = player_motion::toward_zero(rdram, ctx, f32(rdram, record + bigrec::dash_forward),
                                                  f32(rdram, block + dash_decay));
    }
    store_f32(rdram, record + bigrec::dash_forward, forward_dash);
    const float c0 = heading + f32(rdram, forward_dash_angle);
    d.x = d.x + math::call_sinf(rdram, ctx, c0) * forward_dash;
    d.z = d.z + math::call_cosf(rdram, ctx, c0) * forward_dash;

    const std::uint32_t side_buttons = vexo::load_u32(rdram, record + bigrec::buttons_fourth);
    float side_dash;
    if (dashes_allowed && (side_buttons & button_right_dash) != 0) {
        side_dash = scaled(load_f64(rdram, right_dash), dash);
        dash_started = true;
    } else if (dashes_allowed && (side_buttons & button_left_dash) != 0) {
        side_dash = scaled(load_f64(rdram, left_dash), -dash);
        dash_started = true;
    } else {
        side_dash =
            player_motion::toward_zero(rdram, ctx, f32(rdram, record + bigrec::dash_side),
                                       scaled(load_f64(rdram, side_dash_decay), f32(rdram, block + dash_decay)));
    }
    store_f32(rdram, record + bigrec::dash_side, side_dash);
    const float e0 = heading - f32(rdram, side_dash_angle);
    d.x = d.x + math::call_sinf(rdram, ctx, e0) * side_dash;
    d.z = d.z + math::call_cosf(rdram, ctx, e0) * side_dash;

    // Walking, strafing and both dashes all feed the one displacement added here.
    add_pending(rdram, record, d);

    // The cooldown and the sound come once per step, even when a forward and a side dash start
    // together.
    if (!dash_started) return;
    store_f32(rdram, record + bigrec::dash_cooldown,
              static_cast<float>(static_cast<double>(f32(rdram, record + bigrec::dash_cooldown)) +
                                 load_f64(rdram, dash_cooldown)));
    const auto sound = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, block + dash_sound)));
    // The position words are passed as raw bits, followed by a float 0 and an all-ones word.
    abi::call(rdram, ctx, snd_req_server_a,
              {sound, vexo::load_u32(rdram, mover + bigrec::pos), vexo::load_u32(rdram, mover + bigrec::pos + 4),
               vexo::load_u32(rdram, mover + bigrec::pos + 8), math::bits(0.0f), 0xFFFFFFFFu});
}

// a0 player record R, a1 the record whose heading orients the push, a2 momentum block P.
GAME_FUNCTION(player_momentum_motion) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    math::Vec3 v = math::load_vec3(rdram, record + bigrec::world_velocity);
    const float ff = frame_factor(rdram);
    const float acceleration = f32(rdram, block + push_acceleration);

    const float forward_input = f32(rdram, record + bigrec::forward_input);
    const float side_input = f32(rdram, record + bigrec::strafe_input);
    // A zero input gives zero push on its axis. The side push is further scaled by
    // side_push_scale.
    float a = forward_input == 0.0f ? 0.0f : forward_input * acceleration * ff;
    float b = side_input == 0.0f ? 0.0f
                                 : static_cast<float>(static_cast<double>(side_input * acceleration) *
                                                      (load_f64(rdram, side_push_scale) * static_cast<double>(ff)));
    const float cap_squared = acceleration * acceleration;
    const float push_squared = a * a + b * b;
    // Rescaling applies only when the push is longer than acceleration; below that, a and b are
    // used as they are.
    if (push_squared > cap_squared) {
        const float k = cap_squared / math::call_sqrtf(rdram, ctx, push_squared);
        a = a * k;
        b = b * k;
    }

    const float heading = f32(rdram, mover + bigrec::heading);
    const float forward_angle = heading + f32(rdram, push_forward_angle);
    const float side_angle = heading - f32(rdram, push_side_angle);
    const float sin_f = math::call_sinf(rdram, ctx, forward_angle);
    const float sin_s = math::call_sinf(rdram, ctx, side_angle);
    v.x = v.x + (sin_f * a + sin_s * b);
    const float cos_f = math::call_cosf(rdram, ctx, forward_angle);
    const float cos_s = math::call_cosf(rdram, ctx, side_angle);
    v.z = v.z + (cos_f * a + cos_s * b);
    // Vertical velocity is cleared every step, so this motion stays in the horizontal plane.
    v.y = 0.0f;

    const float speed = math::call_sqrtf(rdram, ctx, v.x * v.x + v.z * v.z);
    // Drag uses the planar speed before this step's friction.
    const float drag = speed > f32(rdram, block + friction_doubles_above) ? 2.0f * f32(rdram, block + friction)
                                                                          : f32(rdram, block + friction);
    const float left = speed - drag * ff;
    // A standing record has no direction to slow along: it takes the stopping factor.
    const float k = static_cast<double>(left) >= load_f64(rdram, friction_floor) && speed != 0.0f
                        ? left / speed
                        : f32(rdram, friction_stop);
    v.x = v.x * k;
    v.z = v.z * k;
    // The stored velocity carries over to the next step, and it is also added as this step's
    // displacement.
    math::store_vec3(rdram, record + bigrec::world_velocity, v);
    add_pending(rdram, record, v);
}

}  // namespace game
