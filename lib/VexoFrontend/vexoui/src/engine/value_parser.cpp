/*
 * Turns style declaration text into typed property values for the layout engine.
 * parse_declaration_list cuts a rule body into name/value pairs. parse_declaration sends a known
 * property name to parse_value and any other name to the shorthand expanders, and each expander
 * calls parse_value once for every longhand it produces. parse_value tries the property's keyword
 * table first, then length or colour parsing by property group, then per-property rules; lengths,
 * angles, transforms and plain numbers all go through parse_dimension, which splits a number from
 * its unit suffix. A value that fails to parse yields no declaration, and a failing part fails the
 * whole shorthand, so a bad declaration is dropped rather than partly applied.
 */
#include "vexoui/engine/value_parser.hpp"

#include <charconv>
#include <cmath>

namespace vexoui::engine {

namespace {

// Larger values are dropped as malformed: no layout needs them and they would overflow sums of boxes.
constexpr float kLargestMagnitude = 1e7f;

using P = PropertyId;

// Property ids whose values are read by parse_length (a number with px, dp, % or no suffix).
// parse_value checks this only after the keyword table, so a keyword listed for one of these ids
// still wins over length parsing.
bool is_length(P id) {
    switch (id) {
        case P::Top: case P::Right: case P::Bottom: case P::Left:
        case P::Width: case P::Height: case P::MinWidth: case P::MinHeight: case P::MaxWidth: case P::MaxHeight:
        case P::PaddingTop: case P::PaddingRight: case P::PaddingBottom: case P::PaddingLeft:
        case P::MarginTop: case P::MarginRight: case P::MarginBottom: case P::MarginLeft:
        case P::BorderTopWidth: case P::BorderRightWidth: case P::BorderBottomWidth: case P::BorderLeftWidth:
        case P::BorderTopLeftRadius: case P::BorderTopRightRadius: case P::BorderBottomRightRadius:
        case P::BorderBottomLeftRadius: case P::FlexBasis: case P::RowGap: case P::ColumnGap:
        case P::FontSize: case P::LetterSpacing: case P::LineHeight:
            return true;
        default: return false;
    }
}

// Property ids whose values go through parse_colour once the keyword lookup has failed.
bool is_colour(P id) {
    switch (id) {
        case P::BorderTopColor: case P::BorderRightColor: case P::BorderBottomColor: case P::BorderLeftColor:
        case P::BackgroundColor: case P::Color: case P::ImageColor:
            return true;
        default: return false;
    }
}

// A bare number counts as px, so "0" and "0px" give the same value. Any other suffix is rejected,
// including one after a space as in "4 px", because parse_dimension leaves the space at the front
// of the unit.
std::optional<Property> parse_length(std::string_view text) {
    auto dim = parse_dimension(text);
    if (!dim) return std::nullopt;
    if (dim->unit.empty()) return Property::make_length(dim->value, Unit::Px);
    if (dim->unit == "px") return Property::make_length(dim->value, Unit::Px);
    if (dim->unit == "dp") return Property::make_length(dim->value, Unit::Dp);
    if (dim->unit == "%") return Property::make_length(dim->value, Unit::Percent);
    return std::nullopt;
}

// The result is always in degrees: a bare number or deg is taken as is, and rad is multiplied by
// 180/pi, so "1.5708rad" gives about 90.
std::optional<float> parse_angle(std::string_view text) {
    auto dim = parse_dimension(text);
    if (!dim) return std::nullopt;
    if (dim->unit == "deg" || dim->unit.empty()) return dim->value;
    if (dim->unit == "rad") return dim->value * 57.29577951f;
    return std::nullopt;
}

// Reads a space-separated chain of functions such as "translate(10px, 5px) rotate(45deg)" into one
// Transform, in written order. Each pass takes the name before the first '(' and the arguments up
// to the first ')', then drops that text. An empty or blank input gives an empty Transform rather
// than a failure. Any unknown function or bad argument fails the whole value.
std::optional<Property> parse_transform(std::string_view text) {
    Transform transform;
    while (!(text = trim(text)).empty()) {
        auto open = text.find('(');
        auto close = text.find(')');
        // A ')' before the '(', or either one missing, means the remaining text is not a function
        // call.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
        auto name = trim(text.substr(0, open));
        std::vector<std::string_view> args;
        auto inner = text.substr(open + 1, close - open - 1);
        // Arguments are split on commas only, so "translate(10px 5px)" yields one argument and is
        // refused by the count check below.
        for (std::size_t comma; (comma = inner.find(',')) != std::string_view::npos; inner.remove_prefix(comma + 1))
            args.push_back(trim(inner.substr(0, comma)));
        args.push_back(trim(inner));
        text.remove_prefix(close + 1);

        TransformPrimitive primitive;
        if (name == "translate" || name == "translateX" || name == "translateY") {
            bool two = name == "translate";
            if (args.size() != (two ? 2u : 1u)) return std::nullopt;
            auto first = parse_length(args[0]);
            // translateX and translateY supply a zero second offset in the first argument's unit,
            // so the unit check always passes for them. The px fallback only matters when first
            // failed, and that case returns just below.
            auto second = two ? parse_length(args[1]) : Property::make_length(0, first ? first->unit : Unit::Px);
            // Both offsets must share one unit because the primitive stores a single unit;
            // "translate(10px, 5%)" fails.
            if (!first || !second || first->unit != second->unit) return std::nullopt;
            primitive = {TransformPrimitive::Kind::Translate, first->number, second->number, first->unit};
            // translateY parsed its one argument into x; swapping moves it to y and leaves x at
            // zero.
            if (name == "translateY") std::swap(primitive.x, primitive.y);
        } else if (name == "scale") {
            // A single argument scales both axes the same. Both must be bare numbers, so
            // "scale(2px)" fails.
            if (args.empty() || args.size() > 2) return std::nullopt;
            auto x = parse_dimension(args[0]);
            auto y = args.size() == 2 ? parse_dimension(args[1]) : x;
            if (!x || !y || !x->unit.empty() || !y->unit.empty()) return std::nullopt;
            primitive = {TransformPrimitive::Kind::Scale, x->value, y->value, Unit::Number};
        } else if (name == "rotate") {
            // rotate takes exactly one angle, stored in x with y left at zero.
            auto angle = args.size() == 1 ? parse_angle(args[0]) : std::nullopt;
            if (!angle) return std::nullopt;
            primitive = {TransformPrimitive::Kind::Rotate, *angle, 0, Unit::Number};
        } else {
            return std::nullopt;
        }
        transform.push_back(primitive);
    }
    return Property::make_transform(std::move(transform));
}

// Strips one pair of matching single or double quotes. Text with differing end quotes, such as
// 'abc", or with a lone quote is returned unchanged.
std::string_view unquote(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// Expands one to four values over top, right, bottom, left.
std::optional<std::vector<Declaration>> expand_box(std::string_view value, std::array<P, 4> sides) {
    // pick maps the number of given values to the part used for each side. With two values, "4px
    // 8px" uses parts 0,1,0,1, giving top 4, right 8, bottom 4 and left 8. With three values, left
    // copies right. Each side is parsed on its own, so one bad part fails the whole shorthand.
    auto parts = split_whitespace(value);
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    static constexpr std::size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    std::vector<Declaration> out;
    for (std::size_t side = 0; side < 4; ++side) {
        auto property = parse_value(sides[side], parts[pick[parts.size() - 1][side]]);
        if (!property) return std::nullopt;
        out.emplace_back(sides[side], *property);
    }
    return out;
}

// Parses the same value once for every listed id, so "gap: 8dp" sets both row and column gap to
// 8dp. A failure for any id drops them all.
std::optional<std::vector<Declaration>> same_for_all(std::string_view value, std::initializer_list<P> ids) {
    std::vector<Declaration> out;
    for (auto id : ids) {
        auto property = parse_value(id, value);
        if (!property) return std::nullopt;
        out.emplace_back(id, *property);
    }
    return out;
}

// none gives grow 0, shrink 0 and basis auto; auto gives 1, 1 and auto. Otherwise one to three
// parts are grow, shrink and basis in that order, with shrink defaulting to 1 and basis to 0%. For
// example, "flex: 2" yields grow 2, shrink 1 and basis 0%.
std::optional<std::vector<Declaration>> expand_flex(std::string_view value) {
    auto parts = split_whitespace(value);
    if (parts.size() == 1 && (parts[0] == "none" || parts[0] == "auto")) {
        float grow = parts[0] == "auto" ? 1.f : 0.f;
        return std::vector<Declaration>{{P::FlexGrow, Property::make_number(grow)},
                                        {P::FlexShrink, Property::make_number(grow)},
                                        {P::FlexBasis, Property::make_keyword(kw::LengthAuto)}};
    }
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    auto grow = parse_value(P::FlexGrow, parts[0]);
    auto shrink = parts.size() > 1 ? parse_value(P::FlexShrink, parts[1]) : Property::make_number(1);
    auto basis = parts.size() > 2 ? parse_value(P::FlexBasis, parts[2]) : Property::make_length(0, Unit::Percent);
    if (!grow || !shrink || !basis) return std::nullopt;
    return std::vector<Declaration>{{P::FlexGrow, *grow}, {P::FlexShrink, *shrink}, {P::FlexBasis, *basis}};
}

// "border: <width> [style] [colour]"; only width and colour matter to this engine.
std::optional<std::vector<Declaration>> expand_border(std::string_view value) {
    // Parts may come in any order: the first length becomes the width, solid and none are skipped,
    // and the first colour is kept. A part that is taken as none of these fails the whole value.
    std::optional<Property> width, colour;
    for (auto part : split_whitespace(value)) {
        if (auto length = parse_length(part); length && !width) width = length;
        else if (part == "solid" || part == "none") continue;
        else if (auto c = parse_colour(part); c && !colour) colour = Property::make_colour(*c);
        else return std::nullopt;
    }
    // A value made only of style words, like "border: none", sets nothing and fails. Otherwise
    // only the parts actually given are written to all four sides.
    if (!width && !colour) return std::nullopt;
    std::vector<Declaration> out;
    if (width)
        for (auto id : {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth})
            out.emplace_back(id, *width);
    if (colour)
        for (auto id : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor})
            out.emplace_back(id, *colour);
    return out;
}

// Names not listed here give no declarations; these are names that find_property also did not
// know.
std::optional<std::vector<Declaration>> expand_shorthand(std::string_view name, std::string_view value) {
    if (name == "margin") return expand_box(value, {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft});
    if (name == "padding")
        return expand_box(value, {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft});
    if (name == "border-width")
        return expand_box(value, {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth});
    if (name == "border-color")
        return expand_box(value, {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor});
    if (name == "border-radius")
        return expand_box(value, {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                                  P::BorderBottomLeftRadius});
    if (name == "inset") return expand_box(value, {P::Top, P::Right, P::Bottom, P::Left});
    if (name == "border") return expand_border(value);
    // background accepts only what BackgroundColor accepts.
    if (name == "background") return same_for_all(value, {P::BackgroundColor});
    if (name == "gap") return same_for_all(value, {P::RowGap, P::ColumnGap});
    if (name == "overflow") return same_for_all(value, {P::OverflowX, P::OverflowY});
    if (name == "flex") return expand_flex(value);
    return std::nullopt;
}

}  // namespace

// Whitespace here means space, tab, newline, carriage return and form feed, the same set
// split_whitespace cuts on.
std::string_view trim(std::string_view text) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Empty or blank text yields no parts. Runs of whitespace never produce empty parts, because the
// rest of the text is trimmed after each cut.
std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> parts;
    text = trim(text);
    while (!text.empty()) {
        auto end = text.find_first_of(" \t\n\r\f");
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text = trim(text.substr(end));
    }
    return parts;
}

// Splits a leading number from its suffix: "12.5dp" gives 12.5 and "dp". A leading '+' is removed
// first because from_chars does not accept one. Text with no number, a non-finite value or a
// magnitude above kLargestMagnitude fails. Whatever follows the number is returned unchecked as
// the unit.
std::optional<Dimension> parse_dimension(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value) || std::fabs(value) > kLargestMagnitude) return std::nullopt;
    return Dimension{value, text.substr(static_cast<std::size_t>(end - text.data()))};
}

// Empty or blank values are never valid. The id's keyword table is tried first, then the length
// and colour groups, then the ids handled one by one below; an id in none of these gets no value.
std::optional<Property> parse_value(PropertyId id, std::string_view value) {
    value = trim(value);
    if (value.empty()) return std::nullopt;
    if (auto keyword = find_keyword(id, value)) return Property::make_keyword(*keyword);
    if (is_length(id)) return parse_length(value);
    if (is_colour(id)) {
        auto colour = parse_colour(value);
        return colour ? std::optional(Property::make_colour(*colour)) : std::nullopt;
    }
    switch (id) {
        case P::Opacity: case P::FlexGrow: case P::FlexShrink: {
            auto dim = parse_dimension(value);
            // Opacity and flex factors must be unitless and not negative; opacity has no upper
            // bound here.
            if (!dim || !dim->unit.empty() || dim->value < 0) return std::nullopt;
            return Property::make_number(dim->value);
        }
        case P::FontWeight: {
            // normal and bold map to weights 400 and 700. A numeric weight from 1 to 1000 is
            // truncated to an integer, so 550.7 becomes 550.
            if (value == "normal") return Property::make_keyword(400);
            if (value == "bold") return Property::make_keyword(700);
            auto dim = parse_dimension(value);
            if (!dim || !dim->unit.empty() || dim->value < 1 || dim->value > 1000) return std::nullopt;
            return Property::make_keyword(static_cast<int>(dim->value));
        }
        // Family names are stored without their surrounding quotes, so 'My Font' is kept as My
        // Font.
        case P::FontFamily: return Property{Unit::Unknown, 0, 0, {}, std::string(unquote(value)), {}};
        case P::Cursor: return Property::make_string(std::string(unquote(value)));
        case P::NavUp: case P::NavRight: case P::NavDown: case P::NavLeft:
            value = unquote(value);
            // A navigation target must be an id reference: a '#' followed by at least one
            // character, checked after any quotes are removed.
            if (value.size() < 2 || value.front() != '#') return std::nullopt;
            return Property::make_string(std::string(value));
        case P::Transform: return parse_transform(value);
        default: return std::nullopt;
    }
}

// Declarations are cut at ';' except inside parentheses, so a ';' within a function argument does
// not end the value. The end of body acts as a final ';', even if a '(' was never closed. Parts
// without ':' are skipped, and "!important" is dropped along with anything after it. A part that
// fails to parse adds nothing, so "width: 10px; bogus: 1; height: 5dp" gives two declarations.
std::vector<Declaration> parse_declaration_list(std::string_view body) {
    std::vector<Declaration> out;
    int parens = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size(); ++i) {
        char c = i < body.size() ? body[i] : ';';
        if (c == '(') ++parens;
        if (c == ')' && parens > 0) --parens;
        if (c != ';' || (parens > 0 && i < body.size())) continue;
        auto text = trim(body.substr(start, i - start));
        start = i + 1;
        parens = 0;
        auto colon = text.find(':');
        if (colon == std::string_view::npos) continue;
        auto value = trim(text.substr(colon + 1));
        if (auto bang = value.find("!important"); bang != std::string_view::npos) value = trim(value.substr(0, bang));
        if (auto parsed = parse_declaration(text.substr(0, colon), value))
            for (auto& declaration : *parsed) out.push_back(std::move(declaration));
    }
    return out;
}

// A name known to find_property yields a single declaration; any other name is tried as a
// shorthand, which may yield several.
std::optional<std::vector<Declaration>> parse_declaration(std::string_view name, std::string_view value) {
    name = trim(name);
    if (auto id = find_property(name)) {
        auto property = parse_value(*id, value);
        if (!property) return std::nullopt;
        return std::vector<Declaration>{{*id, std::move(*property)}};
    }
    return expand_shorthand(name, value);
}

}  // namespace vexoui::engine
