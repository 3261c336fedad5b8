#pragma once
// The font files the UI loads from its assets when it starts, registered by the program
// before that.

#include <string>
#include <vector>

namespace vexoui {

// Replaces an earlier registration.
void register_primary_font(const std::string& file_name, const std::string& family);
// Appends a further file, loaded together with the primary one.
void register_font(const std::string& file_name);

const std::string& get_primary_font_file();
// Empty when none is registered.
const std::string& get_primary_font_family();
const std::vector<std::string>& get_font_files();

}  // namespace vexoui
