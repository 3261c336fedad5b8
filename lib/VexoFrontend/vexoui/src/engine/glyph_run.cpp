/*
 * Lays out one line of text through the font engine and turns its glyphs into textured quads, one
 * mesh per atlas page.
 */
#include "glyph_run.hpp"

#include <map>

namespace vexoui::engine {

float line_baseline(TextMeasurer& measurer, const ComputedValues& font) {
    float natural = measurer.line_height(font);
    float line = font.line_height > 0 ? font.line_height : natural;
    // Half of the extra leading goes above the text: a natural height of 20, a line-height of 30
    // and a font baseline of 16 give 5 + 16 = 21. A line-height of 0 or less uses the natural
    // height.
    return (line - natural) / 2 + measurer.baseline(font);
}

void draw_glyph_run(FontEngine& fonts, const ComputedValues& font, std::string_view text, float x, float y,
                    Colour colour, const MeshSink& sink) {
    if (colour.alpha == 0 || text.empty()) return;
    std::vector<PositionedGlyph> glyphs;
    fonts.layout_glyphs(text, font, x, y + line_baseline(fonts, font), glyphs);
    // std::map keeps pages sorted, so the sink receives one mesh per page used, in ascending page
    // order.
    std::map<int, Mesh> pages;
    // Converts atlas pixel coordinates into 0..1 texture coordinates.
    constexpr float kTexel = 1.f / static_cast<float>(GlyphAtlas::kPageSize);
    for (const auto& g : glyphs) {
        const AtlasSlot& s = g.slot;
        append_quad(pages[s.page], g.x0, g.y0, g.x1, g.y1, colour, static_cast<float>(s.x) * kTexel,
                    static_cast<float>(s.y) * kTexel, static_cast<float>(s.x + s.width) * kTexel,
                    static_cast<float>(s.y + s.height) * kTexel);
    }
    for (auto& [page, mesh] : pages) sink(std::move(mesh), page);
}

}  // namespace vexoui::engine
