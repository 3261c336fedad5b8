// Free motion: the walking speeds and dashes of the player turned by the full orientation
// of the player object, so that a pitched player moves up or down with them, plus the
// upward stroke, the held upward push and the extra sinking while the player moves down.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "motion_calls.hpp"
#include "player_states.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using player_motion::frame_factor;
using player_motion::limited;
using player_motion::toward_zero;
using vexo::load_f32;
using vexo::load_f64;
using vexo::store_f32;

// Free-motion parameter block (36 bytes).
constexpr std::uint32_t acceleration = 0x00;
// The cap serves three purposes: above it a speed only brakes, it sets the input-driven bound, and
// it scales the sinking divisor.
constexpr std::uint32_t speed_cap = 0x04;
constexpr std::uint32_t decay = 0x08;
constexpr std::uint32_t dash_speed = 0x0C;
constexpr std::uint32_t dash_decay = 0x10;
constexpr std::uint32_t push_acceleration = 0x14;
constexpr std::uint32_t push_limit = 0x18;
constexpr std::uint32_t stroke = 0x1C;
// Read as s16 and sign-extended before it is passed as the start sound.
constexpr std::uint32_t start_sound = 0x22;  // s16

// Multiplies the block's decay when the forward speed is above the cap, so braking with input can
// be harder or softer than plain decay.
constexpr std::uint32_t forward_brake = 0x800FDD10;     // f64
constexpr std::uint32_t side_brake = 0x800FDD18;        // f64
// Scales the side speed's input bound; the forward speed uses 1.0 instead.
constexpr std::uint32_t side_cap_scale = 0x800FDD20;    // f64
// The backward, right and left dashes are the block's dash speed times these factors, with the
// backward and left ones negated.
constexpr std::uint32_t backward_dash = 0x800FDD28;     // f64
constexpr std::uint32_t right_dash = 0x800FDD30;        // f64
constexpr std::uint32_t left_dash = 0x800FDD38;         // f64
// Scales the block's dash decay for the side dash only.
constexpr std::uint32_t side_dash_decay = 0x800FDD40;   // f64
// The only f32 among these constants; the others are read as f64.
constexpr std::uint32_t sink_speed_scale = 0x800FDD48;  // f32
// Added to the cooldown whenever a dash or stroke starts.
constexpr std::uint32_t dash_cooldown = 0x800FDD50;     // f64

// The float of the per-state data record that scales the sinking.
constexpr std::uint32_t state_sink_factor = 0x08;

// Bit 0x10 is shared. A new press of it triggers the backward dash, unless the forward dash bit is
// also new, and it always triggers the stroke. Held, it drives the push, which is read from a
// different button word.
constexpr std::uint32_t button_forward_dash = 0x100;
constexpr std::uint32_t button_backward_dash = 0x10;
constexpr std::uint32_t button_stroke = 0x10;
constexpr std::uint32_t button_push = 0x10;
constexpr std::uint32_t button_right_dash = 0x1;
constexpr std::uint32_t button_left_dash = 0x2;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
// The product is taken in double and then narrowed to float.
float scaled(double constant, float value) { return static_cast<float>(constant * static_cast<double>(value)); }

// Above the cap a speed brakes even with input; without input it decays; otherwise it
// follows the input up to the cap scaled by the deflection.
float next_speed(std::uint8_t* rdram, MipsContext* ctx, float speed, float input, std::uint32_t block, double brake,
                 double cap_scale) {
    const float cap = f32(rdram, block + speed_cap);
    // Example: speed -5 with cap 4 exceeds the cap, so it moves toward zero by brake * decay
    // whatever the input is.
    if (std::fabs(speed) > cap) return toward_zero(rdram, ctx, speed, scaled(brake, f32(rdram, block + decay)));
    if (input == 0.0f) return toward_zero(rdram, ctx, speed, f32(rdram, block + decay));
    // Example: input 0.5, cap 4 and cap_scale 1.0 bound the speed at 2 while acceleration * 0.5 is
    // applied.
    return limited(rdram, ctx, speed, f32(rdram, block + acceleration) * input,
                   scaled(cap_scale, std::fabs(input) * cap));
}

// The float +0x08 of the current state's data record; absent when the table names none.
bool state_sink(const std::uint8_t* rdram, std::uint32_t record, float& factor) {
    const auto state = vexo::load_u32(rdram, record + bigrec::player_state);
    // The state word indexes the player state table. A zero data pointer means the state gives no
    // sinking factor.
    const std::uint32_t data = vexo::load_u32(rdram, player_states::entry(state) + player_states::state_data);
    if (data == 0) return false;
    factor = f32(rdram, data + state_sink_factor);
    return true;
}

// Frame layout: the orientation, its matrix, the local vectors and their turned copies.
namespace frame {
constexpr std::uint32_t quat = 0;
// The matrix takes 64 bytes, a 4-by-4 float matrix, and the four vectors follow it. size is the
// whole stack frame reserved below.
constexpr std::uint32_t matrix = quat + math::quat_bytes;
constexpr std::uint32_t forward = matrix + 64;
constexpr std::uint32_t side = forward + math::vec3_bytes;
constexpr std::uint32_t forward_turned = side + math::vec3_bytes;
constexpr std::uint32_t side_turned = forward_turned + math::vec3_bytes;
constexpr std::uint32_t size = side_turned + math::vec3_bytes;
}  // namespace frame

}  // namespace

// a0 player record R, a1 the object whose orientation and vertical speed are used, a2 the
// free-motion block.
GAME_FUNCTION(player_free_motion) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);

    bool allowed = true;
    // While the cooldown is positive on entry, it counts down by the frame factor and blocks
    // dashes and the stroke for this frame. The push still works.
    const float cooldown = f32(rdram, record + bigrec::dash_cooldown);
    if (cooldown > 0.0f) {
        store_f32(rdram, record + bigrec::dash_cooldown, cooldown - frame_factor(rdram));
        allowed = false;
    }
    bool started = false;

    const float forward = next_speed(rdram, ctx, f32(rdram, record + bigrec::forward_speed),
                                     f32(rdram, record + bigrec::forward_input), block, load_f64(rdram, forward_brake), 1.0);
    store_f32(rdram, record + bigrec::forward_speed, forward);
    const float side =
        next_speed(rdram, ctx, f32(rdram, record + bigrec::side_speed), f32(rdram, record + bigrec::strafe_input), block,
                   load_f64(rdram, side_brake), load_f64(rdram, side_cap_scale));
    store_f32(rdram, record + bigrec::side_speed, side);

    const float dash = f32(rdram, block + dash_speed);
    const std::uint32_t pressed = vexo::load_u32(rdram, record + bigrec::buttons_new);
    float forward_dash;
    // The forward dash wins over the backward dash when both bits are new in the same frame.
    if (allowed && (pressed & button_forward_dash) != 0) {
        forward_dash = dash;
        started = true;
    } else if (allowed && (pressed & button_backward_dash) != 0) {
        forward_dash = scaled(load_f64(rdram, backward_dash), -dash);
        started = true;
    } else {
        // With no new forward dash, the old dash decays toward zero by the block's dash decay.
        forward_dash =
            toward_zero(rdram, ctx, f32(rdram, record + bigrec::dash_forward), f32(rdram, block + dash_decay));
    }
    store_f32(rdram, record + bigrec::dash_forward, forward_dash);

    const std::uint32_t side_buttons = vexo::load_u32(rdram, record + bigrec::buttons_fourth);
    float side_dash;
    if (allowed && (side_buttons & button_right_dash) != 0) {
        side_dash = scaled(load_f64(rdram, right_dash), dash);
        started = true;
    } else if (allowed && (side_buttons & button_left_dash) != 0) {
        side_dash = scaled(load_f64(rdram, left_dash), -dash);
        started = true;
    } else {
        side_dash = toward_zero(rdram, ctx, f32(rdram, record + bigrec::dash_side),
                                scaled(load_f64(rdram, side_dash_decay), f32(rdram, block + dash_decay)));
    }
    store_f32(rdram, record + bigrec::dash_side, side_dash);

    // The y component of the object's velocity.
    const std::uint32_t vy_at = object + bigrec::vel + 4;
    if (allowed && (pressed & button_stroke) != 0) {
        store_f32(rdram, vy_at, f32(rdram, vy_at) + f32(rdram, block + stroke));
        started = true;
    }
    const float limit = f32(rdram, block + push_limit);
    // The push applies only while the vertical speed is below the limit, and it is bounded by that
    // limit.
    if ((vexo::load_u32(rdram, record + bigrec::buttons_held) & button_push) != 0 && f32(rdram, vy_at) < limit)
        store_f32(rdram, vy_at, limited(rdram, ctx, f32(rdram, vy_at), f32(rdram, block + push_acceleration), limit));

    math::Vec3 moved;
    {
        abi::StackFrame f(ctx, frame::size);
        // In local space the forward speed and dash lie along z and the side speed and dash along
        // x. Both are then turned by the object's orientation matrix, so pitch tilts the motion up
        // or down.
        math::store_vec3(rdram, f.at(frame::forward), {0.0f, 0.0f, forward + forward_dash});
        math::store_vec3(rdram, f.at(frame::side), {side + side_dash, 0.0f, 0.0f});
        abi::call(rdram, ctx, obj_orient_quat, {f.at(frame::quat), object});
        abi::call(rdram, ctx, math_quat_to_mtx, {f.at(frame::quat), f.at(frame::matrix)});
        abi::call(rdram, ctx, math_mtx_xform_point, {f.at(frame::matrix), f.at(frame::forward), f.at(frame::forward_turned)});
        abi::call(rdram, ctx, math_mtx_xform_point, {f.at(frame::matrix), f.at(frame::side), f.at(frame::side_turned)});
        const math::Vec3 a = math::load_vec3(rdram, f.at(frame::forward_turned));
        const math::Vec3 b = math::load_vec3(rdram, f.at(frame::side_turned));
        moved = {a.x + b.x, a.y + b.y, a.z + b.z};
    }

    // The turned motion, scaled by the step distance, is added to the pending position, not to the
    // object's position.
    const float step = f32(rdram, record + bigrec::step_distance);
    const std::uint32_t pending = record + bigrec::pending_pos;
    math::Vec3 p = math::load_vec3(rdram, pending);
    p.x = p.x + step * moved.x;
    p.y = p.y + step * moved.y;
    p.z = p.z + step * moved.z;
    math::store_vec3(rdram, pending, p);

    float sink = 0.0f;
    // Sinking applies only while moving down and when the state names a data record. Example: a
    // turned speed equal to speed_cap * sink_speed_scale lowers the vertical speed by sink * step.
    if (f32(rdram, vy_at) < 0.0f && state_sink(rdram, record, sink)) {
        const float speed = math::call_sqrtf(rdram, ctx, moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
        const float scale = f32(rdram, block + speed_cap) * f32(rdram, sink_speed_scale);
        store_f32(rdram, vy_at, f32(rdram, vy_at) - speed / scale * sink * step);
    }

    if (!started) return;
    // The cooldown constant is added to the current value, which may already have been counted
    // down this frame.
    store_f32(rdram, record + bigrec::dash_cooldown,
              static_cast<float>(static_cast<double>(f32(rdram, record + bigrec::dash_cooldown)) +
                                 load_f64(rdram, dash_cooldown)));
    const auto sound = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, block + start_sound)));
    const std::uint32_t pos = object + bigrec::pos;
    // The sound is started at the object's position, passing the words of its three coordinates.
    abi::call(rdram, ctx, snd_req_server_a,
              {sound, vexo::load_u32(rdram, pos), vexo::load_u32(rdram, pos + 4), vexo::load_u32(rdram, pos + 8),
               math::bits(0.0f), 0xFFFFFFFFu});
}

}  // namespace game
