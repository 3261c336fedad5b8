#pragma once
// Calls of game functions that take one float in f12 and return a float in f0.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::math {

inline float call_f32(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float argument) {
    vexo::set_fpr_f32(ctx, 12, argument);
    function(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace game::math
