#pragma once
// Scrollbars of clipping elements: made as non-DOM children when the content overflows, styled by the sheets.

#include <optional>

namespace vexoui::engine {

class Element;
class LayoutEngine;

struct ScrollbarSizes {
    float vertical_width = 0, horizontal_height = 0;
};

// Before an element's content is laid out: the bars it will most likely have, those its overflow keywords
// force and those it had in the last layout. Laying the content out for them first keeps nested scrolling
// elements from laying their content out again at every level.
ScrollbarSizes expected_scrollbars(LayoutEngine& engine, Element& element);

// After an element's content is laid out for the given bars: measures its scroll extent, adds or drops its
// scrollbars (laying the content out again when a bar that came or went changes its content box) and
// places the bars.
void fit_scrollbars(LayoutEngine& engine, Element& element, float content_width, std::optional<float> content_height,
                    float content_size, ScrollbarSizes laid_out);

// Moves the sliderbars to the element's scroll position.
void place_sliders(Element& element);

// The scrolled element a scrollbar part belongs to, or null.
Element* scrollbar_owner(Element* part, bool* vertical = nullptr);

}  // namespace vexoui::engine
