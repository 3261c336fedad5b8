#pragma once
// Calls the camera and shake routines make with float arguments in f12/f14 or as bit
// patterns in integer registers, and float results in f0.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/float_calls.hpp"

namespace game::camera_calls {

using math::bits;

// f12 = x, f14 = y; the result from f0.
inline float call_f2(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x, float y) {
    vexo::set_fpr_f32(ctx, 12, x);
    vexo::set_fpr_f32(ctx, 14, y);
    function(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

using world_calls::call_f0;

inline float rand_range(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    return call_f2(rdram, ctx, game::math_rand_range, low, high);
}

// The game's sine, whose last value other routines also read from a scratch word.
inline float noted_sinf(std::uint8_t* rdram, MipsContext* ctx, float x) {
    const float sine = math::call_sinf(rdram, ctx, x);
    vexo::store_f32(rdram, math::half_angle_sine, sine);
    return sine;
}

inline float f32_at(const std::uint8_t* rdram, std::uint32_t address) { return vexo::load_f32(rdram, address); }
inline double f64_at(const std::uint8_t* rdram, std::uint32_t address) { return vexo::load_f64(rdram, address); }

}  // namespace game::camera_calls
