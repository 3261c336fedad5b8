#pragma once
// The font files the UI loads from its assets when it starts, registered by the program
// before that.

#include <string>
#include <vector>

namespace vexoui {

namespace engine {
class FontEngine;
}

// Replaces an earlier registration.
void register_primary_font(const std::string& file_name, const std::string& family);
// Appends a further file, loaded together with the primary one.
void register_font(const std::string& file_name);

const std::string& get_primary_font_file();
// Empty when none is registered.
const std::string& get_primary_font_family();
const std::vector<std::string>& get_font_files();

// Loads the UI's faces from the assets folder of the current folder, in the order the UI starts
// with: the fallback face "NotoEmoji-Regular.ttf", the button-glyph face
// "promptfont/promptfont.ttf", the primary font, then the further files. A face that does not load
// is reported by the engine and skipped. Without a primary font it throws std::runtime_error once
// the two built-in faces are loaded.
void load_registered_faces(engine::FontEngine& fonts);

}  // namespace vexoui
