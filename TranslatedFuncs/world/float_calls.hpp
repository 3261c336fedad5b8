#pragma once
// Calls of game functions whose result is the float in f0, with integer or float-bit
// arguments in a0-a3 and on the stack.

#include <cstdint>
#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "vexo/mips_context.hpp"

namespace game::world_calls {

inline float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                     std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, function, args);
    return vexo::fpr_f32(ctx, 0);
}

using math::bits;

}  // namespace game::world_calls
