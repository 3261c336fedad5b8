#pragma once
// Register access of the parallel host link as its driver does it: every access after a
// PI-idle wait, every write through the register's mirror byte, and the polled wait with
// its two-level count.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::link {

void wait_pi_idle(std::uint8_t* rdram, MipsContext* ctx);
// The low byte of the register at `reg` (the byte load from reg + 1).
std::uint8_t read_reg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg);
// A halfword store of the low byte of `value` at `reg`; no mirror is touched.
void write_reg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t value);
// mirror := (mirror AND keep) OR set, then the register := mirror.
void update(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t keep, std::uint32_t set);

// Polls until (register AND mask) = expected; false after giving up, which sets the
// time-out flag. With no host present it gives up after its first poll.
bool timed_wait(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t mask,
                std::uint32_t expected, std::uint32_t inner_count);

bool flag_set(const std::uint8_t* rdram);
void clear_flag(std::uint8_t* rdram);

}  // namespace game::link
