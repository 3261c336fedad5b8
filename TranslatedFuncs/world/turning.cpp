// Turning an object's heading: adding a wrapped angle, limiting a wanted turn to a
// frame-scaled rate, and the signed turn toward a point with a detour search around
// obstacles for objects that probe their way.

#include <cmath>
#include <optional>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "facing_angle.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

constexpr std::uint32_t steer_cos_upper = 0x800FCF10;         // f32
constexpr std::uint32_t steer_cos_lower = 0x800FCF14;         // f32
constexpr std::uint32_t detour_step = 0x800FCF18;             // f32
constexpr std::uint32_t probe_heading_offset = 0x800FCF1C;    // f32
constexpr std::uint32_t detour_bias_other_side = 0x800FCF20;  // f32
constexpr std::uint32_t detour_bias_first_side = 0x800FCF24;  // f32
constexpr std::uint32_t target_probe_scale = 0x800FCF6C;      // f32
constexpr std::uint32_t unprobed_target = 0x80126FF0;         // word: object pointer

constexpr int detour_steps = 5;

void turn_by(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float angle) {
    abi::call(rdram, ctx, obj_turn_add, {obj, math::bits(angle)});
}

// The wanted turn limited to the rate, scaled by the frame-time factor, never past the
// wanted angle.
void clamp_and_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float rate, float wanted) {
    float x = wanted;
    if (wanted > rate) {
        x = rate;
    } else if (wanted < -rate) {
        x = -rate;
    }
    x = x * vexo::load_f32(rdram, math::frame_time_factor);
    if (std::abs(x) > std::abs(wanted)) x = wanted;
    turn_by(rdram, ctx, obj, x);
}

float wrapped(std::uint8_t* rdram, MipsContext* ctx, float angle) {
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), angle);
    abi::call(rdram, ctx, math_angle_wrap, {frame.at(0)});
    return vexo::load_f32(rdram, frame.at(0));
}

bool way_blocked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, Vec3 point, std::uint32_t profile_out) {
    return abi::call(rdram, ctx, obj_sweep_trial,
                     {obj, math::bits(point.x), math::bits(point.y), math::bits(point.z), profile_out}) != 0;
}

struct Steering {
    std::uint32_t obj;
    Vec3 target;
    std::uint32_t target_record;
    float probe_scale;
};

// The first free direction of the ten tried on alternating sides of the plain turn e, or e.
float detour(std::uint8_t* rdram, MipsContext* ctx, const Steering& s, float e, float heading) {
    const Vec3 position = math::load_vec3(rdram, s.obj + object::position);
    const std::uint32_t side = (s.obj % object::size) & 1;
    const float step = vexo::load_f32(rdram, detour_step);
    for (int b = 1; b <= detour_steps; ++b) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float offset = static_cast<float>(b) * step;
            const bool first_side = c == side;
            const float a = first_side ? e - offset : e + offset;
            const float bias = vexo::load_f32(rdram, first_side ? detour_bias_first_side : detour_bias_other_side);
            const float g = a + (heading + vexo::load_f32(rdram, probe_heading_offset));
            abi::call(rdram, ctx, util_float_1362, {s.obj});
            const float reach = vexo::fpr_f32(ctx, 0) * s.probe_scale;
            const Vec3 probe{position.x + reach * math::call_sinf(rdram, ctx, g), position.y,
                             position.z + reach * math::call_cosf(rdram, ctx, g)};
            if (!way_blocked(rdram, ctx, s.obj, probe, 0)) return wrapped(rdram, ctx, a + bias);
        }
    }
    return e;
}

float steer_angle(std::uint8_t* rdram, MipsContext* ctx, const Steering& s) {
    const std::optional<float> angle =
        facing::signed_angle_to(rdram, ctx, s.obj, s.target.x, s.target.z, {steer_cos_upper, steer_cos_lower});
    if (!angle) return 0.0f;
    const float e = *angle;
    if ((vexo::load_u32(rdram, s.obj + object::flags) & object::flag_probe_obstacles) == 0) return e;
    {
        abi::StackFrame scratch(ctx, 8);
        if (!way_blocked(rdram, ctx, s.obj, s.target, scratch.at(0))) return e;
    }
    if (s.target_record != 0 && s.target_record == vexo::load_u32(rdram, unprobed_target)) return e;
    return detour(rdram, ctx, s, e, vexo::load_f32(rdram, s.obj + object::heading));
}

}  // namespace

// a1 the angle as float bits.
GAME_FUNCTION(obj_turn_add) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::store_f32(rdram, obj + object::heading,
                    vexo::load_f32(rdram, obj + object::heading) + math::float_arg(ctx, 1));
    abi::call(rdram, ctx, math_angle_wrap, {obj + object::heading});
}

// a2 the rate, a3 the wanted turn (float bits).
GAME_FUNCTION(obj_clamp_step) {
    clamp_and_turn(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 2), math::float_arg(ctx, 3));
}

// a2 the target record or 0, a3 the rate (float bits).
GAME_FUNCTION(obj_turn_to_target) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::arg_u32(ctx, 2);
    const float rate = math::float_arg(ctx, 3);
    if (target == 0) return;
    const Vec3 point = math::load_vec3(rdram, target + object::position);
    abi::call(rdram, ctx, obj_steer_angle,
              {obj, math::bits(point.x), math::bits(point.y), math::bits(point.z), target,
               vexo::load_u32(rdram, target_probe_scale)});
    clamp_and_turn(rdram, ctx, obj, rate, vexo::fpr_f32(ctx, 0));
}

// a1-a3 the target point (float bits); stack +0x10 the target record or 0, +0x14 the probe
// scale: f0 the signed turn.
GAME_FUNCTION(obj_steer_angle) {
    const Steering s{vexo::arg_u32(ctx, 0),
                     {math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)},
                     vexo::stack_arg_u32(rdram, ctx, 0),
                     math::stack_float_arg(rdram, ctx, 1)};
    math::return_f32(ctx, steer_angle(rdram, ctx, s));
}

}  // namespace game
