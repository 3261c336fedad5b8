/*
 * Finds the topmost element under a point. Shown root elements are walked starting from the top of
 * the context's order, and each tree is walked in reverse paint order.
 */
#include <algorithm>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/geometry.hpp"

namespace vexoui::engine {

namespace {

// The point is in document coordinates with every ancestor's transform already undone.
Element* hit(Element& element, float x, float y) {
    const auto& v = element.computed();
    if (v.display == kw::DisplayNone || element.is_text()) return nullptr;
    // The element's own transform is undone here, and children receive this transformed point.
    element_transform(element).inverse().apply(x, y);
    const auto& box = element.box();
    float left = element.absolute_left(), top = element.absolute_top();
    bool inside = x >= left && x < left + box.width && y >= top && y < top + box.height;
    bool inside_padding = x >= left + box.border.left && x < left + box.width - box.border.right &&
                          y >= top + box.border.top && y < top + box.height - box.border.bottom;
    // A clipping element lets its children be hit only inside its border.
    if (!v.clips() || inside_padding) {
        auto children = paint_order(element);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (Element* found = hit(**it, x, y)) return found;
    }
    // An element that is not visible or has pointer-events none is never returned itself, but its
    // children were already tested and can still be hit.
    if (inside && v.visibility == kw::Visible && v.pointer_events != kw::None) return &element;
    return nullptr;
}

}  // namespace

Element* Context::hit_test(float x, float y) const {
    // Later entries of order_ are searched first because they sit above earlier ones.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->is_shown())
            if (Element* found = hit(**it, x, y)) return found;
    return nullptr;
}

}  // namespace vexoui::engine
