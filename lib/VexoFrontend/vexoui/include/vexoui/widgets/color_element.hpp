#pragma once
// Theme colours in markup and style text: the "vexo-color" element colours its content with the
// theme colour its attribute names (primary, secondary, warning, danger, success), and the colour
// parser accepts every theme colour's name besides hexadecimal, rgb(), rgba() and named colours.

#include <optional>
#include <string>
#include <string_view>

#include "vexoui/engine/element.hpp"
#include "vexoui/theme.hpp"

namespace vexoui {

class ElementColor : public engine::Element {
public:
    explicit ElementColor(std::string tag);
    void on_attribute_change(std::string_view name) override;
};

// The colour of a value as colour properties read it once the parser is installed.
std::optional<Color> parse_color_value(std::string_view value);

void register_color_element();
// Makes the engine's one colour parser (shared by every colour property) read theme names.
void register_color_property_parser();

}  // namespace vexoui
