// Layout of a select: the shown value fills the content box; the open list is as wide as the select,
// stacks the options and hangs below the select's border box.

#include "layout_engine.hpp"

namespace vexoui::engine {

// Lays the shown value out at the full content width and places it at the select's content-box
// origin plus its own margin. Returns the value's margin-box height as the content height. For an
// empty value it is raised to one line: the select's line_height, or the measurer's line height
// for its style when line_height is not positive.
float LayoutEngine::layout_select(SelectElement& select, float content_width) {
    const auto& sbox = select.box();
    Element& value = select.select_value();
    layout_box(value, content_width, std::nullopt);
    auto& vbox = value.mutable_box();
    vbox.x = sbox.border.left + sbox.padding.left + vbox.margin.left;
    vbox.y = sbox.border.top + sbox.padding.top + vbox.margin.top;
    vbox.offset_parent = &select;
    float content = vbox.height + vbox.margin.vertical();
    if (!value.child_count()) {
        const auto& v = select.computed();
        content = std::max(content, v.line_height > 0 ? v.line_height : context_.measurer().line_height(v));
    }
    return content;
}

void LayoutEngine::place_select_box(SelectElement& select) {
    Element& list = select.select_box();
    auto options = select.options();
    // A hidden list and its options get cleared boxes, so no geometry from an earlier open
    // remains.
    if (list.computed().display == kw::DisplayNone) {
        list.mutable_box() = {};
        for (Element* option : options) option->mutable_box() = {};
        return;
    }
    float width = select.box().width;
    resolve_edges(list, width);
    auto& lbox = list.mutable_box();
    // Options get the width left inside the list's margin, border and padding, never below zero.
    // For example, a 120 wide select whose list has border 1+1, padding 4+4 and no margin gives
    // 110.
    float inner = std::max(0.f, width - lbox.margin.horizontal() - lbox.border.horizontal() - lbox.padding.horizontal());
    float cursor = lbox.border.top + lbox.padding.top;
    for (Element* option : options) {
        if (option->computed().display == kw::DisplayNone) {
            option->mutable_box() = {};
            continue;
        }
        layout_box(*option, inner, std::nullopt);
        auto& obox = option->mutable_box();
        obox.x = lbox.border.left + lbox.padding.left + obox.margin.left;
        obox.y = cursor + obox.margin.top;
        obox.offset_parent = &list;
        cursor += obox.margin.vertical() + obox.height;
    }
    // The list's width is the select's width minus the list's own margins. Its height ends after
    // the last option's bottom margin plus the list's bottom padding and border.
    lbox.width = width - lbox.margin.horizontal();
    lbox.height = cursor + lbox.padding.bottom + lbox.border.bottom;
    lbox.x = lbox.margin.left;
    // Positions are relative to the select, so adding the select's height hangs the list right
    // under it.
    lbox.y = select.box().height + lbox.margin.top;
    lbox.offset_parent = &select;
}

}  // namespace vexoui::engine
