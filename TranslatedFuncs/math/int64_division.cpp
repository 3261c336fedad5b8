// 64-bit division and remainder of the compiler's run-time support, and lldiv. Operands
// come in register pairs, high word first (a in a0/a1, b in a2/a3); results in v0/v1.
// The quotients and remainders are exact; a zero divisor reaches the division's break.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

// Game addresses of the routines; a zero divisor reports the routine's own address.
constexpr std::uint32_t udivdi3_address = 0x002DE6F0;
constexpr std::uint32_t umoddi3_address = 0x002F0800;
constexpr std::uint32_t divdi3_address = 0x002F0210;
constexpr std::uint32_t moddi3_address = 0x002F0D00;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

std::uint64_t dividend(const MipsContext* ctx) { return vexo::arg_pair_u64(ctx, 0); }
std::uint64_t divisor(const MipsContext* ctx) { return vexo::arg_pair_u64(ctx, 2); }

void check_divisor(std::uint64_t value, std::uint32_t routine) {
    if (value == 0) vexo::break_encountered(routine);
}

bool negative(std::uint64_t value) { return (value & sign_bit) != 0; }
std::uint64_t magnitude(std::uint64_t value) { return negative(value) ? 0 - value : value; }

}  // namespace

GAME_FUNCTION(__udivdi3) {
    const std::uint64_t b = divisor(ctx);
    check_divisor(b, udivdi3_address);
    vexo::return_u64(ctx, dividend(ctx) / b);
}

GAME_FUNCTION(__umoddi3) {
    const std::uint64_t b = divisor(ctx);
    check_divisor(b, umoddi3_address);
    vexo::return_u64(ctx, dividend(ctx) % b);
}

// Truncated toward zero; the most negative value divided by -1 is itself.
GAME_FUNCTION(__divdi3) {
    const std::uint64_t a = dividend(ctx);
    const std::uint64_t b = divisor(ctx);
    check_divisor(b, divdi3_address);
    const std::uint64_t quotient = magnitude(a) / magnitude(b);
    vexo::return_u64(ctx, negative(a) != negative(b) ? 0 - quotient : quotient);
}

// With the sign of the dividend.
GAME_FUNCTION(__moddi3) {
    const std::uint64_t a = dividend(ctx);
    const std::uint64_t b = divisor(ctx);
    check_divisor(b, moddi3_address);
    const std::uint64_t remainder = magnitude(a) % magnitude(b);
    vexo::return_u64(ctx, negative(a) ? 0 - remainder : remainder);
}

// a0 address of the {s64 quot, s64 rem} result, dividend in a2/a3, divisor in the stack
// words 0/1; v0 = a0.
GAME_FUNCTION(lldiv) {
    const std::uint32_t result = vexo::arg_u32(ctx, 0);
    const std::uint64_t a = vexo::arg_pair_u64(ctx, 2);
    const std::uint64_t b = static_cast<std::uint64_t>(vexo::stack_arg_u32(rdram, ctx, 0)) << 32 |
                            vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint64_t quotient = abi::call_u64(rdram, ctx, __divdi3, a, b);
    const std::uint64_t remainder = abi::call_u64(rdram, ctx, __moddi3, a, b);
    vexo::store_u64(rdram, result, quotient);
    vexo::store_u64(rdram, result + 8, remainder);
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
