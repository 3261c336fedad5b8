#pragma once
// Registers the game's sections with the runtime and maps section 0 where the game
// runs it, as the game start does.

#include <cstdint>

#include "game/tables.hpp"
#include "vexo/overlays.hpp"

inline void load_game_section_0() {
    static constexpr std::int32_t overlay_indices[] = {-1};
    const auto sections = game::sections();
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, 1});
    vexo::overlays::init_overlays();
    const game::SectionLayout& layout = game::section_layouts[0];
    vexo::overlays::load_overlays(layout.rom_offset, layout.vram, layout.size);
}
