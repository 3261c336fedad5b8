// Float calls of the sound routines.

#include "sound_calls.hpp"

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::snd {

float call_float2(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x, float y) {
    vexo::set_fpr_f32(ctx, 12, x);
    vexo::set_fpr_f32(ctx, 14, y);
    abi::call(rdram, ctx, function, {});
    return vexo::fpr_f32(ctx, 0);
}

float approach(std::uint8_t* rdram, MipsContext* ctx, float v, float target, float rate) {
    vexo::set_fpr_f32(ctx, 12, v);
    vexo::set_fpr_f32(ctx, 14, target);
    abi::call(rdram, ctx, game::math_approach, {0, 0, std::bit_cast<std::uint32_t>(rate)});
    return vexo::fpr_f32(ctx, 0);
}

float rand_below(std::uint8_t* rdram, MipsContext* ctx, float range) {
    vexo::set_fpr_f32(ctx, 12, range);
    abi::call(rdram, ctx, game::math_rand_b, {});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace game::snd
