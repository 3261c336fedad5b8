/*
 * Walks the element tree depth first and sends draw calls to a RenderSink: boxes, lines of text,
 * and matched clip push and pop calls. Transform and opacity build up from parent to child.
 * display none cuts off a whole subtree, while hidden visibility skips only an element's own box
 * or text and its children are still visited.
 */
#include "vexoui/engine/render.hpp"

#include "vexoui/engine/document.hpp"

namespace vexoui::engine {

namespace {

void render(const Element& element, RenderSink& sink, const Affine& parent_transform, float parent_opacity) {
    const auto& v = element.computed();
    if (v.display == kw::DisplayNone) return;
    if (element.is_text()) {
        if (v.visibility != kw::Visible) return;
        // Text lines are positioned relative to their offset parent's absolute position. They are
        // drawn with the parent's transform and opacity, since text adds none of its own.
        const Element* reference = element.box().offset_parent;
        float origin_x = reference ? reference->absolute_left() : 0, origin_y = reference ? reference->absolute_top() : 0;
        for (const auto& line : element.text_lines())
            sink.draw_text(element, line, origin_x + line.x, origin_y + line.y, parent_transform, parent_opacity);
        return;
    }
    // The element's own transform is applied first, then its parent's.
    Affine transform = element_transform(element).then(parent_transform);
    // Example: 0.5 opacity inside a 0.5 parent draws at 0.25.
    float opacity = parent_opacity * v.opacity;
    const auto& box = element.box();
    float x = element.absolute_left(), y = element.absolute_top();
    if (v.visibility == kw::Visible) sink.draw_box({&element, x, y, box.width, box.height, transform, opacity});
    bool clip = v.clips();
    // The clip is the box without its borders. It is pushed after the element's own box is drawn,
    // so it affects only descendants, and it is popped once they are done.
    if (clip)
        sink.push_clip(x + box.border.left, y + box.border.top, box.width - box.border.horizontal(),
                       box.height - box.border.vertical(), transform);
    for (const Element* child : paint_order(element)) render(*child, sink, transform, opacity);
    if (clip) sink.pop_clip();
}

}  // namespace

void render_document(const Document& document, RenderSink& sink) {
    // A document that is not shown draws nothing.
    if (document.is_shown()) render(document, sink, {}, 1.f);
}

}  // namespace vexoui::engine
