/*
 * Builds the base RCSS from a body rule and fixed rules, then parses it and merges a style sheet
 * file on top. The result is stored under sheet_mutex. After that, a document load hook combines
 * it into each document the engine loads. Documents loaded before load_base_style_sheet runs do
 * not get the base sheet through the hook.
 */
#include "vexoui/base_style_sheet.hpp"
#include "vexoui/widgets/color_element.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "ui_documents.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/style_sheet.hpp"
#include "vexoui/engine/value_parser.hpp"
#include "vexoui/fonts.hpp"

namespace vexoui {

namespace {

// Appended after the generated body rule. PrimaryL names a theme colour, which needs the colour
// parser registered before parsing.
constexpr const char* kFixedRules = R"(*, *:before, *:after { box-sizing: border-box; }
div, p, h1 { display: block; }
em { font-style: italic; }
strong { font-weight: bold; }
select { text-align: left; }
p { text-align: left; }
input.text, input.password, select, textarea { height: auto; }
input.radio { flex: 0; width: 0dp; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; tab-index: auto; focus: auto; }
input.checkbox { width: 20dp; height: 20dp; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; tab-index: auto; focus: auto; }
scrollbarvertical, scrollbarhorizontal { margin: 0; border: 0; }
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack { background: PrimaryL; opacity: 0.05; }
scrollbarvertical sliderbar, scrollbarhorizontal sliderbar { border-radius: 5dp; background: PrimaryL; opacity: 0.1; }
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) { opacity: 0.2; }
scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active { opacity: 0.3; }
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc { width: 0; height: 0; }
scrollbarvertical { width: 12dp; }
scrollbarvertical slidertrack { width: 12dp; }
scrollbarvertical sliderbar { width: 12dp; }
scrollbarhorizontal { height: 12dp; }
scrollbarhorizontal slidertrack { height: 12dp; }
scrollbarhorizontal sliderbar { height: 12dp; }
)";

constexpr int kBodyPreset = 7;

// Guards base_sheet, which load_base_style_sheet replaces and base_style_sheet reads.
std::mutex sheet_mutex;
std::shared_ptr<engine::StyleSheetContainer> base_sheet;

}  // namespace

void combine_with_base_style_sheet(engine::Document& document) {
    const std::shared_ptr<const engine::StyleSheetContainer> base = base_style_sheet();
    // Without a loaded base sheet, documents keep their own sheet unchanged.
    if (!base) return;
    const std::shared_ptr<engine::StyleSheetContainer>& own = document.style_sheet();
    // A document with no sheet of its own gets the base combined into an empty container.
    document.set_style_sheet(own ? own->combine(*base) : engine::StyleSheetContainer().combine(*base));
}

std::string body_rule(const TypographyPreset& preset, const std::string& font_family) {
    // Truncates toward zero before adding the unit, so 14.7 becomes "14dp" and -0.5 becomes "0dp".
    const auto whole_dp = [](float value) { return std::to_string(static_cast<long long>(value)) + "dp"; };
    return "body {\n"
           "  width: 100%;\n"
           "  height: 100%;\n"
           "  color: Text;\n"
           "  font-size: " + whole_dp(preset.size) + ";\n"
           "  letter-spacing: " + whole_dp(preset.letter_spacing) + ";\n"
           "  line-height: " + whole_dp(preset.line_height) + ";\n"
           "  font-style: " + (preset.style == 0 ? "normal" : "italic") + ";\n"
           "  font-weight: " + std::to_string(preset.weight) + ";\n"
           "  font-family: \"" + font_family + "\";\n"
           "}\n";
}

const std::string& get_base_rcss() {
    // Built once on the first call, so later font or preset changes do not reach it.
    static const std::string text =
        body_rule(typography_preset(kBodyPreset), get_primary_font_family()) + "\n" + kFixedRules;
    return text;
}

void load_base_style_sheet(const std::filesystem::path& path) {
    // The sheets name theme colours.
    register_color_property_parser();
    std::shared_ptr<engine::StyleSheetContainer> sheet = engine::StyleSheetContainer::parse(get_base_rcss(), "vexoui base styles");
    std::ifstream file(path, std::ios::binary);
    if (file) {
        // Reads the whole file as raw bytes and merges its rules onto the built-in sheet.
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        sheet->merge(*engine::StyleSheetContainer::parse(text, path.string()));
    } else {
        std::fprintf(stderr, "Failed to read the style sheet \"%s\"; the built-in styles apply alone.\n", path.string().c_str());
    }
    {
        std::lock_guard lock(sheet_mutex);
        // The new sheet replaces the old one under the lock, so readers get either the old pointer
        // or the new one.
        base_sheet = std::move(sheet);
    }
    // Installed after the sheet is stored, so the hook finds a sheet from the first document it
    // sees.
    ui_engine_context().set_document_load_hook(combine_with_base_style_sheet);
}

std::shared_ptr<const engine::StyleSheetContainer> base_style_sheet() {
    // Returns a shared copy of the pointer, so the caller's sheet stays alive even if a later load
    // replaces it.
    std::lock_guard lock(sheet_mutex);
    return base_sheet;
}

}  // namespace vexoui
