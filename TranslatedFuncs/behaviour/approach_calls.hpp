#pragma once
// Calls of the game's float approach routines. math_approach moves f12 toward f14 by the rate
// whose bits stand in a2; math_approach_b moves f12 toward 0 by the rate in f14. Both answer
// in f0.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::approach_calls {

inline float approach_bits(std::uint8_t* rdram, MipsContext* ctx, float value, float target, std::uint32_t rate_bits) {
    vexo::set_fpr_f32(ctx, 12, value);
    vexo::set_fpr_f32(ctx, 14, target);
    abi::call(rdram, ctx, math_approach, {0, 0, rate_bits});
    return vexo::fpr_f32(ctx, 0);
}

inline float approach(std::uint8_t* rdram, MipsContext* ctx, float value, float target, float rate) {
    return approach_bits(rdram, ctx, value, target, math::bits(rate));
}

inline float toward_zero(std::uint8_t* rdram, MipsContext* ctx, float value, float rate) {
    vexo::set_fpr_f32(ctx, 12, value);
    vexo::set_fpr_f32(ctx, 14, rate);
    abi::call(rdram, ctx, math_approach_b, {});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace game::approach_calls
