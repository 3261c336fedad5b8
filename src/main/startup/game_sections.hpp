#pragma once
// Registration of the game's translated code sections and of the port's patch section
// with the runtime.

#include <cstdint>
#include <span>

#include "vexo/mips_context.hpp"
#include "vexo/sections.hpp"

namespace varkon {

// The game's two translated sections (the program passes the generated tables) as one
// section table (three section slots: the third is the patch section's) and an overlay
// index table of one entry, -1.
void register_game_sections(std::span<vexo::SectionRecord> sections);
// The sections last registered by register_game_sections.
std::span<vexo::SectionRecord> game_sections();

// The port's patch section: 8 bytes of MIPS code at vexo::overlays::patch_section_vram
// (return 1) whose native body is varkon_stub_one_e, exported to mods as
// "v3_patches_version".
void register_patches();

// The native body of the patch section's one function: v0 = 1.
void varkon_stub_one_e(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
