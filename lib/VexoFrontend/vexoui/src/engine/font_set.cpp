/*
 * Loads the font files named by a font set into the engine and returns how many faces loaded.
 * Primary files are resolved under the set's folder; fallback files are then loaded as given and
 * marked as fallbacks.
 */
#include "vexoui/engine/font_set.hpp"

#include <filesystem>

namespace vexoui::engine {

namespace {

// A purely lexical check: empty, absolute and root-named paths are rejected, and so is any path
// with a ".." component.
bool stays_inside(const std::filesystem::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

}  // namespace

int load_font_set(FontEngine& fonts, const FontSet& set) {
    int loaded = 0;
    for (const auto& file : set.files) {
        std::filesystem::path relative(file);
        if (!stays_inside(relative)) {
            fonts.report("font file outside the font folder, not loaded: " + file);
            continue;
        }
        loaded += fonts.load_face_file((std::filesystem::path(set.folder) / relative).string()) ? 1 : 0;
    }
    for (const auto& file : set.fallbacks) loaded += fonts.load_face_file(file, true) ? 1 : 0;
    return loaded;
}

}  // namespace vexoui::engine
