// The program. The game cannot start yet: until the program start, window and audio
// device are in, it sets up its translated-code tables as a game start would, says how
// far the translation is, and exits.

#include <cstdio>

#include "game/tables.hpp"
#include "game_sections.hpp"
#include "vexo/overlays.hpp"

int main() {
    varkon::register_game_sections();
    varkon::register_patches();
    vexo::overlays::init_overlays();
    for (const auto& layout : game::section_layouts) {
        vexo::overlays::load_overlays(layout.rom_offset, layout.vram, layout.size);
    }

    std::size_t built = 0;
    std::size_t reachable = 0;
    for (const auto& entry : game::coverage()) {
        if (entry.built) ++built;
        if (vexo::overlays::find_function(entry.address) != nullptr) ++reachable;
    }
    std::printf("vexo: %zu of %zu game functions are built (%zu reachable by address).\n", built,
                game::coverage().size(), reachable);
    std::printf("vexo: the game cannot be started yet.\n");
    return 0;
}
