#pragma once
// The console's 64-bit count (46,875,000 a second) and the intervals the game measures
// with it.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::console_time {

// osGetTime: the count, high word from v0 and low word from v1.
std::uint64_t now(std::uint8_t* rdram, MipsContext* ctx);
// (now - since) * 64 / divisor, the division done by the game's own 64-bit routine.
std::uint64_t scaled_interval(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t now, std::uint64_t since,
                              std::uint64_t divisor);
// An interval in nanoseconds as a float, times the float constant at `scale`.
float scaled_nanoseconds(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t since, std::uint32_t scale);

}  // namespace game::console_time
