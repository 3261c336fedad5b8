#pragma once
// The game's cartridge DMA, its completion message, its clock-rate variable and its
// Status-register reads, answered natively.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

inline constexpr std::uint64_t console_count_rate = 46875000;

// The queue (game address of an OSMesgQueue, 0 for none) and message that every
// varkon_pi_dma transfer completes with.
void varkon_set_pi_done_message(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message);

// a0 direction (0 reads the cartridge; writes are refused), a1 cartridge address, a2
// RDRAM game address, a3 size: copies and sends the completion message; v0 = 0.
void varkon_pi_dma(std::uint8_t* rdram, MipsContext* ctx);

// Stores console_count_rate in the game's 64-bit variable at `address`.
void varkon_set_clock_rate(std::uint8_t* rdram, std::uint32_t address);

// v0 = the cop0 Status word, sign-extended.
void varkon_get_status_register(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
