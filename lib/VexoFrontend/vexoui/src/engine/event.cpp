/*
 * Reads event parameters as int, float or string, converting between the numeric kinds. It also
 * dispatches an event through the capture, target and bubble phases over the target's ancestors,
 * as they were when dispatch began.
 */
#include "vexoui/engine/event.hpp"

#include <vector>

#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

int Event::get_int(const std::string& name, int fallback) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    // A float is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* f = std::get_if<float>(&it->second)) return static_cast<int>(*f);
    return fallback;
}

float Event::get_float(const std::string& name, float fallback) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    if (auto* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return fallback;
}

std::string Event::get_string(const std::string& name) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    if (auto* i = std::get_if<int>(&it->second)) return std::to_string(*i);
    // A value that is neither string nor int goes to std::get<float>, and std::to_string writes
    // six decimals, so 1.5 reads as "1.500000".
    return std::to_string(std::get<float>(it->second));
}

bool dispatch_event(Event& event) {
    Element* target = event.target();
    // An event with no target runs no listeners and counts as not stopped.
    if (!target) return true;
    // Listeners may change the tree: the path is fixed before the first one runs, and elements destroyed
    // on the way are passed over.
    struct Step {
        Element* element;
        std::weak_ptr<const int> life;
    };
    std::vector<Step> path;
    // The path runs innermost-first, and each ancestor's life token is taken now so that a later
    // destruction can be noticed.
    for (Element* e = target->parent(); e; e = e->parent()) path.push_back({e, e->life()});
    Step at_target{target, target->life()};

    auto visit = [&](Step& step, EventPhase phase, std::optional<bool> capture) {
        if (event.is_propagation_stopped() || step.life.expired()) return;
        event.enter(step.element, phase);
        step.element->run_listeners(event, capture);
    };
    // Capture walks the path backwards, from the root down to the parent; bubbling below walks it
    // forwards, from the parent up to the root.
    for (auto it = path.rbegin(); it != path.rend(); ++it) visit(*it, EventPhase::Capture, true);
    visit(at_target, EventPhase::Target, std::nullopt);
    if (event.bubbles())
        for (auto& step : path) visit(step, EventPhase::Bubble, false);
    // Clears the current element and phase once dispatch is over.
    event.enter(nullptr, EventPhase::None);
    // Returns false when a listener stopped propagation; process_key_down uses this to skip the
    // default action.
    return !event.is_propagation_stopped();
}

}  // namespace vexoui::engine
