// Float calls of the sound routines.

#include "sound_calls.hpp"

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::snd {

float call_float2(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x, float y) {
    vexo::set_fpr_f32(ctx, 12, x);
    vexo::set_fpr_f32(ctx, 14, y);
    // The floats are already in f12 and f14, where the MIPS o32 convention expects them, so no
    // word arguments are passed; the result is read from f0 after the call.
    abi::call(rdram, ctx, function, {});
    return vexo::fpr_f32(ctx, 0);
}

float approach(std::uint8_t* rdram, MipsContext* ctx, float v, float target, float rate) {
    vexo::set_fpr_f32(ctx, 12, v);
    vexo::set_fpr_f32(ctx, 14, target);
    // Under o32 the first two word slots belong to the two float arguments, so they stay 0, and
    // rate travels as its raw bits in the third slot, a2.
    abi::call(rdram, ctx, game::math_approach, {0, 0, std::bit_cast<std::uint32_t>(rate)});
    return vexo::fpr_f32(ctx, 0);
}

float rand_below(std::uint8_t* rdram, MipsContext* ctx, float range) {
    vexo::set_fpr_f32(ctx, 12, range);
    abi::call(rdram, ctx, game::math_rand_b, {});
    return vexo::fpr_f32(ctx, 0);
}

float byte_range_scale(std::uint8_t* rdram, MipsContext* ctx, std::uint8_t low_byte, std::uint8_t high_byte,
                       std::uint32_t unit, std::uint32_t none) {
    const float step = vexo::load_f32(rdram, unit);
    const float low = static_cast<float>(low_byte) * step;
    const float high = static_cast<float>(high_byte) * step;
    const float no_scale = vexo::load_f32(rdram, none);
    if (low == no_scale) return no_scale;
    // The bounds are compared after scaling. With bytes 4 and 8, the result is 4*step plus a
    // random draw below 4*step.
    if (high != low) return low + rand_below(rdram, ctx, high - low);
    return low;
}

}  // namespace game::snd
