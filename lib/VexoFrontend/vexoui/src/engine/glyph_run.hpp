#pragma once
// Text as glyph quads: one line of text laid out by the font engine, batched by atlas page.

#include <functional>
#include <string_view>

#include "box_geometry.hpp"
#include "vexoui/engine/font_engine.hpp"

namespace vexoui::engine {

using MeshSink = std::function<void(Mesh mesh, int atlas_page)>;

// The line's top-left corner is (x, y); the baseline sits where inline layout put it.
void draw_glyph_run(FontEngine& fonts, const ComputedValues& font, std::string_view text, float x, float y,
                    Colour colour, const MeshSink& sink);

// The baseline's distance from the top of a line of this font.
float line_baseline(TextMeasurer& measurer, const ComputedValues& font);

}  // namespace vexoui::engine
