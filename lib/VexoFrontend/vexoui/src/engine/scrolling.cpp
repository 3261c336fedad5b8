// Wheel scrolling, scroll-into-view with the nearest alignment, and smooth scrolling over frames.

#include <algorithm>
#include <cmath>

#include "vexoui/engine/context.hpp"

namespace vexoui::engine {

namespace {

// Pixels per wheel step, in dp.
constexpr float kWheelStep = 40.f;
// Smooth scrolling closes this share of the remaining distance per second, exponentially.
constexpr float kSmoothRate = 12.f;

bool scrolls(const Element& element, bool vertical) {
    int overflow = vertical ? element.computed().overflow_y : element.computed().overflow_x;
    return overflow == kw::OverflowAuto || overflow == kw::OverflowScroll;
}

bool scrollable(const Element& element) {
    return element.computed().clips() && element.is_dom_child();
}

// Scroll offset that brings [start, end) into [0, view) with the least movement; `start` is relative to
// the viewport's top as scrolled now.
float nearest(float current, float start, float end, float view) {
    if (start >= 0 && end <= view) return current;
    if (start < 0 || end - start > view) return current + start;
    return current + end - view;
}

}  // namespace

bool Context::process_mouse_wheel(float delta, int modifiers) {
    Element* target = hover_;
    if (!target) return false;
    Event event("mousescroll", target, true);
    event.set_parameter("wheel_delta", delta);
    event.set_parameter("modifiers", modifiers);
    if (!dispatch_event(event)) return true;
    float pixels = delta * kWheelStep * dp_ratio_;
    for (Element* e = target; e; e = e->parent()) {
        if (!scrolls(*e, true) || e->scroll_height() <= e->client_height()) continue;
        float before = e->scroll_top();
        e->set_scroll_top(before + pixels);
        if (e->scroll_top() != before) break;
    }
    return true;
}

void Context::scroll_into_view(Element& element, ScrollBehavior behavior) {
    std::vector<SmoothScroll> started;
    for (Element* a = element.parent(); a; a = a->parent()) {
        if (!scrollable(*a) && a->parent()) continue;
        const auto& box = a->box();
        float view_left = a->absolute_left() + box.border.left, view_top = a->absolute_top() + box.border.top;
        float left = element.absolute_left() - view_left, top = element.absolute_top() - view_top;
        float target_left = nearest(a->scroll_left(), left, left + element.box().width, a->client_width());
        float target_top = nearest(a->scroll_top(), top, top + element.box().height, a->client_height());
        if (behavior == ScrollBehavior::Smooth) started.push_back({a, a->scroll_left(), a->scroll_top()});
        a->set_scroll_left(target_left);
        a->set_scroll_top(target_top);
    }
    if (behavior == ScrollBehavior::Instant) return;
    // The targets were worked out with every scroll applied; now go back and get there over frames.
    for (auto& s : started) {
        float from_left = s.target_left, from_top = s.target_top;
        s.target_left = s.element->scroll_left();
        s.target_top = s.element->scroll_top();
        s.element->set_scroll_left(from_left);
        s.element->set_scroll_top(from_top);
        std::erase_if(smooth_, [&](const SmoothScroll& old) { return old.element == s.element; });
        if (from_left != s.target_left || from_top != s.target_top) smooth_.push_back(s);
    }
}

void Context::advance_smooth_scrolls(Document& document, float elapsed_seconds) {
    float keep = std::exp(-kSmoothRate * std::max(0.f, elapsed_seconds));
    for (auto it = smooth_.begin(); it != smooth_.end();) {
        Element& e = *it->element;
        if (e.owner_document() != &document) {
            ++it;
            continue;
        }
        auto step = [&](float current, float target) {
            float next = target + (current - target) * keep;
            return std::fabs(next - target) < 0.5f ? target : next;
        };
        float left = e.scroll_left(), top = e.scroll_top();
        e.set_scroll_left(step(left, it->target_left));
        e.set_scroll_top(step(top, it->target_top));
        bool arrived = e.scroll_left() == it->target_left && e.scroll_top() == it->target_top;
        // A target the element can no longer reach (its content shrank) ends the scroll where it stops.
        bool stuck = elapsed_seconds > 0 && e.scroll_left() == left && e.scroll_top() == top;
        it = arrived || stuck ? smooth_.erase(it) : it + 1;
    }
}

}  // namespace vexoui::engine
