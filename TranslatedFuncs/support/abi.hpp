#pragma once
// Calls between game functions with the console's ABI (register and stack arguments,
// frames on the game stack), the FPU's truncating conversion and the integer operations
// whose console result a host operation would leave undefined.

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "vexo/mips_context.hpp"
#include "vexo/runtime.hpp"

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

// The magnitude of a word as the compiled code takes it, by negating a negative one in 32
// bits: INT_MIN stays INT_MIN, never a host overflow.
constexpr std::int32_t abs_s32(std::int32_t value) {
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

// Integer division as the console's div/divu leave it in LO (quotient) and HI (remainder).
// The guarded forms stand for the compiler's zero check before the division: a zero
// divisor reaches the break trap at `break_address`, the game address of that check.
// The unguarded forms give what the hardware leaves for a zero divisor. INT_MIN / -1 gives
// INT_MIN remainder 0 in both, as the console does, never a host trap.
struct DivResult32 {
    std::int32_t quotient;
    std::int32_t remainder;
};
struct DivResultU32 {
    std::uint32_t quotient;
    std::uint32_t remainder;
};

inline DivResult32 div_s32_unguarded(std::int32_t a, std::int32_t b) {
    if (b == 0) return {a < 0 ? 1 : -1, a};
    if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return {a, 0};
    return {a / b, a % b};
}

inline DivResultU32 div_u32_unguarded(std::uint32_t a, std::uint32_t b) {
    if (b == 0) return {0xFFFFFFFFu, a};
    return {a / b, a % b};
}

inline DivResult32 div_s32(std::int32_t a, std::int32_t b, std::uint32_t break_address) {
    if (b == 0) vexo::break_encountered(break_address);
    return div_s32_unguarded(a, b);
}

inline DivResultU32 div_u32(std::uint32_t a, std::uint32_t b, std::uint32_t break_address) {
    if (b == 0) vexo::break_encountered(break_address);
    return div_u32_unguarded(a, b);
}

}  // namespace game::abi
