#pragma once
// The short forms the translated screen, front-end and state sources write their game calls and
// word accesses with: a call through the console ABI, a float passed as its register bits, and
// the plain word and float loads and stores of the memory accessors.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "../support/abi.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace game::screen_helpers {

// Calls a game function with the console's ABI; returns the low word of v0.
inline std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f,
                          std::initializer_list<std::uint32_t> args = {}) {
    return abi::call(rdram, ctx, f, args);
}

// A float as the word a game function receives in an integer register or a word slot.
inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

inline std::uint32_t u32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
inline float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
inline void put(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) { vexo::store_u32(rdram, addr, value); }
inline void put_f32(std::uint8_t* rdram, std::uint32_t addr, float value) { vexo::store_f32(rdram, addr, value); }

}  // namespace game::screen_helpers
