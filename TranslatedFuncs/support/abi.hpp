#pragma once
// Calls between game functions with the console's ABI (register and stack arguments,
// frames on the game stack) and the FPU's truncating conversion.

#include <cstdint>
#include <initializer_list>

#include "vexo/mips_context.hpp"

namespace game::abi {

// Space on the game stack for the life of a C++ scope: sp moves down by `size` (rounded
// up to 8 bytes) and back. Locals whose address a callee receives live here.
class StackFrame {
public:
    StackFrame(MipsContext* ctx, std::uint32_t size);
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // Game address of the byte at `offset` in the frame.
    std::uint32_t at(std::uint32_t offset) const { return base_ + offset; }

private:
    MipsContext* ctx_;
    std::uint32_t size_;
    std::uint32_t base_;
};

// Calls a game function with up to four register arguments and the further arguments on
// the stack (from sp + 0x10 of a frame made for the call); returns the low word of v0.
std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                   std::initializer_list<std::uint32_t> args);
// The same for a function reached by game address through the function lookup.
std::uint32_t call_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr,
                      std::initializer_list<std::uint32_t> args);

// A 64-bit operation of the compiler's run-time support: a in a0/a1, b in a2/a3, high
// words first; the result from v0/v1.
std::uint64_t call_u64(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint64_t a,
                       std::uint64_t b);

// trunc.w.s / trunc.w.d: toward zero; NaN and values outside the s32 range give 0x7FFFFFFF.
std::int32_t truncate_to_s32(double value);

}  // namespace game::abi
