// Focus changes along the chain, and the default actions of Tab and the arrow keys.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/focus_order.hpp"

namespace vexoui::engine {

namespace {

// Lists the element and then each ancestor up to the root. A null element gives an empty chain, so
// focusing from nothing or to nothing works.
std::vector<Element*> chain_of(Element* element) {
    std::vector<Element*> chain;
    for (; element; element = element->parent()) chain.push_back(element);
    return chain;
}

bool in(const std::vector<Element*>& chain, Element* element) {
    return std::find(chain.begin(), chain.end(), element) != chain.end();
}

// Walks depth-first in pre-order, so tab stops come out in document order.
void collect_tab_stops(Element& element, std::vector<Element*>& out) {
    if (is_tab_stop(element)) out.push_back(&element);
    for (std::size_t i = 0; i < element.child_count(); ++i) collect_tab_stops(*element.child(i), out);
}

bool dispatch_key(const char* type, Element& target, int key_identifier, int modifiers) {
    Event event(type, &target, true);
    event.set_parameter("key_identifier", key_identifier);
    event.set_parameter("modifiers", modifiers);
    return dispatch_event(event);
}

}  // namespace

// A null element clears focus. A non-null one must belong to a shown document and be able to take
// focus.
bool Context::focus(Element* element) {
    if (element) {
        Document* document = element->owner_document();
        if (!document || !document->is_shown() || !can_take_focus(*element)) return false;
    }
    if (element == focus_) return true;
    auto old_chain = chain_of(focus_);
    auto new_chain = chain_of(element);
    // The pseudo-class moves before any event runs, so listeners already see the new focus state.
    if (focus_) focus_->set_pseudo_class(kFocus, false);
    focus_ = element;
    if (focus_) focus_->set_pseudo_class(kFocus, true);
    // Every element that left the chain hears blur, deepest first; every element that joined hears focus,
    // outermost first.
    for (Element* e : old_chain)
        if (!in(new_chain, e)) {
            // Elements in both chains hear neither event. For example, moving focus from A to its
            // sibling B under P sends blur to A and focus to B, and nothing to P or above.
            Event event("blur", e, false);
            dispatch_event(event);
        }
    for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it)
        if (!in(old_chain, *it)) {
            Event event("focus", *it, false);
            dispatch_event(event);
        }
    return true;
}

void Context::navigate(int direction) {
    if (!focus_) return;
    const Property& nav = focus_->computed().nav[direction];
    // A string value must be "#" followed by at least one character; anything else leaves focus
    // where it is.
    if (nav.unit == Unit::String) {
        if (nav.text.size() < 2 || nav.text.front() != '#') return;
        if (Element* target = focus_->owner_document()->find_by_id(std::string_view(nav.text).substr(1))) focus(target);
        return;
    }
    // Only the keyword auto leads to spatial navigation; every other value means no move.
    if (nav.unit != Unit::Keyword || nav.keyword != kw::Auto) return;

    // Spatial navigation: the nearest tab stop whose centre lies in the direction, favouring alignment.
    auto centre = [](const Element& e, float& x, float& y) {
        x = e.absolute_left() + e.box().width / 2;
        y = e.absolute_top() + e.box().height / 2;
    };
    float fx, fy;
    centre(*focus_, fx, fy);
    std::vector<Element*> candidates;
    collect_tab_stops(*focus_->owner_document(), candidates);
    Element* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Element* candidate : candidates) {
        if (candidate == focus_) continue;
        float cx, cy;
        centre(*candidate, cx, cy);
        float dx = cx - fx, dy = cy - fy;
        // Direction 0 is up (y decreasing), 1 right, 2 down and 3 left; "along" is how far the
        // candidate's centre lies in that direction.
        float along = direction == 0 ? -dy : direction == 1 ? dx : direction == 2 ? dy : -dx;
        float across = direction == 0 || direction == 2 ? std::fabs(dx) : std::fabs(dy);
        // Candidates less than half a pixel ahead are not in the direction at all.
        if (along <= 0.5f) continue;
        // Sideways offset counts double: a stop 10 ahead and 0 across (score 10) beats one 4 ahead
        // and 4 across (score 12).
        float score = along + 2 * across;
        // The strict comparison keeps the earlier candidate in document order when scores tie.
        if (score < best_score) best_score = score, best = candidate;
    }
    if (best) focus(best);
}

Element* Context::key_target() const {
    if (focus_) return focus_;
    // With nothing focused, keys go to the last shown document.
    auto shown = shown_documents();
    return shown.empty() ? nullptr : shown.back();
}

bool Context::process_key_down(int key_identifier, int modifiers) {
    Element* target = key_target();
    if (!target) return false;
    // A stopped keydown cancels the default action, but the key still counts as handled.
    if (!dispatch_key("keydown", *target, key_identifier, modifiers)) return true;
    if (key_identifier == KI_TAB) {
        // Shift reverses the tab order.
        if (Element* next = find_next_tab_element(*target, (modifiers & KM_SHIFT) == 0)) focus(next);
    } else if (key_identifier >= KI_LEFT && key_identifier <= KI_DOWN) {
        static constexpr int kDirection[] = {3, 0, 1, 2};  // left, up, right, down as nav up, right, down, left
        // The range check and the index both rely on the four key codes being consecutive from
        // KI_LEFT to KI_DOWN.
        navigate(kDirection[key_identifier - KI_LEFT]);
    }
    return true;
}

bool Context::process_key_up(int key_identifier, int modifiers) {
    Element* target = key_target();
    if (!target) return false;
    // Keyup has no default action, so whether it was stopped does not matter.
    dispatch_key("keyup", *target, key_identifier, modifiers);
    return true;
}

bool Context::process_text_input(std::string_view text) {
    Element* target = key_target();
    if (!target) return false;
    Event event("textinput", target, true);
    event.set_parameter("text", std::string(text));
    dispatch_event(event);  // text fields take the text at the target
    return true;
}

}  // namespace vexoui::engine
