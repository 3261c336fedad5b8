// Region-driven jitter of a camera: over a floor whose region asks for it, two amplitudes
// rise toward their targets (and decay once it is left) and give three random offsets.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using camera_calls::f32_at;
using camera_calls::f64_at;

constexpr std::uint32_t world_record = 0x8013DC70;
constexpr std::uint32_t region_flags = 0x48;
constexpr std::uint32_t region_jitters = 0x10000;

constexpr std::uint32_t target_side = 0x800FB858;  // f32, amplitude of the first and third offsets
constexpr std::uint32_t target_lift = 0x800FB85C;  // f32, of the second
constexpr std::uint32_t side_rate = 0x800FB860;    // f64
constexpr std::uint32_t lift_rate = 0x800FB868;    // f64
constexpr std::uint32_t side_scale = 0x800FB870;   // f32
constexpr std::uint32_t lift_scale = 0x800FB874;   // f32

float eased(const std::uint8_t* rdram, std::uint32_t value, float target, std::uint32_t rate) {
    const float now = f32_at(rdram, value);
    return static_cast<float>(now + f64_at(rdram, rate) * (target - now));
}

}  // namespace

// a0 camera, a1 f32[3] out.
GAME_FUNCTION(view_zone_jitter) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const std::uint32_t region =
        abi::call(rdram, ctx, scene_rec136_get, {world_record, vexo::load_u32(rdram, cam + camera::floor_triangle)});
    if (region == 0) {
        math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
        return;
    }
    float side_target = 0.0f;
    float lift_target = 0.0f;
    if ((vexo::load_u32(rdram, region + region_flags) & region_jitters) != 0) {
        side_target = f32_at(rdram, target_side);
        lift_target = f32_at(rdram, target_lift);
    }
    const std::uint32_t side = cam + camera::jitter_amplitude;
    const std::uint32_t lift = cam + camera::jitter_amplitude + 4;
    vexo::store_f32(rdram, side, eased(rdram, side, side_target, side_rate));
    vexo::store_f32(rdram, lift, eased(rdram, lift, lift_target, lift_rate));

    const float reach = f32_at(rdram, side) * f32_at(rdram, side_scale);
    const float x = camera_calls::rand_range(rdram, ctx, -reach, reach);
    const float y = camera_calls::rand_range(rdram, ctx, 0.0f, f32_at(rdram, lift) * f32_at(rdram, lift_scale));
    const float z = camera_calls::rand_range(rdram, ctx, -reach, reach);
    math::store_vec3(rdram, out, {x, y, z});
}

}  // namespace game
