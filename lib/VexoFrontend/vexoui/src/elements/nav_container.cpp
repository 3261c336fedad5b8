// Elements as navigation containers: the candidates a container moves focus between, gathered
// from the tree at each navigation.

#include "vexoui/element.hpp"

#include "vexoui/engine/element.hpp"

namespace vexoui {

// The element registers with the nearest container among its ancestors at the time of this call.
// It is not moved to another container if it is reparented later.
void Element::make_nav_container(NavigationType type) {
    is_nav_container_ = true;
    nav_type_ = type;
    if (Element* container = find_nav_container()) container->nav_candidates_.push_back(this);
}

Element* Element::find_nav_container() const {
    for (Element* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
        if (ancestor->is_nav_container_) return ancestor;
    return nullptr;
}

// Only the element's own visibility counts, not its ancestors'.
NavState Element::get_nav_state() const {
    const engine::ComputedValues& computed = rml_element_->computed();
    // An element that is hidden, disabled by its own flag or has focus set to none is unreachable.
    // Otherwise an automatic tab index makes it focusable, and any other value only lets it
    // contain focus.
    if (!rml_element_->is_visible() || !enabled_ || computed.focus == engine::kw::None) return NavState::Unreachable;
    return computed.tab_index == engine::kw::Auto ? NavState::Focusable : NavState::MayContainFocus;
}

// Reachable descendants are walked depth first. Focusable ones are appended to target's list, and
// the search goes on inside those that may only contain focus.
void Element::collect_focusable_descendants(Element& target) {
    for (Element* child : children_) {
        switch (child->get_nav_state()) {
            case NavState::Unreachable: break;
            case NavState::Focusable: target.nav_candidates_.push_back(child); break;
            case NavState::MayContainFocus: child->collect_focusable_descendants(target); break;
        }
    }
}

// The current element is always kept as a candidate, even when hidden or disabled, so navigation
// can start from it. A nested container rebuilds its own list and is dropped from target again
// when that list stays empty. Children of other elements are gathered flat into target.
void Element::collect_nav_candidates(Element& target, const Element* current) {
    if (!rml_element_->is_visible()) return;
    for (Element* child : children_) {
        if (child == current) {
            target.nav_candidates_.push_back(child);
            continue;
        }
        if (!child->rml_element_->is_visible() || !child->enabled_) continue;
        if (child->get_nav_state() == NavState::Focusable || child->is_nav_container_)
            target.nav_candidates_.push_back(child);
        if (child->is_nav_container_) {
            child->nav_candidates_.clear();
            child->collect_nav_candidates(*child, current);
            if (child->nav_candidates_.empty()) child->collect_focusable_descendants(*child);
            if (child->nav_candidates_.empty()) target.nav_candidates_.pop_back();
        } else {
            child->collect_nav_candidates(target, current);
        }
    }
}

}  // namespace vexoui
