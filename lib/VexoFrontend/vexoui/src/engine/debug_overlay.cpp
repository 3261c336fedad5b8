/*
 * Pressing F8 toggles an overlay that outlines, with 1px lines, the box of every element in each
 * shown document, skipping text nodes and display:none subtrees. The hovered element gets a
 * highlighted outline and a label with its tag, id, rounded position and size. All lines and the
 * label background go into one mesh drawn with the white texture. The label glyphs arrive as one
 * mesh per atlas page and are drawn after it, in screen space with no clipping.
 */
#include "vexoui/engine/debug_overlay.hpp"

#include <cmath>
#include <cstdio>

#include "box_geometry.hpp"
#include "glyph_run.hpp"
#include "vexoui/engine/geometry.hpp"

namespace vexoui::engine {

namespace {

constexpr Colour kOutline{0, 200, 255, 160};
constexpr Colour kHovered{255, 80, 0, 255};
constexpr Colour kLabelBackground{0, 0, 0, 200};
constexpr Colour kLabelText{255, 255, 255, 255};

// Four 1px quads along the edges, drawn inside the box.
void outline(Mesh& mesh, float x, float y, float w, float h, Colour c) {
    append_quad(mesh, x, y, x + w, y + 1, c);
    append_quad(mesh, x, y + h - 1, x + w, y + h, c);
    append_quad(mesh, x, y, x + 1, y + h, c);
    append_quad(mesh, x + w - 1, y, x + w, y + h, c);
}

void outline_tree(const Element& element, Mesh& mesh) {
    // display:none stops the walk, so nothing under that element is outlined.
    if (element.computed().display == kw::DisplayNone || element.is_text()) return;
    const auto& box = element.box();
    // A box with no area is not outlined, but its children are still visited.
    if (box.width > 0 && box.height > 0) outline(mesh, element.absolute_left(), element.absolute_top(), box.width, box.height, kOutline);
    for (const Element* child : paint_order(element)) outline_tree(*child, mesh);
}

void draw(RenderInterface& render, const Mesh& mesh, TextureHandle texture) {
    render.render_geometry(mesh.vertices.data(), static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                           static_cast<int>(mesh.indices.size()), texture, 0, 0);
}

}  // namespace

bool DebugOverlay::process_key_down(int key_identifier) {
    if (key_identifier != KI_F8) return false;
    visible_ = !visible_;
    return true;
}

// Produces for example "div#menu 10,20 300x40". The id part appears only when the element has an
// id.
std::string DebugOverlay::describe(const Element* element) {
    if (!element) return {};
    std::string name = element->tag();
    if (!element->id().empty()) name += "#" + element->id();
    // snprintf truncates anything longer than the 96-byte buffer.
    char box[96];
    std::snprintf(box, sizeof box, " %g,%g %gx%g", std::round(element->absolute_left()), std::round(element->absolute_top()),
                  std::round(element->box().width), std::round(element->box().height));
    return name + box;
}

void DebugOverlay::render(const Context& context, RenderInterface& render, FontEngine& fonts) const {
    if (!visible_) return;
    Mesh lines;
    for (const Document* document : context.shown_documents()) outline_tree(*document, lines);
    const Element* hovered = context.hover_element();
    if (hovered)
        outline(lines, hovered->absolute_left(), hovered->absolute_top(), hovered->box().width, hovered->box().height, kHovered);

    // The label uses default computed values with only the font size set to 12.
    ComputedValues font;
    font.font_size = 12;
    std::string label = describe(hovered);
    std::vector<std::pair<Mesh, int>> text;
    if (!label.empty()) {
        // The background reaches 4px past the text horizontally and 2px past the line height. This
        // matches the glyph origin of (4, 2) used just below.
        append_quad(lines, 0, 0, fonts.string_width(label, font) + 8, fonts.line_height(font) + 4, kLabelBackground);
        draw_glyph_run(fonts, font, label, 4, 2, kLabelText, [&](Mesh mesh, int page) { text.emplace_back(std::move(mesh), page); });
        // The atlas is uploaded after the label's glyphs are rasterised and before their page
        // textures are drawn.
        fonts.atlas().upload(render);
    }
    render.set_transform(nullptr);
    render.enable_scissor_region(false);
    draw(render, lines, kWhiteTexture);
    for (const auto& [mesh, page] : text) draw(render, mesh, fonts.atlas().page_texture(page));
}

}  // namespace vexoui::engine
