#pragma once
// The register context every translated function works on, and the function shape they
// share. Offline-compiled mod libraries are built against this exact layout.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct MipsContext {
    std::uint64_t gpr[32];       // r0..r31, 32-bit results sign-extended; r0 stays 0
    std::uint64_t fpr[32];       // 8-byte slots: singles in the low 4 bytes, doubles whole
    std::uint64_t reserved[2];
    std::uint8_t* odd_fpr_base;  // where odd single registers live (see fpr_f32 below)
    std::uint32_t cop0_status;
    std::uint8_t fpu_64bit_mode; // 1 in the 64-bit FPU mode, 0 in the 32-bit mode
};

static_assert(offsetof(MipsContext, gpr) == 0x000);
static_assert(offsetof(MipsContext, fpr) == 0x100);
static_assert(offsetof(MipsContext, reserved) == 0x200);
static_assert(offsetof(MipsContext, odd_fpr_base) == 0x210);
static_assert(offsetof(MipsContext, cop0_status) == 0x218);
static_assert(offsetof(MipsContext, fpu_64bit_mode) == 0x21C);
static_assert(sizeof(MipsContext) == 544);

using MipsFunction = void (*)(std::uint8_t* rdram, MipsContext* ctx);

namespace vexo {

// Register numbers of the console's ABI.
namespace reg {
enum : unsigned {
    zero = 0, at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7,
    t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13, t6 = 14, t7 = 15,
    s0 = 16, s1 = 17, s2 = 18, s3 = 19, s4 = 20, s5 = 21, s6 = 22, s7 = 23,
    t8 = 24, t9 = 25, k0 = 26, k1 = 27, gp = 28, sp = 29, s8 = 30, ra = 31,
};
}  // namespace reg

// A 32-bit result as registers hold it.
constexpr std::uint64_t sign_extend(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// A fresh context: all zero, in the 32-bit FPU mode.
inline void reset_context(MipsContext& ctx) {
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.odd_fpr_base = reinterpret_cast<std::uint8_t*>(&ctx.fpr[0]) + 4;
}

// Single-precision registers: f(2k) is the low half of slot 2k, f(2k+1) sits at
// odd_fpr_base + 16k (the high half of slot 2k in the 32-bit mode, slot 2k+1 in the
// 64-bit mode).
inline std::uint8_t* fpr_single_slot(MipsContext* ctx, unsigned n) {
    return (n & 1) ? ctx->odd_fpr_base + 8 * (n - 1) : reinterpret_cast<std::uint8_t*>(&ctx->fpr[n]);
}

inline std::uint32_t fpr_u32(MipsContext* ctx, unsigned n) {
    std::uint32_t value;
    std::memcpy(&value, fpr_single_slot(ctx, n), 4);
    return value;
}

inline void set_fpr_u32(MipsContext* ctx, unsigned n, std::uint32_t value) {
    std::memcpy(fpr_single_slot(ctx, n), &value, 4);
}

inline float fpr_f32(MipsContext* ctx, unsigned n) {
    float value;
    std::memcpy(&value, fpr_single_slot(ctx, n), 4);
    return value;
}

inline void set_fpr_f32(MipsContext* ctx, unsigned n, float value) {
    std::memcpy(fpr_single_slot(ctx, n), &value, 4);
}

inline double fpr_f64(const MipsContext* ctx, unsigned n) {
    double value;
    std::memcpy(&value, &ctx->fpr[n], 8);
    return value;
}

inline void set_fpr_f64(MipsContext* ctx, unsigned n, double value) {
    std::memcpy(&ctx->fpr[n], &value, 8);
}

}  // namespace vexo
