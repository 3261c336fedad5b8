/*
 * Sets up the game's TLB-mapped memory at start. It copies a fixed cartridge range into RDRAM,
 * then commits, fills and registers as overlays each section that runs below 0x80000000. Last, it
 * enables cartridge mapping from rom_map_base. Every new game thread's context is put into 64-bit
 * FPU mode.
 */
#include "memory_mapping.hpp"

#include <cstdio>

#include "game_sections.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rom.hpp"
#include "vexo/runtime.hpp"

namespace varkon {

namespace {

constexpr std::uint32_t tlb_data_source = 0x10101000;
constexpr std::uint32_t tlb_data_address = 0x80100400;
constexpr std::uint32_t tlb_data_size = 0x80000;

}  // namespace

void map_tlb_code(std::uint8_t* rdram) {
    vexo::copy_rom_to_rdram(rdram, static_cast<std::int32_t>(tlb_data_address), tlb_data_source, tlb_data_size);
    const auto sections = game_sections();
    map_tlb_sections(rdram, sections.data(), sections.size());
    // Cartridge mapping stays disabled until this call sets the first free page.
    set_rom_map_base(rom_map_base);
}

void map_tlb_sections(std::uint8_t* rdram, const vexo::SectionRecord* sections, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const vexo::SectionRecord& section = sections[i];
        // A vram of 0x80000000 or above is negative as an s32, so such a section is skipped.
        if (static_cast<std::int32_t>(section.vram) < 0) continue;
        if (!vexo::commit_mapped_memory(rdram, section.vram, section.size)) {
            std::fprintf(stderr, "Couldn't make the TLB section at 0x%08X accessible\n", section.vram);
            // A section that cannot be committed is neither copied nor registered; the remaining
            // sections are still mapped.
            continue;
        }
        vexo::copy_rom_to_rdram(rdram, section.vram, section.rom_offset + vexo::cartridge_bus_base, section.size);
        vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
    }
}

void set_fpu_64bit_mode(MipsContext* ctx) { vexo::set_fpu_64bit_mode(ctx); }

void setup_thread_context(std::uint8_t*, MipsContext* ctx) { set_fpu_64bit_mode(ctx); }

}  // namespace varkon
