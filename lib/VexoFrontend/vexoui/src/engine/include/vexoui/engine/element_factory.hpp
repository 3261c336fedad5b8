#pragma once
// Makes elements by tag: registered instancers first, then the engine's own form controls, else a plain element.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexoui::engine {

class Element;

using ElementInstancer = std::function<std::unique_ptr<Element>(const std::string& tag)>;

// Registers (or, with an empty function, removes) the instancer of a tag; tags are matched in lower case.
void register_element_instancer(std::string_view tag, ElementInstancer instancer);

std::unique_ptr<Element> create_element(std::string_view tag);

// The value of a select: sets its "value" attribute and shows the matching option's text in its selectvalue.
void set_select_value(Element& select, std::string_view value);

}  // namespace vexoui::engine
