// Theme colours in markup ("vexo-color") and in every colour property.

#include "vexoui/widgets/color_element.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "theme_colors.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/value_parser.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The markup tag that register_color_element binds to ElementColor.
constexpr std::string_view kColorTag = "vexo-color";

struct NamedThemeColor {
    std::string_view attribute;
    int theme_color;
};
// The attribute names that on_attribute_change recognises, each mapped to a theme colour index.
constexpr NamedThemeColor kColorAttributes[] = {
    {"primary", kPrimary}, {"secondary", kSecondary}, {"warning", kWarning}, {"danger", kDanger}, {"success", kSuccess}};

// Each char is passed to std::tolower as unsigned char, because a negative char value is undefined
// behaviour there.
std::string lower_case_name(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The usual named colours, then every theme colour under its lower-case name; later names replace earlier ones.
const std::unordered_map<std::string, Color>& color_names() {
    // Built once, on the first call, so the theme colours are the ones in effect at that moment. A
    // theme name that matches a basic name replaces it.
    static const std::unordered_map<std::string, Color> names = [] {
        std::unordered_map<std::string, Color> table;
        const std::pair<const char*, Color> basic[] = {
            {"black", {0, 0, 0, 255}},        {"silver", {192, 192, 192, 255}}, {"gray", {128, 128, 128, 255}},
            {"grey", {128, 128, 128, 255}},   {"white", {255, 255, 255, 255}},  {"maroon", {128, 0, 0, 255}},
            {"red", {255, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},   {"purple", {128, 0, 128, 255}},
            {"fuchsia", {255, 0, 255, 255}},  {"green", {0, 128, 0, 255}},      {"lime", {0, 255, 0, 255}},
            {"olive", {128, 128, 0, 255}},    {"yellow", {255, 255, 0, 255}},   {"navy", {0, 0, 128, 255}},
            {"blue", {0, 0, 255, 255}},       {"teal", {0, 128, 128, 255}},     {"aqua", {0, 255, 255, 255}},
            {"transparent", {0, 0, 0, 0}},    {"whitesmoke", {245, 245, 245, 255}}};
        for (const auto& [name, colour] : basic) table[name] = colour;
        for (int index = 0; index < kThemeColorCount; ++index)
            table[lower_case_name(theme_color_name(index))] = theme_color(index);
        return table;
    }();
    return names;
}

// Returns -1 for any character that is not a hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#" and 3, 4, 6 or 8 digits; the short forms double each digit, a missing alpha is ff.
std::optional<Color> parse_hex(std::string_view value) {
    // The caller has already checked the leading '#'. The digit count is checked before d is
    // filled, so at most 8 slots are used.
    const std::string_view digits = value.substr(1);
    const std::size_t count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8) return std::nullopt;
    int d[8];
    for (std::size_t i = 0; i < count; ++i)
        if ((d[i] = hex_digit(digits[i])) < 0) return std::nullopt;
    std::uint8_t channels[4] = {0, 0, 0, 255};
    const bool short_form = count <= 4;
    const std::size_t channel_count = short_form ? count : count / 2;
    for (std::size_t c = 0; c < channel_count; ++c)
        channels[c] = static_cast<std::uint8_t>(short_form ? d[c] * 17 : d[2 * c] * 16 + d[2 * c + 1]);
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::uint8_t clamp_channel_float(float value) {
    // A NaN fails the comparison and gives 0.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<std::uint8_t>(value);
}

// A number written with a percent sign, or as a fraction of 255 for the alpha, or a whole number.
std::uint8_t parse_channel(std::string_view item, bool alpha) {
    const bool percent = !item.empty() && item.back() == '%';
    if (percent || alpha) {
        const std::string number(percent ? item.substr(0, item.size() - 1) : item);
        // strtof reads the leading number, and text it cannot read gives 0. "50%" gives 127.5,
        // truncated to 127; an alpha of "0.5" gives the same.
        const float read = std::strtof(number.c_str(), nullptr);
        return clamp_channel_float(read * (percent ? 2.55f : 255.0f));
    }
    long long whole = 0;
    const auto result = std::from_chars(item.data(), item.data() + item.size(), whole);
    // from_chars stops at the first non-digit, so "12px" gives 12, and a leading '+' fails and
    // leaves 0. Out-of-range values go to 0 if negative and 255 otherwise; "300" is clamped to
    // 255.
    if (result.ec == std::errc::result_out_of_range) whole = !item.empty() && item.front() == '-' ? 0 : 255;
    return static_cast<std::uint8_t>(std::clamp<long long>(whole, 0, 255));
}

// rgb(r, g, b) and rgba(r, g, b, a).
std::optional<Color> parse_function(std::string_view value) {
    // Without a ')' the arguments run to the end of the text.
    const std::size_t open = value.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view inner = value.substr(open + 1);
    inner = inner.substr(0, inner.find(')'));
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = inner.find(',');
        // Each comma-separated piece is trimmed, and empty pieces are kept, so they count toward
        // the argument total.
        items.push_back(engine::trim(inner.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    // An 'a' at index 3 marks rgba, which needs 4 arguments; rgb needs 3. Its added "255" is read
    // as an alpha fraction, 255*255, which clamps to 255.
    const bool has_alpha = value.size() > 3 && value[3] == 'a';
    if (items.size() != (has_alpha ? 4u : 3u)) return std::nullopt;
    if (!has_alpha) items.push_back("255");
    return Color{parse_channel(items[0], false), parse_channel(items[1], false), parse_channel(items[2], false),
                 parse_channel(items[3], true)};
}

}  // namespace

// Hex comes first, then rgb functions, then a case-insensitive name lookup. Empty or unknown text
// yields nullopt.
std::optional<Color> parse_color_value(std::string_view value) {
    value = engine::trim(value);
    if (value.empty()) return std::nullopt;
    if (value.front() == '#') return parse_hex(value);
    // Any value starting with "rgb" goes to parse_function, so the name table is never consulted
    // for it.
    if (value.substr(0, 3) == "rgb") return parse_function(value);
    const auto& names = color_names();
    const auto found = names.find(lower_case_name(value));
    if (found == names.end()) return std::nullopt;
    return found->second;
}

// A colour element lays out inline.
ElementColor::ElementColor(std::string tag) : engine::Element(std::move(tag)) {
    set_property(engine::PropertyId::Display, engine::Property::make_keyword(engine::kw::Inline));
}

// Only the attribute's name is read, never its value. Each match applies that theme colour at the
// theme alpha, through a temporary wrapper around this element.
void ElementColor::on_attribute_change(std::string_view name) {
    for (const auto& [attribute, colour] : kColorAttributes) {
        if (attribute != name) continue;
        vexoui::Element wrapper(ResourceId{}, this);
        wrapper.set_color(colour, kThemeAlpha);
    }
}

void register_color_element() {
    // Each "vexo-color" tag in markup is built as an ElementColor.
    engine::register_element_instancer(kColorTag, [](const std::string& tag) -> std::unique_ptr<engine::Element> {
        return std::make_unique<ElementColor>(tag);
    });
}

void register_color_property_parser() {
    // Building the name table here fixes the theme colours it holds before any colour text is
    // parsed.
    color_names();
    engine::set_colour_parser([](std::string_view text) -> std::optional<engine::Colour> {
        const auto colour = parse_color_value(text);
        if (!colour) return std::nullopt;
        // Copies the channels into the engine's own colour type.
        return engine::Colour{colour->r, colour->g, colour->b, colour->a};
    });
}

}  // namespace vexoui
