/*
 * Reads the 64-bit count with osGetTime, with the high word from v0 and the low word from v1.
 * Intervals are scaled by multiplying the difference by 64 and dividing with the game's __udivdi3.
 */
#include "console_time.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::console_time {

std::uint64_t now(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, osGetTime, {});
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0])) << 32 |
           static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v1]);
}

std::uint64_t scaled_interval(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t now, std::uint64_t since,
                              std::uint64_t divisor) {
    return abi::call_u64(rdram, ctx, __udivdi3, (now - since) * 64, divisor);
}

float scaled_nanoseconds(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t since, std::uint32_t scale) {
    // A divisor of 3 with the factor 64 turns counts into nanoseconds: one second is 46,875,000
    // counts, and 46,875,000 * 64 / 3 = 1,000,000,000.
    const std::uint64_t ns = scaled_interval(rdram, ctx, now(rdram, ctx), since, 3);
    return static_cast<float>(ns) * vexo::load_f32(rdram, scale);
}

}  // namespace game::console_time
