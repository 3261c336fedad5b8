// Pointer input: hover chain, active chain, button events and clicks, dragging, scrollbar dragging.

#include <algorithm>

#include "scrollbars.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/focus_order.hpp"

namespace vexoui::engine {

namespace {

// Sets or clears the bit on the element and every one of its ancestors. A null element does
// nothing.
void set_chain_pseudo(Element* element, std::uint32_t bit, bool on) {
    for (; element; element = element->parent()) element->set_pseudo_class(bit, on);
}

// Stops at the nearest element, itself or an ancestor, whose drag value is not none. That element
// becomes the source only if its value is exactly DragDrag. So a nearer element set to drag-drop,
// block or clone stops any drag from starting.
Element* drag_source(Element* element) {
    for (; element; element = element->parent())
        if (element->computed().drag != kw::DragNone) return element->computed().drag == kw::DragDrag ? element : nullptr;
    return nullptr;
}

// A checkbox flips its checked attribute. An unchecked radio first unchecks every other radio
// input in the owner document with the same name attribute, then checks itself. Checked radios,
// disabled inputs and other input types return without firing "change". The event's value is the
// value attribute, or "on" when there is none, if the input is now checked, and empty otherwise.
void toggle_form_control(Element& element) {
    if (element.tag() != "input" || element.has_attribute("disabled")) return;
    auto type = element.get_attribute("type").value_or("");
    if (type == "checkbox") {
        if (element.has_attribute("checked")) element.remove_attribute("checked");
        else element.set_attribute("checked", "");
    } else if (type == "radio" && !element.has_attribute("checked")) {
        auto name = element.get_attribute("name");
        std::vector<Element*> stack{element.owner_document()};
        while (!stack.empty()) {
            Element* e = stack.back();
            stack.pop_back();
            if (!e) continue;
            if (e != &element && e->tag() == "input" && e->get_attribute("type") == "radio" && e->get_attribute("name") == name)
                e->remove_attribute("checked");
            for (std::size_t i = 0; i < e->child_count(); ++i) stack.push_back(e->child(i));
        }
        element.set_attribute("checked", "");
    } else {
        return;
    }
    Event change("change", &element, true);
    change.set_parameter("value", element.has_attribute("checked") ? element.get_attribute("value").value_or("on") : std::string());
    dispatch_event(change);
}

}  // namespace

// A button below zero leaves the button parameter out. A null target sends nothing.
void Context::dispatch_mouse(const char* type, Element* target, int button, int modifiers) {
    if (!target) return;
    Event event(type, target, true);
    if (button >= 0) event.set_parameter("button", button);
    event.set_parameter("mouse_x", mouse_x_);
    event.set_parameter("mouse_y", mouse_y_);
    event.set_parameter("modifiers", modifiers);
    dispatch_event(event);
}

// Clears hover only on old ancestors that are not in the new chain, then sets it along the whole
// new chain. The pseudo-classes are updated before mouseout and mouseover are sent, so handlers
// see the new state. Either event is skipped when its element is null.
void Context::set_hover(Element* element, int modifiers) {
    if (element == hover_) return;
    Element* old = hover_;
    std::vector<Element*> old_chain, new_chain;
    for (Element* e = old; e; e = e->parent()) old_chain.push_back(e);
    for (Element* e = element; e; e = e->parent()) new_chain.push_back(e);
    for (Element* e : old_chain)
        if (std::find(new_chain.begin(), new_chain.end(), e) == new_chain.end()) e->set_pseudo_class(kHover, false);
    for (Element* e : new_chain) e->set_pseudo_class(kHover, true);
    hover_ = element;
    dispatch_mouse("mouseout", old, -1, modifiers);
    dispatch_mouse("mouseover", element, -1, modifiers);
}

void Context::process_mouse_leave() {
    set_hover(nullptr, 0);
    // -1 marks the pointer as being outside.
    mouse_x_ = mouse_y_ = -1;
}

void Context::set_active(Element* element) {
    set_chain_pseudo(active_, kActive, false);
    active_ = element;
    set_chain_pseudo(active_, kActive, true);
}

// While the slider is being dragged, movement along its axis maps to scroll in proportion. For
// example, a 200 px track with a 50 px slider leaves 150 px of room; with a 600 px scroll range, a
// 30 px move scrolls 30*600/150 = 120 px. After that comes the hit test, hover and mousemove. The
// first move after pressing on a drag source sends dragstart once. Returns whether the pointer is
// over an element.
bool Context::process_mouse_move(float x, float y, int modifiers) {
    mouse_x_ = x;
    mouse_y_ = y;
    if (scroll_drag_) {
        bool vertical = true;
        if (Element* owner = scrollbar_owner(scroll_drag_, &vertical)) {
            // Inside a bar, child 1 is the track and the dragged slider is a child of the bar.
            const auto& track = scroll_drag_->parent()->child(1)->box();
            const auto& slider = scroll_drag_->box();
            float track_room = vertical ? track.height - slider.height : track.width - slider.width;
            float range = vertical ? owner->scroll_height() - owner->client_height()
                                   : owner->scroll_width() - owner->client_width();
            float moved = (vertical ? y : x) - scroll_drag_origin_;
            float scroll = scroll_drag_start_ + (track_room > 0 ? moved * range / track_room : 0);
            if (vertical) owner->set_scroll_top(scroll);
            else owner->set_scroll_left(scroll);
        }
    }
    Element* target = hit_test(x, y);
    set_hover(target, modifiers);
    dispatch_mouse("mousemove", target, -1, modifiers);
    if (drag_) {
        if (!dragging_) {
            dragging_ = true;
            dispatch_mouse("dragstart", drag_, -1, modifiers);
        }
        dispatch_mouse("drag", drag_, -1, modifiers);
    }
    return target != nullptr;
}

bool Context::process_mouse_button_down(int button, int modifiers) {
    // Uses the element found by the last move instead of hit-testing again.
    Element* target = hover_;
    if (!target) return false;
    set_active(target);
    Event event("mousedown", target, true);
    event.set_parameter("button", button);
    event.set_parameter("mouse_x", mouse_x_);
    event.set_parameter("mouse_y", mouse_y_);
    event.set_parameter("modifiers", modifiers);
    // If dispatch_event returns false, or the button is not the primary one, no focus change,
    // scrolling or drag setup happens.
    if (!dispatch_event(event) || button != 0) return true;

    Element* focusable = target;
    while (focusable && !can_take_focus(*focusable)) focusable = focusable->parent();
    if (focusable) focus(focusable);

    bool vertical = true;
    // Pressing the slider starts a thumb drag from the current scroll offset. Pressing the track
    // scrolls one client size toward the pointer. Returning here means a press on a scrollbar
    // never starts an element drag.
    if (Element* owner = scrollbar_owner(target, &vertical)) {
        if (target->tag() == "sliderbar") {
            scroll_drag_ = target;
            scroll_drag_origin_ = vertical ? mouse_y_ : mouse_x_;
            scroll_drag_start_ = vertical ? owner->scroll_top() : owner->scroll_left();
        } else if (target->tag() == "slidertrack") {
            const Element* slider = target->parent()->child(2);
            bool before = vertical ? mouse_y_ < slider->absolute_top() : mouse_x_ < slider->absolute_left();
            float page = (vertical ? owner->client_height() : owner->client_width()) * (before ? -1.f : 1.f);
            if (vertical) owner->set_scroll_top(owner->scroll_top() + page);
            else owner->set_scroll_left(owner->scroll_left() + page);
        }
        return true;
    }
    drag_ = drag_source(target);
    dragging_ = false;
    return true;
}

// Releasing the primary button resets the active element, the slider drag and any element drag.
// dragend is sent only if dragstart was sent. A click needs the primary button, no drag, and the
// pressed element still being hovered after mouseup. If dispatch_event returns true for the click,
// the nearest input at or above the target is toggled.
bool Context::process_mouse_button_up(int button, int modifiers) {
    Element* target = hover_;
    Element* pressed = active_;
    bool was_dragging = dragging_;
    if (button == 0) {
        set_active(nullptr);
        scroll_drag_ = nullptr;
        if (drag_ && dragging_) dispatch_mouse("dragend", drag_, -1, modifiers);
        drag_ = nullptr;
        dragging_ = false;
    }
    if (!target) return false;
    dispatch_mouse("mouseup", target, button, modifiers);
    if (button == 0 && !was_dragging && pressed == target && hover_ == target) {
        Event click("click", target, true);
        click.set_parameter("button", button);
        click.set_parameter("mouse_x", mouse_x_);
        click.set_parameter("mouse_y", mouse_y_);
        click.set_parameter("modifiers", modifiers);
        if (dispatch_event(click)) {
            for (Element* e = target; e; e = e->parent())
                if (e->tag() == "input") {
                    toggle_form_control(*e);
                    break;
                }
        }
    }
    return true;
}

}  // namespace vexoui::engine
