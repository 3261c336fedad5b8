// A camera's shake: one step of a shake channel (its amplitude dies away; a sine channel
// advances its phase) and the offset a shake source adds at a point within its radius.

#include <cstdint>

#include "../math/game_math.hpp"
#include "camera_calls.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace sh = camera::shake;
using camera_calls::call_f2;
using camera_calls::f32_at;

constexpr std::uint32_t reset_phase = 0x800FB300;     // f32
constexpr std::uint32_t level_decay = 0x800FB304;     // f32, per frame-time unit
constexpr std::uint32_t sine_decay = 0x800FB308;      // f32
constexpr std::uint32_t random_decay = 0x800FB30C;    // f32
constexpr std::uint32_t falloff_base = 0x800FB310;    // f64
constexpr std::uint32_t axis_frequency = 0x800FB318;  // f32 x 3: x, y, z

constexpr std::int32_t mode_random = 0;
constexpr std::int32_t mode_sine = 1;

float approach_zero(std::uint8_t* rdram, MipsContext* ctx, float value, float rate) {
    return call_f2(rdram, ctx, math_approach_b, value, rate);
}

// The offset one channel gives now: a random draw within ± its amplitude, or its sine swing.
float channel_offset(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t channel, std::uint32_t frequency) {
    const float amplitude = f32_at(rdram, channel + sh::channel_amplitude);
    switch (static_cast<std::int32_t>(vexo::load_u32(rdram, channel + sh::channel_mode))) {
        case mode_random:
            return camera_calls::rand_range(rdram, ctx, -amplitude, amplitude);
        case mode_sine:
            return math::call_sinf(rdram, ctx, f32_at(rdram, channel + sh::channel_phase) * f32_at(rdram, frequency)) *
                   amplitude;
        default:
            return 0.0f;
    }
}

}  // namespace

// a0 channel: v0 1 when its amplitude is 0.0 after the step.
GAME_FUNCTION(view_helper_b) {
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = h + sh::channel_target;
    const std::uint32_t held = h + sh::channel_held;
    const std::uint32_t amplitude = h + sh::channel_amplitude;
    const std::uint32_t phase = h + sh::channel_phase;

    if (f32_at(rdram, held) < f32_at(rdram, target)) vexo::store_f32(rdram, held, f32_at(rdram, target));
    if (f32_at(rdram, amplitude) == 0.0f) vexo::store_f32(rdram, phase, f32_at(rdram, reset_phase));
    if (2.0f * f32_at(rdram, held) > f32_at(rdram, amplitude)) {
        vexo::store_f32(rdram, amplitude, 2.0f * f32_at(rdram, held));
    }

    const float level_rate = f32_at(rdram, level_decay) * f32_at(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, target, approach_zero(rdram, ctx, f32_at(rdram, target), level_rate));
    vexo::store_f32(rdram, held, approach_zero(rdram, ctx, f32_at(rdram, held), level_rate));

    const std::int32_t mode = static_cast<std::int32_t>(vexo::load_u32(rdram, h + sh::channel_mode));
    const float a = f32_at(rdram, amplitude);
    if (mode == mode_sine && a > 0.0f) {
        vexo::store_f32(rdram, phase, f32_at(rdram, phase) + 2.0f * a * level_rate);
        vexo::store_f32(rdram, amplitude, approach_zero(rdram, ctx, a, f32_at(rdram, sine_decay)));
    } else if (mode == mode_random && a > 0.0f) {
        vexo::store_f32(rdram, amplitude, approach_zero(rdram, ctx, a, f32_at(rdram, random_decay)));
    }
    vexo::return_s32(ctx, f32_at(rdram, amplitude) == 0.0f ? 1 : 0);
}

// a0 source, a1-a3 point x, y, z (bit patterns), stack word 5 the f32[3] accumulator: adds
// the source's offset, eased by the distance, when the point lies within its radius.
GAME_FUNCTION(shake_source_apply) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    const math::Vec3 point{math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
    const std::uint32_t accumulator = vexo::stack_arg_u32(rdram, ctx, 0);

    const math::Vec3 centre = math::load_vec3(rdram, source + sh::source_position);
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    const float dz = point.z - centre.z;
    const float distance = math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz);
    const float radius = f32_at(rdram, source + sh::source_radius);
    if (distance >= radius) return;

    const float eased = static_cast<float>(camera_calls::f64_at(rdram, falloff_base) - distance / radius);
    const float weight = math::call_f32(rdram, ctx, math_cos_ease, eased);
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        const std::uint32_t channel = source + sh::source_channels + sh::channel_size * axis;
        const float value = channel_offset(rdram, ctx, channel, axis_frequency + 4 * axis);
        const std::uint32_t sum = accumulator + 4 * axis;
        vexo::store_f32(rdram, sum, f32_at(rdram, sum) + value * weight);
    }
}

}  // namespace game
