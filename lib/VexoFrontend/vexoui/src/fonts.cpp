#include "vexoui/fonts.hpp"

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

}  // namespace vexoui
