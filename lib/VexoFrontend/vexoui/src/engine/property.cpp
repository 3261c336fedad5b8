/*
 * Builds one table of style property metadata indexed by PropertyId: each entry has the name,
 * whether it is inherited, and its keywords. A keyword's number is its position in its property's
 * list, so the order of each list decides the values that find_keyword returns. The table is built
 * on the first call to table() and shared by every lookup after that. property_info maps
 * out-of-range ids to entry 0, find_property searches by name, and Property::same_value compares
 * two values according to their unit.
 */
#include "vexoui/engine/property.hpp"

namespace vexoui::engine {

namespace {

using P = PropertyId;
// Keyword lists shared by several properties. Each property receives its own copy of the list.
const std::vector<std::string_view> kAuto = {"auto"};
const std::vector<std::string_view> kNone = {"none"};
const std::vector<std::string_view> kNoneAuto = {"none", "auto"};
const std::vector<std::string_view> kOverflow = {"visible", "hidden", "auto", "scroll"};

// Each set call writes the entry at its id's index. Reordering a list changes the number every
// keyword maps to; for example, in kOverflow "auto" is 2 and "scroll" is 3.
std::array<PropertyInfo, kPropertyCount> build_table() {
    std::array<PropertyInfo, kPropertyCount> t{};
    // Keywords default to empty, so properties without a list get nothing back from find_keyword.
    auto set = [&](P id, std::string_view name, bool inherited, std::vector<std::string_view> keywords = {}) {
        t[static_cast<std::size_t>(id)] = {name, inherited, std::move(keywords)};
    };
    set(P::Invalid, "", false);
    set(P::Display, "display", false,
        {"none", "block", "inline", "inline-block", "flow-root", "flex", "inline-flex", "table", "inline-table",
         "table-row", "table-row-group", "table-column", "table-column-group", "table-cell"});
    set(P::Position, "position", false, {"static", "relative", "absolute", "fixed"});
    set(P::Visibility, "visibility", true, {"visible", "hidden"});
    set(P::BoxSizing, "box-sizing", false, {"content-box", "border-box"});
    set(P::Top, "top", false, kAuto);
    set(P::Right, "right", false, kAuto);
    set(P::Bottom, "bottom", false, kAuto);
    set(P::Left, "left", false, kAuto);
    set(P::Width, "width", false, kAuto);
    set(P::Height, "height", false, kAuto);
    set(P::MinWidth, "min-width", false);
    set(P::MinHeight, "min-height", false);
    set(P::MaxWidth, "max-width", false, kNone);
    set(P::MaxHeight, "max-height", false, kNone);
    set(P::PaddingTop, "padding-top", false);
    set(P::PaddingRight, "padding-right", false);
    set(P::PaddingBottom, "padding-bottom", false);
    set(P::PaddingLeft, "padding-left", false);
    set(P::MarginTop, "margin-top", false, kAuto);
    set(P::MarginRight, "margin-right", false, kAuto);
    set(P::MarginBottom, "margin-bottom", false, kAuto);
    set(P::MarginLeft, "margin-left", false, kAuto);
    set(P::BorderTopWidth, "border-top-width", false);
    set(P::BorderRightWidth, "border-right-width", false);
    set(P::BorderBottomWidth, "border-bottom-width", false);
    set(P::BorderLeftWidth, "border-left-width", false);
    set(P::BorderTopLeftRadius, "border-top-left-radius", false);
    set(P::BorderTopRightRadius, "border-top-right-radius", false);
    set(P::BorderBottomRightRadius, "border-bottom-right-radius", false);
    set(P::BorderBottomLeftRadius, "border-bottom-left-radius", false);
    set(P::BorderTopColor, "border-top-color", false);
    set(P::BorderRightColor, "border-right-color", false);
    set(P::BorderBottomColor, "border-bottom-color", false);
    set(P::BorderLeftColor, "border-left-color", false);
    set(P::BackgroundColor, "background-color", false);
    set(P::Color, "color", true);
    set(P::ImageColor, "image-color", false);
    set(P::Opacity, "opacity", false);
    set(P::Cursor, "cursor", true);
    set(P::FlexDirection, "flex-direction", false, {"row", "row-reverse", "column", "column-reverse"});
    set(P::JustifyContent, "justify-content", false,
        {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"});
    set(P::AlignItems, "align-items", false, {"flex-start", "flex-end", "center", "baseline", "stretch"});
    set(P::FlexGrow, "flex-grow", false);
    set(P::FlexShrink, "flex-shrink", false);
    set(P::FlexBasis, "flex-basis", false, kAuto);
    set(P::RowGap, "row-gap", false);
    set(P::ColumnGap, "column-gap", false);
    set(P::OverflowX, "overflow-x", false, kOverflow);
    set(P::OverflowY, "overflow-y", false, kOverflow);
    set(P::FontFamily, "font-family", true);
    set(P::FontSize, "font-size", true);
    set(P::FontStyle, "font-style", true, {"normal", "italic"});
    set(P::FontWeight, "font-weight", true);
    set(P::LetterSpacing, "letter-spacing", true);
    set(P::LineHeight, "line-height", true);
    set(P::TextAlign, "text-align", true, {"left", "right", "center", "justify"});
    set(P::WhiteSpace, "white-space", true, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"});
    set(P::TextTransform, "text-transform", true, {"none", "capitalize", "uppercase", "lowercase"});
    set(P::Drag, "drag", false, {"none", "drag", "drag-drop", "block", "clone"});
    set(P::TabIndex, "tab-index", false, kNoneAuto);
    set(P::Focus, "focus", true, kNoneAuto);
    set(P::PointerEvents, "pointer-events", true, kNoneAuto);
    set(P::NavUp, "nav-up", false, kNoneAuto);
    set(P::NavRight, "nav-right", false, kNoneAuto);
    set(P::NavDown, "nav-down", false, kNoneAuto);
    set(P::NavLeft, "nav-left", false, kNoneAuto);
    set(P::Transform, "transform", false, kNone);
    return t;
}

const std::array<PropertyInfo, kPropertyCount>& table() {
    // A function-local static is initialised once, even when the first calls happen at the same
    // time.
    static const auto t = build_table();
    return t;
}

}  // namespace

// Values with different units are never equal. Transforms are equal when they are the same
// pointer, including both null, or when both are non-null and point to equal values. Every other
// unit compares only number.
bool Property::same_value(const Property& other) const {
    if (unit != other.unit) return false;
    switch (unit) {
        case Unit::Keyword: return keyword == other.keyword;
        case Unit::Colour: return colour == other.colour;
        case Unit::String: return text == other.text;
        case Unit::Transform:
            return transform == other.transform || (transform && other.transform && *transform == *other.transform);
        default: return number == other.number;
    }
}

const PropertyInfo& property_info(PropertyId id) {
    auto index = static_cast<std::size_t>(id);
    // Any id outside the table falls back to entry 0, the Invalid entry with an empty name and no
    // keywords.
    return table()[index < kPropertyCount ? index : 0];
}

std::optional<PropertyId> find_property(std::string_view name) {
    // The scan starts at 1, so Invalid is never returned. Each call compares against the names in
    // order.
    for (std::size_t i = 1; i < kPropertyCount; ++i)
        if (table()[i].name == name) return static_cast<PropertyId>(i);
    return std::nullopt;
}

// Example: find_keyword(Position, "absolute") returns 2. An unknown keyword, or a property with no
// keyword list, gives nullopt.
std::optional<int> find_keyword(PropertyId id, std::string_view keyword) {
    const auto& keywords = property_info(id).keywords;
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (keywords[i] == keyword) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace vexoui::engine
