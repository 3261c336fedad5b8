// A light show on the frame counter: the shared light record's colours and direction and a
// camera's fog colour swing on sine waves.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_environment_records.hpp"
#include "camera_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace env = camera_environment;
namespace k = camera_environment::constant;

// Reads one f32 from game memory at a game address.
float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// The float goes through math::truncate_unsigned together with the game-data constant at
// k::light_unsigned, and the cast keeps only the low byte of the result.
std::uint8_t light_byte(const std::uint8_t* rdram, float value) {
    return static_cast<std::uint8_t>(math::truncate_unsigned(value, f32(rdram, k::light_unsigned)));
}

// Three channels use the multipliers n = 2, 3 and 4, so each channel's sine runs at its own speed.
// For example, at t = 100 channel 0's angle is 2 × light_rate × 100 × time_scale ×
// light_angle_scale. Every byte is written to both the record and its copy.
void animate_colours(std::uint8_t* rdram, MipsContext* ctx, float t) {
    const float level = f32(rdram, k::ambient_level);
    const float time_scale = f32(rdram, k::light_time_scale);
    const float swing = f32(rdram, k::colour_swing);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float n = static_cast<float>(i + 2);
        const float angle = n * f32(rdram, k::light_rate) * t * time_scale * f32(rdram, k::light_angle_scale);
        const float s = math::call_sinf(rdram, ctx, angle);
        // This equals level × (s × time_scale + 1) + ambient_offset, so the ambient level swings
        // around level + ambient_offset.
        const std::uint8_t ambient = light_byte(rdram, s * level * time_scale + level + f32(rdram, k::ambient_offset));
        vexo::store_u8(rdram, env::lights::ambient + i, ambient);
        vexo::store_u8(rdram, env::lights::ambient_copy + i, ambient);
        // This equals swing × (s − 1) + colour_level − colour_offset. At s = 1 it peaks at
        // colour_level − colour_offset, and at s = −1 it is 2 × swing lower.
        const std::uint8_t colour =
            light_byte(rdram, s * swing + f32(rdram, k::colour_level) - swing - f32(rdram, k::colour_offset));
        vexo::store_u8(rdram, env::lights::colour + i, colour);
        vexo::store_u8(rdram, env::lights::colour_copy + i, colour);
    }
}

// The angles are sin(6t·rate), sin(8t·rate) and cos(10t·rate). The product multiple × t is formed
// in 32-bit unsigned arithmetic before the conversion to float.
void animate_direction(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    const float rate = f32(rdram, k::direction_rate);
    auto at = [&](std::uint32_t multiple) { return static_cast<float>(multiple * t) * rate; };
    math::Vec3 d{math::call_sinf(rdram, ctx, at(6)), math::call_sinf(rdram, ctx, at(8)),
                 math::call_cosf(rdram, ctx, at(10))};
    const float length = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero-length vector skips the rescale, so there is no division by zero and all three parts
    // stay 0.
    if (length != 0.0f) {
        const float scale = f32(rdram, k::direction_length) / length;
        d = {d.x * scale, d.y * scale, d.z * scale};
    }
    const float to_byte = f32(rdram, k::direction_scale);
    const float parts[3] = {d.x, d.y, d.z};
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each part is scaled and truncated to s32, and only its low byte is stored, so a negative
        // part keeps its two's-complement byte.
        vexo::store_u8(rdram, env::lights::direction + i,
                       static_cast<std::uint8_t>(abi::truncate_to_s32(parts[i] * to_byte)));
    }
}

// One fog channel: sin(time x rate) x swing + level, where `wave` holds rate, swing and level.
std::uint8_t fog_channel(std::uint8_t* rdram, MipsContext* ctx, float time, std::uint32_t wave) {
    const float s = math::call_sinf(rdram, ctx, time * f32(rdram, k::light_time_scale) * f32(rdram, wave));
    // The mask 0xF8 clears the low three bits, so each fog channel moves in steps of 8.
    return light_byte(rdram, s * f32(rdram, wave + 4) + f32(rdram, wave + 8)) & 0xF8;
}

}  // namespace

// a0 camera.
GAME_FUNCTION(view_lights_animate) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::load_u32(rdram, env::frame_counter);
    animate_colours(rdram, ctx, static_cast<float>(t));
    animate_direction(rdram, ctx, t);
    // The red channel is fed 2t, so its wave runs twice as fast for the same rate.
    const std::uint8_t fog[3] = {fog_channel(rdram, ctx, static_cast<float>(2 * t), k::fog_red_rate),
                                 fog_channel(rdram, ctx, static_cast<float>(t), k::fog_green_rate),
                                 fog_channel(rdram, ctx, static_cast<float>(t), k::fog_blue_rate)};
    // The current fog colour and the start fog colour get the same three bytes.
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_u8(rdram, cam + camera::fog_colour + i, fog[i]);
        vexo::store_u8(rdram, cam + camera::fog_colour_start + i, fog[i]);
    }
}

}  // namespace game
