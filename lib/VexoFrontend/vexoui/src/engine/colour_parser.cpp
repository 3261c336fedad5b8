/*
 * Turns colour text into a Colour through a replaceable parser function. parse_colour copies the
 * current parser while holding parser_mutex and calls it after the lock is released, so another
 * thread may swap the parser while a parse is running. The default parser accepts #-hex forms,
 * rgb()/rgba() calls and six colour names, and returns nullopt for anything else. Passing an empty
 * function to set_colour_parser restores the default.
 */
#include <algorithm>
#include <cctype>
#include <mutex>

#include "vexoui/engine/value_parser.hpp"

namespace vexoui::engine {

namespace {

// Returns -1 for any character that is not a hex digit. parse_hex treats that as a rejection.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// #rgb, #rgba, #rrggbb or #rrggbbaa; any other count of digits is no colour.
std::optional<Colour> parse_hex(std::string_view digits) {
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
    int d[8];
    for (std::size_t i = 0; i < digits.size(); ++i)
        if ((d[i] = hex_digit(digits[i])) < 0) return std::nullopt;
    // One digit is repeated to make a byte: 'a' gives 10 * 17 = 170, the same as 0xaa.
    auto short_form = [&](int i) { return static_cast<std::uint8_t>(d[i] * 17); };
    // Two digits make a byte: "ff" gives 15 * 16 + 15 = 255.
    auto long_form = [&](int i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
    switch (digits.size()) {
        case 3: return Colour{short_form(0), short_form(1), short_form(2), 255};
        case 4: return Colour{short_form(0), short_form(1), short_form(2), short_form(3)};
        case 6: return Colour{long_form(0), long_form(2), long_form(4), 255};
        case 8: return Colour{long_form(0), long_form(2), long_form(4), long_form(6)};
        default: return std::nullopt;
    }
}

// rgb(r, g, b) and rgba(r, g, b, a): channels 0-255 (or percentages), alpha 0-255 as this engine's sheets write it.
std::optional<Colour> parse_function(std::string_view text) {
    auto open = text.find('(');
    // The text must contain '(' and end with ')'. The only caller passes trimmed, non-empty text,
    // so text.back() is valid.
    if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
    auto name = trim(text.substr(0, open));
    std::size_t expected = name == "rgb" ? 3 : name == "rgba" ? 4 : 0;
    if (expected == 0) return std::nullopt;
    // The text between the parentheses, without either of them.
    auto inner = text.substr(open + 1, text.size() - open - 2);
    std::uint8_t channels[4] = {0, 0, 0, 255};
    std::size_t count = 0;
    while (!inner.empty()) {
        auto comma = inner.find(',');
        auto part = trim(inner.substr(0, comma));
        auto dim = parse_dimension(part);
        // Having count equal to expected here means there is one value too many, so the colour is
        // rejected.
        if (!dim || count == expected) return std::nullopt;
        // A percentage scales to 0-255, so 50% gives 127.5. A plain number is used as it is. Any
        // other unit becomes -1 and fails the range check below.
        float v = dim->unit == "%" ? dim->value * 2.55f : dim->unit.empty() ? dim->value : -1;
        if (v < 0 || v > 255.5f) return std::nullopt;
        // Rounds to the nearest value: 127.5 + 0.5 gives 128.
        channels[count++] = static_cast<std::uint8_t>(v + 0.5f);
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    // Too few values are rejected. Alpha keeps 255 only when rgb() is used with three values.
    if (count != expected) return std::nullopt;
    return Colour{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<Colour> parse_default(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return parse_hex(text.substr(1));
    // Any text containing '(' is parsed as a function call, never as a name.
    if (text.find('(') != std::string_view::npos) return parse_function(text);
    // Colour names are compared without regard to case, so "White" matches.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::pair<std::string_view, Colour> named[] = {
        {"black", {0, 0, 0, 255}},   {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}}, {"blue", {0, 0, 255, 255}},      {"transparent", {0, 0, 0, 0}}};
    for (const auto& [name, colour] : named)
        if (name == lower) return colour;
    return std::nullopt;
}

std::mutex parser_mutex;
ColourParser& current_parser() {
    // Created with the default parser on first use. From then on only set_colour_parser, under the
    // mutex, writes to it.
    static ColourParser parser = parse_default;
    return parser;
}

}  // namespace

ColourParser default_colour_parser() { return parse_default; }

void set_colour_parser(ColourParser parser) {
    std::lock_guard lock(parser_mutex);
    // An empty parser puts the default back in place.
    current_parser() = parser ? std::move(parser) : ColourParser(parse_default);
}

std::optional<Colour> parse_colour(std::string_view text) {
    // The parser is copied so that the lock is not held while it runs.
    ColourParser parser;
    {
        std::lock_guard lock(parser_mutex);
        parser = current_parser();
    }
    return parser(text);
}

}  // namespace vexoui::engine
