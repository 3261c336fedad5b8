#include "text_field_painter.hpp"

#include <algorithm>
#include <cmath>

#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::engine {

void paint_text_field(FontEngine& fonts, const InputElement& field, float x, float y, float width, float height,
                      float opacity, const MeshSink& sink) {
    const ComputedValues& font = field.computed();
    std::string text = field.shown_text();
    std::string_view view(text);
    auto offset_x = [&](std::size_t bytes) { return fonts.string_width(view.substr(0, bytes), font); };
    float caret_x = offset_x(field.shown_caret());
    float scroll = std::max(0.f, caret_x + 1 - width);
    float line = font.line_height > 0 ? font.line_height : fonts.line_height(font);
    float top = y + std::max(0.f, (height - line) / 2);
    Colour colour = font.colour;
    colour.alpha = static_cast<std::uint8_t>(std::lround(colour.alpha * std::clamp(opacity, 0.f, 1.f)));

    bool focused = (field.pseudo_classes() & kFocus) != 0;
    if (focused && field.shown_selection_start() != field.shown_selection_end()) {
        Colour highlight = colour;
        highlight.alpha = static_cast<std::uint8_t>(highlight.alpha / 3);
        Mesh mesh;
        append_quad(mesh, x - scroll + offset_x(field.shown_selection_start()), top,
                    x - scroll + offset_x(field.shown_selection_end()), top + line, highlight);
        sink(std::move(mesh), -1);
    }
    draw_glyph_run(fonts, font, view, x - scroll, top, colour, sink);
    if (focused) {
        Mesh mesh;
        float at = std::round(x - scroll + caret_x);
        append_quad(mesh, at, top, at + 1, top + line, colour);
        sink(std::move(mesh), -1);
    }
}

}  // namespace vexoui::engine
