// Shake sources: positioned emitters of camera shake with three channels. Events create
// them in the camera set (eight at most; a ninth takes over the oldest) or fill a camera's
// own source; the frame pass steps them until all three channels have died out.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "shake_set_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace sh = camera::shake;
namespace shakes = camera_set::shakes;
using camera_calls::f32_at;

constexpr std::uint32_t add_scale = 0x800FB810;       // f64
constexpr std::uint32_t fill_scale = 0x800FB850;      // f64
constexpr std::uint32_t own_scale = 0x800FB800;       // f64
constexpr std::uint32_t channel_scale = 0x800FB840;   // f64
constexpr std::uint32_t sine_frequency = 0x800FB848;  // f32
constexpr std::uint32_t cleared_radius = 0x800FB84C;  // f32

constexpr std::int32_t mode_random = 0;
constexpr std::int32_t mode_sine = 1;

std::uint32_t channel_of(std::uint32_t source, std::uint32_t i) {
    return source + sh::source_channels + sh::channel_size * i;
}

// The arguments after the record: a1-a3 amplitudes, stack words radius, mode and position.
struct Shake {
    float amplitudes[3];
    std::uint32_t radius;
    std::uint32_t mode;
    std::uint32_t position[3];
};

Shake shake_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {
        {math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)},
        vexo::stack_arg_u32(rdram, ctx, 0),
        vexo::stack_arg_u32(rdram, ctx, 1),
        {vexo::stack_arg_u32(rdram, ctx, 2), vexo::stack_arg_u32(rdram, ctx, 3), vexo::stack_arg_u32(rdram, ctx, 4)}};
}

void fill(std::uint8_t* rdram, std::uint32_t source, const Shake& shake, std::uint32_t scale) {
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u32(rdram, source + sh::source_position + 4 * i, shake.position[i]);
    vexo::store_u32(rdram, source + sh::source_radius, shake.radius);
    const double factor = camera_calls::f64_at(rdram, scale);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t channel = channel_of(source, i);
        vexo::store_u32(rdram, channel + sh::channel_mode, shake.mode);
        vexo::store_f32(rdram, channel + sh::channel_target, static_cast<float>(shake.amplitudes[i] * factor));
    }
}

}  // namespace

// a0 camera set, a1-a3 amplitudes, stack: radius, mode, position x, y, z.
GAME_FUNCTION(shake_source_add) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const Shake shake = shake_args(rdram, ctx);
    const std::uint32_t free_list = set + shakes::free_list;
    const std::uint32_t active_list = set + shakes::active_list;
    std::uint32_t source = vexo::load_u32(rdram, free_list + shakes::list_head);
    if (source != 0) {
        abi::call(rdram, ctx, list_remove, {free_list, source});
        abi::call(rdram, ctx, list_push_front, {active_list, source});
    } else {
        source = vexo::load_u32(rdram, active_list + shakes::list_tail);
    }
    fill(rdram, source, shake, add_scale);
}

// a0 source, then as shake_source_add.
GAME_FUNCTION(shake_source_fill) { fill(rdram, vexo::arg_u32(ctx, 0), shake_args(rdram, ctx), fill_scale); }

// a0 camera (nothing for 0), then as shake_source_add: fills the camera's own source.
GAME_FUNCTION(view_shake_set) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (cam != 0) fill(rdram, cam + camera::shake_source, shake_args(rdram, ctx), own_scale);
}

// a0 source: position 0.0, the cleared radius, channel words cleared; links and modes stay.
GAME_FUNCTION(shake_source_init) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    math::store_vec3(rdram, source + sh::source_position, {0.0f, 0.0f, 0.0f});
    vexo::store_f32(rdram, source + sh::source_radius, f32_at(rdram, cleared_radius));
    for (std::uint32_t i = 0; i < 3; ++i) abi::call(rdram, ctx, shake_channel_clear, {channel_of(source, i)});
}

// a0 source: v0 1 when all three channels have died out.
GAME_FUNCTION(shake_source_step) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    std::uint32_t died = 1;
    for (std::uint32_t i = 0; i < 3; ++i) died &= abi::call(rdram, ctx, view_helper_b, {channel_of(source, i)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(died));
}

// a0 channel: the words after the mode cleared.
GAME_FUNCTION(shake_channel_clear) {
    const std::uint32_t channel = vexo::arg_u32(ctx, 0);
    for (std::uint32_t word = sh::channel_target; word < sh::channel_size; word += 4)
        vexo::store_u32(rdram, channel + word, 0);
}

// a0 channel, a1 amplitude (bit pattern), a2 mode.
GAME_FUNCTION(shake_channel_set) {
    const std::uint32_t channel = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, channel + sh::channel_mode, vexo::arg_u32(ctx, 2));
    vexo::store_f32(rdram, channel + sh::channel_target,
                    static_cast<float>(math::float_arg(ctx, 1) * camera_calls::f64_at(rdram, channel_scale)));
}

// a0 channel: f0 its offset now.
GAME_FUNCTION(shake_channel_sample) {
    const std::uint32_t channel = vexo::arg_u32(ctx, 0);
    const float amplitude = f32_at(rdram, channel + sh::channel_amplitude);
    float offset = 0.0f;
    switch (static_cast<std::int32_t>(vexo::load_u32(rdram, channel + sh::channel_mode))) {
        case mode_sine:
            offset = math::call_sinf(rdram, ctx,
                                     f32_at(rdram, sine_frequency) * f32_at(rdram, channel + sh::channel_phase)) *
                     amplitude;
            break;
        case mode_random:
            offset = camera_calls::rand_range(rdram, ctx, -amplitude, amplitude);
            break;
        default:
            break;
    }
    math::return_f32(ctx, offset);
}

}  // namespace game
