/*
 * Holds the font file names a program registers and loads them into a FontEngine. Registration
 * only stores names in globals, so register_primary_font and register_font must run before
 * load_registered_faces. Loading follows a fixed order: the emoji face (the only one loaded with
 * true), the prompt font, the primary font, then the extra fonts in registration order. A missing
 * primary font throws std::runtime_error after the first two faces are already loaded.
 */
#include "vexoui/fonts.hpp"

#include <stdexcept>

#include "vexoui/engine/font_engine.hpp"
#include "vexoui/program_config.hpp"

namespace vexoui {

namespace {

std::string primary_font_file;
std::string primary_font_family;
std::vector<std::string> font_files;

}  // namespace

void register_primary_font(const std::string& file_name, const std::string& family) {
    primary_font_file = file_name;
    primary_font_family = family;
}

void register_font(const std::string& file_name) { font_files.push_back(file_name); }

const std::string& get_primary_font_file() { return primary_font_file; }
const std::string& get_primary_font_family() { return primary_font_family; }
const std::vector<std::string>& get_font_files() { return font_files; }

void load_registered_faces(engine::FontEngine& fonts) {
    fonts.load_face_file(asset_path("NotoEmoji-Regular.ttf").string(), true);
    fonts.load_face_file(asset_path("promptfont/promptfont.ttf").string(), false);
    if (get_primary_font_file().empty()) {
        throw std::runtime_error("No primary font was registered with vexoui::register_primary_font");
    }
    fonts.load_face_file(asset_path(get_primary_font_file()).string(), false);
    for (const std::string& file : get_font_files()) fonts.load_face_file(asset_path(file).string(), false);
}

}  // namespace vexoui
