#pragma once
// A plain reference interpreter of MIPS III for checking generated code: one instruction
// at a time, over the same register context and RDRAM image. It runs one function's words
// from its first instruction until "jr $ra" (with its delay slot) and knows conditional
// branches and jumps inside the function, but no calls.
//
// It follows this system's conventions where the architecture leaves a choice: a
// floating-point comparison with a NaN is false, accesses are aligned down to their size,
// conversions give 0x80000000 (0x8000000000000000) out of range, and single-precision
// arithmetic works on the low half of each register slot.

#include <cstdint>
#include <span>

#include "vexo/mips_context.hpp"

namespace mipsweave_test {

struct InterpreterState {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    bool cop1_condition = false;
};

// Throws std::runtime_error for an instruction it does not know or a run that does not end.
InterpreterState interpret(std::span<const std::uint32_t> words, std::uint32_t vram, std::uint8_t* rdram,
                           MipsContext& ctx);

}  // namespace mipsweave_test
