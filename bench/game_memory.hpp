#pragma once
// RDRAM with the game's code sections entered in the function map, as at a game start, and
// a fresh context in the 64-bit FPU mode for benchmarks that call game code.

#include <cstdint>
#include <iterator>
#include <span>

#include "game/tables.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace bench_game {

// A new RDRAM image with every section committed and loaded; nullptr when one cannot be.
inline std::uint8_t* rdram_with_game_sections() {
    std::uint8_t* memory = vexo::reserve_rdram();
    if (memory == nullptr) return memory;
    std::span<vexo::SectionRecord> sections = game::sections();
    static constexpr std::int32_t overlay_indices[] = {-1};
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, std::size(overlay_indices)});
    vexo::overlays::init_overlays();
    for (const vexo::SectionRecord& section : sections) {
        if (!vexo::commit_mapped_memory(memory, section.vram, section.size)) return nullptr;
        vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
    }
    return memory;
}

inline MipsContext fresh_context(std::uint32_t stack_pointer) {
    MipsContext ctx{};
    vexo::reset_context(ctx);
    vexo::set_fpu_64bit_mode(&ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
    return ctx;
}

}  // namespace bench_game
