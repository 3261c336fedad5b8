#pragma once
// Copies of cartridge ranges mapped into the game's address space on request.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace varkon {

// First game address of cartridge mappings, and the exclusive end of the mappable range.
inline constexpr std::uint32_t rom_map_base = 0x800000;
inline constexpr std::uint32_t rom_map_limit = 0x7F000000;

// Cartridge mappings start at this address's page or later.
void set_rom_map_base(std::uint32_t address);

// a0 size in bytes, a2 cartridge address (low 28 bits): v0 = game address of a copy of
// that cartridge range in fresh pages, or 0.
void varkon_map_rom(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
