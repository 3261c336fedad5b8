#pragma once
// Argument and result passing for native functions that game code calls with the
// console's ABI: a0-a3, then the caller's stack words from sp + 0x10; 32-bit results in
// v0 sign-extended, 64-bit results split high word in v0, low word in v1.

#include <cstdint>

#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace vexo {

// Argument n (0-3) as its low 32 bits.
inline std::uint32_t arg_u32(const MipsContext* ctx, unsigned n) {
    return static_cast<std::uint32_t>(ctx->gpr[reg::a0 + n]);
}

// Stack argument n: the word at sp + 0x10 + 4n (argument 4 + n of the call).
inline std::uint32_t stack_arg_u32(const std::uint8_t* rdram, const MipsContext* ctx, unsigned n) {
    return load_u32(rdram, static_cast<std::uint32_t>(ctx->gpr[reg::sp]) + 0x10 + 4 * n);
}

// A 64-bit argument in a register pair, high word in the even register.
inline std::uint64_t arg_pair_u64(const MipsContext* ctx, unsigned first) {
    return (static_cast<std::uint64_t>(arg_u32(ctx, first)) << 32) | arg_u32(ctx, first + 1);
}

inline void return_s32(MipsContext* ctx, std::int32_t value) {
    ctx->gpr[reg::v0] = sign_extend(static_cast<std::uint32_t>(value));
}

inline void return_u32_zero_extended(MipsContext* ctx, std::uint32_t value) { ctx->gpr[reg::v0] = value; }

inline void return_u64(MipsContext* ctx, std::uint64_t value) {
    ctx->gpr[reg::v0] = sign_extend(static_cast<std::uint32_t>(value >> 32));
    ctx->gpr[reg::v1] = sign_extend(static_cast<std::uint32_t>(value));
}

}  // namespace vexo
