/*
 * Computes the style values of every element in a tree. Each element starts from the values it
 * inherits from its parent, takes a display default from its tag, then has its matched sheet rules
 * and its own local properties layered by specificity and source order before they are applied.
 * resolve walks the tree depth first and recomputes an element only when it, or an ancestor that
 * was recomputed, is dirty. It passes each element's new values down as the parent values of its
 * children. resolve_styles starts an unforced walk at the document; resolve_subtree forces a full
 * recompute under parent values the caller gives.
 */
#include "style_resolver.hpp"

#include <algorithm>
#include <array>

#include "vexoui/engine/document.hpp"

namespace vexoui::engine {

namespace {

// Tags in the first list are block and tags in the second inline-block; any other tag, including
// unknown ones, is inline. The match is an exact string comparison, so case matters.
int default_display(const std::string& tag) {
    static const char* const blocks[] = {"body", "div", "p", "h1", "h2", "h3", "scrollbarvertical",
                                         "scrollbarhorizontal", "slidertrack", "sliderbar", "sliderarrowdec",
                                         "sliderarrowinc", "selectbox", "option"};
    static const char* const inline_blocks[] = {"input", "button", "img", "svg", "select", "textarea"};
    for (auto* t : blocks)
        if (tag == t) return kw::Block;
    for (auto* t : inline_blocks)
        if (tag == t) return kw::InlineBlock;
    return kw::Inline;
}

// Only these inherited properties are copied; the rest keep their ComputedValues defaults. With no
// parent, as at the document root, the result is all defaults.
ComputedValues inherit_from(const ComputedValues* parent) {
    ComputedValues v;
    if (!parent) return v;
    v.colour = parent->colour;
    v.cursor = parent->cursor;
    v.font_family = parent->font_family;
    v.font_size = parent->font_size;
    v.font_style = parent->font_style;
    v.font_weight = parent->font_weight;
    v.letter_spacing = parent->letter_spacing;
    v.line_height = parent->line_height;
    v.text_align = parent->text_align;
    v.white_space = parent->white_space;
    v.text_transform = parent->text_transform;
    v.visibility = parent->visibility;
    v.focus = parent->focus;
    v.pointer_events = parent->pointer_events;
    return v;
}

using Cascade = std::array<const Property*, kPropertyCount>;

// The result is built in layers, each overriding the one before: inherited values, tag defaults,
// sheet rules, then local properties.
ComputedValues compute(const Element& element, const ComputedValues* parent, const StyleSheetContainer* sheet,
                       float dp_ratio) {
    ComputedValues values = inherit_from(parent);
    // Text nodes keep only inherited values; no tag default, rule or local property reaches them.
    if (element.is_text()) return values;
    values.display = default_display(element.tag());
    // This weight is set before the cascade, so a matching rule or a local font-weight still
    // overrides it.
    if (element.tag() == "b" || element.tag() == "strong") values.font_weight = 700;

    // One slot per property id holds the winning declaration; a null slot leaves the inherited or
    // default value.
    Cascade cascade{};
    if (sheet) {
        std::vector<const Rule*> matched;
        for (const auto& rule : sheet->rules())
            if (rule.selector.matches(element)) matched.push_back(&rule);
        // The sort is ascending by specificity, then by order, so later writes in the loop below
        // win. For example, an id rule (weight 1<<20) is written after a class rule (1<<10) and
        // overwrites it.
        std::stable_sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
            return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                                       : a->order < b->order;
        });
        for (const Rule* rule : matched)
            for (const auto& [id, property] : *rule->declarations) cascade[static_cast<std::size_t>(id)] = &property;
    }
    // Local properties are written last, so they beat every sheet rule whatever its specificity.
    for (const auto& [id, property] : element.local_properties()) cascade[static_cast<std::size_t>(id)] = &property;

    // Relative font sizes resolve against the parent's size; at the root, the default font size is
    // used instead.
    float parent_font_size = parent ? parent->font_size : values.font_size;
    // Font size is applied before every other property and is skipped in the loop below, so it is
    // in place before the others are applied.
    if (auto* size = cascade[static_cast<std::size_t>(PropertyId::FontSize)])
        apply_property(values, PropertyId::FontSize, *size, parent_font_size, dp_ratio);
    // Index 0 is never applied here.
    for (std::size_t i = 1; i < kPropertyCount; ++i)
        if (cascade[i] && static_cast<PropertyId>(i) != PropertyId::FontSize)
            apply_property(values, static_cast<PropertyId>(i), *cascade[i], parent_font_size, dp_ratio);
    return values;
}

void resolve(Element& element, const ComputedValues* parent, const StyleSheetContainer* sheet, float dp_ratio,
             bool force) {
    // Unforced walks skip any subtree in which no element is marked dirty.
    if (!force && !element.subtree_style_dirty()) return;
    // Once an element is recomputed, force becomes true, so every descendant is recomputed too
    // because each one inherits from the new values.
    if (force || element.style_dirty()) {
        element.set_computed(compute(element, parent, sheet, dp_ratio));
        force = true;
    }
    // Non-DOM children are styled as well, each under this element's new computed values.
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i)
        resolve(*element.child(i), &element.computed(), sheet, dp_ratio, force);
    // The subtree flag is cleared only after all children have been resolved.
    element.clear_subtree_style_dirty();
}

}  // namespace

void resolve_styles(Document& document, float dp_ratio) {
    // The document is the root: it has no parent values and uses its own sheet. When that sheet is
    // null, only defaults, tag rules and local properties apply.
    resolve(document, nullptr, document.style_sheet().get(), dp_ratio, false);
}

}  // namespace vexoui::engine

namespace vexoui::engine {

void resolve_subtree(Element& element, const ComputedValues* parent, const StyleSheetContainer* sheet,
                     float dp_ratio) {
    // The walk is forced, so the whole subtree is recomputed even when no dirty flag is set.
    resolve(element, parent, sheet, dp_ratio, true);
}

}  // namespace vexoui::engine
