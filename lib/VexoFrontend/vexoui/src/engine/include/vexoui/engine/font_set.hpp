#pragma once
// The faces a program registers, loaded from its font folder, with the system's DejaVu faces behind
// them as fallbacks: a registered file that is missing or damaged is reported and the fallbacks draw.

#include <string>
#include <vector>

#include "vexoui/engine/font_engine.hpp"

namespace vexoui::engine {

struct FontSet {
    std::string folder;               // where the registered files are
    std::vector<std::string> files;   // relative to the folder; the primary face first
    std::vector<std::string> fallbacks = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
};

// Returns how many faces loaded. File names that are absolute or climb out of the folder are refused.
int load_font_set(FontEngine& fonts, const FontSet& set);

}  // namespace vexoui::engine
