#pragma once
// Calls the sound routines make of game functions that take or give floats.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::snd {

// f12 x, f14 y; f0.
float call_float2(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x, float y);
// math_approach: v moved toward target by rate.
float approach(std::uint8_t* rdram, MipsContext* ctx, float v, float target, float rate);
// math_rand_b: a random float in [0, range).
float rand_below(std::uint8_t* rdram, MipsContext* ctx, float range);

}  // namespace game::snd
