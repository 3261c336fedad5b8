#pragma once
// Turns declaration text into property values; shorthands expand into their longhands.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vexoui/engine/property.hpp"

namespace vexoui::engine {

// Every colour property goes through this one parser. It can be replaced in place (for theme colour
// names); the default knows #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() and a few named colours.
using ColourParser = std::function<std::optional<Colour>(std::string_view)>;
void set_colour_parser(ColourParser parser);
ColourParser default_colour_parser();
std::optional<Colour> parse_colour(std::string_view text);

// A parsed number followed by its unit; nullopt for text that is not a finite number of sane size.
struct Dimension {
    float value;
    std::string_view unit;
};
std::optional<Dimension> parse_dimension(std::string_view text);

using Declaration = std::pair<PropertyId, Property>;

// Parses "name: value" already split into its parts. Returns the longhands it sets, or nothing when the
// name is unknown or the value does not fit the property.
std::optional<std::vector<Declaration>> parse_declaration(std::string_view name, std::string_view value);

// "name: value; name: value" as in a rule's block or a style attribute; bad declarations are dropped.
std::vector<Declaration> parse_declaration_list(std::string_view text);

// One value for one longhand.
std::optional<Property> parse_value(PropertyId id, std::string_view value);

std::string_view trim(std::string_view text);
std::vector<std::string_view> split_whitespace(std::string_view text);

}  // namespace vexoui::engine
