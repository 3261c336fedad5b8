#pragma once
// Layout of one document: block flow with line boxes, flex, absolute and relative positioning, scroll extents.
//
// The dialect is smaller than CSS: vertical margins do not collapse; the table display keywords lay out as
// block (inline-table as inline-block); flex containers are single-line, size their items by the CSS flex
// rules (flexible lengths with freezing, fit-content and clamped stretched cross sizes) but give them no
// automatic minimum size and take align-items alone (no align-self); text-align justify spreads the
// words of wrapped lines; the padding, border and margin of inline (not inline-block) elements take no
// room on the line; fixed positioning is absolute positioning.

#include <optional>
#include <unordered_map>
#include <vector>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/select_element.hpp"

namespace vexoui::engine {

// Sizes a box is given from outside (by a flex container or an absolute inset pair), border box.
struct GivenSize {
    std::optional<float> width, height;
};

class LayoutEngine {
public:
    LayoutEngine(Context& context, Document& document);
    void run();

    // Lays out an element's box and contents; the caller places it.
    void layout_box(Element& element, float containing_width, std::optional<float> containing_height,
                    GivenSize given = {});
    float max_content_width(Element& element);

    // Content layout of a block container and a flex container; both return the content height.
    float layout_flow(Element& element, float content_width, std::optional<float> content_height);
    float layout_flex(Element& element, float content_width, std::optional<float> content_height);
    float layout_content(Element& element, float content_width, std::optional<float> content_height);
    // A select holds its shown value; its open list hangs below its box.
    float layout_select(SelectElement& select, float content_width);
    void place_select_box(SelectElement& select);
    float layout_inline_run(Element& container, const std::vector<Element*>& run, float content_width, float top);

    void resolve_edges(Element& element, float containing_width);
    void defer_absolute(Element& element, float static_x, float static_y);
    // True for a child that takes no part in its parent's flow: display none (its box cleared) or
    // absolutely positioned (deferred to its containing block, from the given static position).
    bool leaves_flow(Element& child, float static_x, float static_y);
    Context& context() { return context_; }
    Document& document() { return document_; }

private:
    struct PendingAbsolute {
        Element* element;
        float static_x, static_y;  // relative to the parent's border box
    };
    void place_relative(Element& element, float containing_width, std::optional<float> containing_height);
    void place_absolutes(Element& containing_block);
    void layout_absolute(Element& element, Element& containing_block, float static_x, float static_y);
    void measure_scroll_extent(Element& element);

    Context& context_;
    Document& document_;
    std::vector<PendingAbsolute> pending_;
    std::unordered_map<const Element*, float> max_content_cache_;
    std::size_t layouts_left_ = 0;  // boxes this pass may still lay out
};

bool is_inline_level(const Element& element);
std::optional<ImageSize> intrinsic_image_size(LayoutEngine& engine, const Element& element);
float clamp_size(float size, std::optional<float> min, std::optional<float> max);

}  // namespace vexoui::engine
