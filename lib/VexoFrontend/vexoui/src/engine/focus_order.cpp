/*
 * Finds the next or previous tab stop in document order for keyboard focus. The depth-first search
 * skips any subtree whose root is text, undisplayed, not visible or has focus none, and stops at
 * the first element whose tab index is auto. find_next_tab_element first looks through the start's
 * own descendants (forward only). It then tries the later or earlier siblings of each ancestor
 * while climbing, and finally wraps to the document and its whole tree.
 */
#include "vexoui/engine/focus_order.hpp"

#include "vexoui/engine/document.hpp"

namespace vexoui::engine {

namespace {

bool displayed(const Element& element) { return element.computed().display != kw::DisplayNone; }

Element* search_children(Element& element, bool forward);

// Depth-first search of a subtree for its first tab stop in the given direction.
Element* search(Element& element, bool forward) {
    const auto& v = element.computed();
    if (element.is_text() || !displayed(element) || v.visibility != kw::Visible || v.focus == kw::None) return nullptr;
    // The stop is returned without looking at its children, so going forward a focusable container
    // is reached before its descendants.
    if (v.tab_index == kw::Auto) return &element;
    return search_children(element, forward);
}

Element* search_children(Element& element, bool forward) {
    std::size_t count = element.child_count();
    for (std::size_t i = 0; i < count; ++i)
        if (Element* found = search(*element.child(forward ? i : count - 1 - i), forward)) return found;
    return nullptr;
}

// Requires a parent; returns child_count when the element is not among its parent's DOM children.
std::size_t index_in_parent(const Element& element) {
    const Element* parent = element.parent();
    for (std::size_t i = 0; i < parent->child_count(); ++i)
        if (parent->child(i) == &element) return i;
    return parent->child_count();
}

}  // namespace

bool is_shown_in_tree(const Element& element) {
    if (element.computed().visibility != kw::Visible) return false;
    for (const Element* e = &element; e; e = e->parent())
        if (!displayed(*e)) return false;
    return true;
}

bool can_take_focus(const Element& element) {
    return !element.is_text() && is_shown_in_tree(element) && element.computed().focus != kw::None;
}

bool is_tab_stop(const Element& element) { return can_take_focus(element) && element.computed().tab_index == kw::Auto; }

Element* find_next_tab_element(Element& element, bool forward) {
    Document* document = element.owner_document();
    if (!document) return nullptr;
    // Going backward, the start's descendants are skipped because they follow it in document
    // order.
    if (forward)
        if (Element* found = search_children(element, true)) return found;
    Element* current = &element;
    // The climb ends at the document or at a non-DOM child, since such a child would not be found
    // among its parent's DOM children.
    while (current != document && current->parent() && current->is_dom_child()) {
        Element* parent = current->parent();
        std::size_t index = index_in_parent(*current);
        if (forward) {
            for (std::size_t i = index + 1; i < parent->child_count(); ++i)
                if (Element* found = search(*parent->child(i), true)) return found;
        } else {
            // Counts from index-1 down to 0; with index 0 the body never runs.
            for (std::size_t i = index; i-- > 0;)
                if (Element* found = search(*parent->child(i), false)) return found;
        }
        current = parent;
    }
    // Nothing was found on the way up, so the search wraps: the document itself comes first unless
    // it was the start, then its whole tree from the front, or from the back when going backward.
    if (&element != document && is_tab_stop(*document)) return document;
    return search_children(*document, forward);
}

}  // namespace vexoui::engine
