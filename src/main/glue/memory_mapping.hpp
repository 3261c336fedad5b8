#pragma once
// The game's TLB-mapped code sections and the cartridge ranges it maps into its address
// space, and the 64-bit FPU mode of its thread contexts.

#include <cstddef>
#include <cstdint>

#include "rom_mapping.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/sections.hpp"

namespace varkon {

// Copies the data of the TLB code, maps the game's sections and enables cartridge
// mapping from rom_map_base on.
void map_tlb_code(std::uint8_t* rdram);

// Commits, copies and enters every section that runs below 0x80000000.
void map_tlb_sections(std::uint8_t* rdram, const vexo::SectionRecord* sections, std::size_t count);

void set_fpu_64bit_mode(MipsContext* ctx);
// The game entry's set-up of every new game thread's context.
void setup_thread_context(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
