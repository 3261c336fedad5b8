#pragma once
// The base style sheet every UI document gets beneath its own rules: a body rule of the body
// typography preset and the primary font, a fixed sheet, and the program's "vexo.rcss".

#include <filesystem>
#include <memory>
#include <string>

#include "vexoui/theme.hpp"

namespace vexoui::engine {
class Document;
class StyleSheetContainer;
}  // namespace vexoui::engine

namespace vexoui {

// The body rule for a preset and font family; sizes are written as whole dp.
std::string body_rule(const TypographyPreset& preset, const std::string& font_family);
// The body rule of preset 7 and the primary font family, then the fixed rules; built on first call.
const std::string& get_base_rcss();

// Builds the base sheet from the built-in rules followed by the file at path (a file that cannot be
// read is reported on stderr and the built-in rules apply alone), teaches colour values the theme
// names, and gives every document made afterwards its own rules combined over the base sheet.
void load_base_style_sheet(const std::filesystem::path& path);
// Gives the document its own rules over the base sheet (the base sheet alone when it has none).
void combine_with_base_style_sheet(engine::Document& document);
// Null until load_base_style_sheet runs.
std::shared_ptr<const engine::StyleSheetContainer> base_style_sheet();

}  // namespace vexoui
