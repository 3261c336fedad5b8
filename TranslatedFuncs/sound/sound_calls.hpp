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

// A random scale between two byte bounds in the unit at `unit`: the f32 at `none` when
// the lower bound comes to it, the lower bound when both agree, else drawn between them.
float byte_range_scale(std::uint8_t* rdram, MipsContext* ctx, std::uint8_t low_byte, std::uint8_t high_byte,
                       std::uint32_t unit, std::uint32_t none);

}  // namespace game::snd
