#pragma once
// Scrollbars of clipping elements: made as non-DOM children when the content overflows, styled by the sheets.

#include <optional>

namespace vexoui::engine {

class Element;
class LayoutEngine;

// After an element's content is laid out: measures its scroll extent, adds or drops its scrollbars
// (laying the content out again when a vertical bar narrows it) and places the bars.
void fit_scrollbars(LayoutEngine& engine, Element& element, float content_width, std::optional<float> content_height,
                    float content_size);

// Moves the sliderbars to the element's scroll position.
void place_sliders(Element& element);

// The scrolled element a scrollbar part belongs to, or null.
Element* scrollbar_owner(Element* part, bool* vertical = nullptr);

}  // namespace vexoui::engine
