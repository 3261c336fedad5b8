#include "vexoui/engine/event.hpp"

#include <vector>

#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

int Event::get_int(const std::string& name, int fallback) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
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
    return std::to_string(std::get<float>(it->second));
}

bool dispatch_event(Event& event) {
    Element* target = event.target();
    if (!target) return true;
    // Listeners may change the tree: the path is fixed before the first one runs.
    std::vector<Element*> path;
    for (Element* e = target->parent(); e; e = e->parent()) path.push_back(e);

    for (auto it = path.rbegin(); it != path.rend() && !event.is_propagation_stopped(); ++it) {
        event.enter(*it, EventPhase::Capture);
        (*it)->run_listeners(event, true);
    }
    if (!event.is_propagation_stopped()) {
        event.enter(target, EventPhase::Target);
        target->run_listeners(event, std::nullopt);
    }
    if (event.bubbles())
        for (auto* e : path) {
            if (event.is_propagation_stopped()) break;
            event.enter(e, EventPhase::Bubble);
            e->run_listeners(event, false);
        }
    event.enter(nullptr, EventPhase::None);
    return !event.is_propagation_stopped();
}

}  // namespace vexoui::engine
