#pragma once
// What the widget tests read back from an element's engine node: whether it is displayed, the
// number of one of its own length properties, and the first text beneath it.

#include <cstddef>
#include <string>

#include "vexoui/element.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"

namespace vexoui::element_probes {

// Displayed unless its own display property says none.
inline bool displayed(const Element& element) {
    const engine::Property* display = element.rml_element()->get_local_property(engine::PropertyId::Display);
    return display == nullptr || display->keyword != engine::kw::DisplayNone;
}

// The number of its own property `id`, -1 when it has none.
inline float length_of(const Element& element, engine::PropertyId id) {
    const engine::Property* property = element.rml_element()->get_local_property(id);
    return property == nullptr ? -1.0f : property->number;
}

// The first text node in document order beneath `element`, empty when there is none.
inline std::string first_text(const engine::Element& element) {
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        const engine::Element* child = element.child(i);
        if (child->is_text()) return child->text();
        if (std::string text = first_text(*child); !text.empty()) return text;
    }
    return {};
}

}  // namespace vexoui::element_probes
