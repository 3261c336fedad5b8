/*
 * Creates elements by tag name, first through a registry of instancers shared by the whole process
 * and then through the built-in select, input and plain element types. Tags are lowercased both
 * when they are registered and when they are looked up, so "SELECT" and "select" share one entry.
 */
#include "vexoui/engine/element_factory.hpp"

#include <cctype>
#include <map>
#include <mutex>

#include "vexoui/engine/element.hpp"
#include "vexoui/engine/input_element.hpp"
#include "vexoui/engine/select_element.hpp"

namespace vexoui::engine {

namespace {

std::mutex registry_mutex;
std::map<std::string, ElementInstancer, std::less<>>& registry() {
    static std::map<std::string, ElementInstancer, std::less<>> instancers;
    return instancers;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void register_element_instancer(std::string_view tag, ElementInstancer instancer) {
    std::lock_guard lock(registry_mutex);
    // An empty instancer removes the tag's entry instead of storing a callable that cannot be
    // called.
    if (instancer) registry()[lower(tag)] = std::move(instancer);
    else registry().erase(lower(tag));
}

std::unique_ptr<Element> create_element(std::string_view tag) {
    auto name = lower(tag);
    ElementInstancer instancer;
    {
        std::lock_guard lock(registry_mutex);
        // The instancer is copied out under the lock and called after the lock is released, so an
        // instancer may itself register or create elements without locking the same mutex twice.
        if (auto it = registry().find(name); it != registry().end()) instancer = it->second;
    }
    // An instancer that returns null falls through to the built-in types rather than leaving the
    // tag without an element.
    if (instancer)
        if (auto element = instancer(name)) return element;
    if (name == "select") return std::make_unique<SelectElement>(name);
    if (name == "input") return std::make_unique<InputElement>(name);
    return std::make_unique<Element>(name);
}

void set_select_value(Element& select, std::string_view value) {
    if (auto* element = dynamic_cast<SelectElement*>(&select)) element->set_value(value);
}

}  // namespace vexoui::engine
