#pragma once
// Which elements can take the focus, and the order the tab key moves it in.

namespace vexoui::engine {

class Element;

// Displayed with all its ancestors, and visibility visible.
bool is_shown_in_tree(const Element& element);
// Shown, and its focus property is not none.
bool can_take_focus(const Element& element);
// Can take focus and its tab-index is auto.
bool is_tab_stop(const Element& element);

// The next (or previous) tab stop after `element` in its document, wrapping to the start; the document
// itself counts when it is a tab stop. Null when there is none.
Element* find_next_tab_element(Element& element, bool forward);

}  // namespace vexoui::engine
