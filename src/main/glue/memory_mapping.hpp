#pragma once
// The game's TLB-mapped code sections and the cartridge ranges it maps into its address
// space, and the 64-bit FPU mode of its thread contexts.

#include <cstddef>
#include <cstdint>

#include "vexo/mips_context.hpp"
#include "vexo/sections.hpp"

namespace varkon {

// First game address of cartridge mappings, and the exclusive end of the mappable range.
inline constexpr std::uint32_t rom_map_base = 0x800000;
inline constexpr std::uint32_t rom_map_limit = 0x7F000000;

// Copies the data of the TLB code, maps the game's sections and enables cartridge
// mapping from rom_map_base on.
void map_tlb_code(std::uint8_t* rdram);

// Commits, copies and enters every section that runs below 0x80000000.
void map_tlb_sections(std::uint8_t* rdram, const vexo::SectionRecord* sections, std::size_t count);

void set_fpu_64bit_mode(MipsContext* ctx);
// The game entry's set-up of every new game thread's context.
void setup_thread_context(std::uint8_t* rdram, MipsContext* ctx);

// Cartridge mappings start at this address's page or later.
void set_rom_map_base(std::uint32_t address);

// a0 size in bytes, a2 cartridge address (low 28 bits): v0 = game address of a copy of
// that cartridge range in fresh pages, or 0.
void varkon_map_rom(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
