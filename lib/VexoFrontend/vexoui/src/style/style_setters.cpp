// The plain setters: each names its properties and maps its argument to a keyword, length, number,
// colour or string.

#include "vexoui/style.hpp"

namespace vexoui {

using engine::Property;
using engine::PropertyId;
namespace kw = engine::kw;

namespace {

// Order is top, right, bottom, left; the shorthand setters write one value to every entry, so the
// order only matters to code that pairs these tables with sides.
constexpr PropertyId kPaddings[] = {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom,
                                    PropertyId::PaddingLeft};
constexpr PropertyId kMargins[] = {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom,
                                   PropertyId::MarginLeft};
constexpr PropertyId kBorderWidths[] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                        PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
// Corners run clockwise from top-left: top-left, top-right, bottom-right, bottom-left.
constexpr PropertyId kBorderRadii[] = {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                                       PropertyId::BorderBottomRightRadius, PropertyId::BorderBottomLeftRadius};
constexpr PropertyId kBorderColours[] = {PropertyId::BorderTopColor, PropertyId::BorderRightColor,
                                         PropertyId::BorderBottomColor, PropertyId::BorderLeftColor};

// The keyword itself when below the count, else the fallback (first keyword).
int keyword_or_first(std::uint32_t value, std::uint32_t count) {
    // The enum's underlying value is used directly as the keyword number, so each enum's order
    // must match its keyword order. For example, with count 6, value 3 gives keyword 3, while 6 or
    // 7 gives keyword 0.
    return value < count ? static_cast<int>(value) : 0;
}

// Resolves a theme index to a colour. An alpha of -1 keeps the theme colour's own alpha; any other
// value keeps only its low 8 bits, so 128 stays 128 and 300 becomes 44.
Color themed(int theme_index, int alpha) {
    Color color = theme_color(theme_index);
    if (alpha != -1) color.a = static_cast<std::uint8_t>(alpha & 0xFF);
    return color;
}

}  // namespace

// Only Visible and Hidden write the property; any other value leaves the current setting in place.
void Style::set_visibility(Visibility visibility) {
    if (visibility == Visibility::Visible) set_keyword(PropertyId::Visibility, kw::Visible);
    if (visibility == Visibility::Hidden) set_keyword(PropertyId::Visibility, kw::Hidden);
}

// Only Absolute and Relative write the property; any other value leaves the current setting in
// place.
void Style::set_position(Position position) {
    if (position == Position::Absolute) set_keyword(PropertyId::Position, kw::Absolute);
    if (position == Position::Relative) set_keyword(PropertyId::Position, kw::Relative);
}

void Style::set_left(float value, Unit unit) { set_length(PropertyId::Left, value, unit); }
void Style::set_top(float value, Unit unit) { set_length(PropertyId::Top, value, unit); }
void Style::set_right(float value, Unit unit) { set_length(PropertyId::Right, value, unit); }
void Style::set_bottom(float value, Unit unit) { set_length(PropertyId::Bottom, value, unit); }

// Writes the same length to all four offsets, so a later set_left or similar call can override one
// side.
void Style::set_inset(float value, Unit unit) {
    for (PropertyId id : {PropertyId::Top, PropertyId::Left, PropertyId::Right, PropertyId::Bottom})
        set_length(id, value, unit);
}

void Style::set_width(float value, Unit unit) { set_length(PropertyId::Width, value, unit); }
void Style::set_height(float value, Unit unit) { set_length(PropertyId::Height, value, unit); }
// Auto is stored as a keyword, not a length, so it replaces any length set earlier for the same
// property.
void Style::set_width_auto() { set_keyword(PropertyId::Width, kw::LengthAuto); }
void Style::set_height_auto() { set_keyword(PropertyId::Height, kw::LengthAuto); }
void Style::set_min_width(float value, Unit unit) { set_length(PropertyId::MinWidth, value, unit); }
void Style::set_min_height(float value, Unit unit) { set_length(PropertyId::MinHeight, value, unit); }
void Style::set_max_width(float value, Unit unit) { set_length(PropertyId::MaxWidth, value, unit); }
void Style::set_max_height(float value, Unit unit) { set_length(PropertyId::MaxHeight, value, unit); }

// The shorthand goes through the same set_length path as the per-side setters, so a per-side call
// made afterwards wins for that side.
void Style::set_padding(float value, Unit unit) {
    for (PropertyId id : kPaddings) set_length(id, value, unit);
}
void Style::set_padding_left(float value, Unit unit) { set_length(PropertyId::PaddingLeft, value, unit); }
void Style::set_padding_top(float value, Unit unit) { set_length(PropertyId::PaddingTop, value, unit); }
void Style::set_padding_right(float value, Unit unit) { set_length(PropertyId::PaddingRight, value, unit); }
void Style::set_padding_bottom(float value, Unit unit) { set_length(PropertyId::PaddingBottom, value, unit); }

void Style::set_margin(float value, Unit unit) {
    for (PropertyId id : kMargins) set_length(id, value, unit);
}
void Style::set_margin_left(float value, Unit unit) { set_length(PropertyId::MarginLeft, value, unit); }
void Style::set_margin_top(float value, Unit unit) { set_length(PropertyId::MarginTop, value, unit); }
void Style::set_margin_right(float value, Unit unit) { set_length(PropertyId::MarginRight, value, unit); }
void Style::set_margin_bottom(float value, Unit unit) { set_length(PropertyId::MarginBottom, value, unit); }
// Sets all four margins to the auto keyword, replacing any lengths set earlier.
void Style::set_margin_auto() {
    for (PropertyId id : kMargins) set_keyword(id, kw::LengthAuto);
}
void Style::set_margin_left_auto() { set_keyword(PropertyId::MarginLeft, kw::LengthAuto); }
void Style::set_margin_top_auto() { set_keyword(PropertyId::MarginTop, kw::LengthAuto); }
void Style::set_margin_right_auto() { set_keyword(PropertyId::MarginRight, kw::LengthAuto); }
void Style::set_margin_bottom_auto() { set_keyword(PropertyId::MarginBottom, kw::LengthAuto); }

void Style::set_border_width(float value, Unit unit) {
    for (PropertyId id : kBorderWidths) set_length(id, value, unit);
}
void Style::set_border_left_width(float value, Unit unit) { set_length(PropertyId::BorderLeftWidth, value, unit); }
void Style::set_border_top_width(float value, Unit unit) { set_length(PropertyId::BorderTopWidth, value, unit); }
void Style::set_border_right_width(float value, Unit unit) { set_length(PropertyId::BorderRightWidth, value, unit); }
void Style::set_border_bottom_width(float value, Unit unit) { set_length(PropertyId::BorderBottomWidth, value, unit); }

void Style::set_border_radius(float value, Unit unit) {
    for (PropertyId id : kBorderRadii) set_length(id, value, unit);
}
void Style::set_border_top_left_radius(float value, Unit unit) { set_length(PropertyId::BorderTopLeftRadius, value, unit); }
void Style::set_border_top_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderTopRightRadius, value, unit);
}
void Style::set_border_bottom_left_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomLeftRadius, value, unit);
}
void Style::set_border_bottom_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomRightRadius, value, unit);
}

void Style::set_background_color(Color color) { set_colour(PropertyId::BackgroundColor, color); }
// Theme overloads resolve the colour through themed and forward to the Color overload, so both
// forms store the colour the same way.
void Style::set_background_color(int theme_color, int alpha) { set_background_color(themed(theme_color, alpha)); }
// Writes one colour to all four sides; per-side setters called afterwards override single sides.
void Style::set_border_color(Color color) {
    for (PropertyId id : kBorderColours) set_colour(id, color);
}
void Style::set_border_color(int theme_color, int alpha) { set_border_color(themed(theme_color, alpha)); }
void Style::set_border_left_color(Color color) { set_colour(PropertyId::BorderLeftColor, color); }
void Style::set_border_left_color(int theme_color, int alpha) { set_border_left_color(themed(theme_color, alpha)); }
void Style::set_border_top_color(Color color) { set_colour(PropertyId::BorderTopColor, color); }
void Style::set_border_top_color(int theme_color, int alpha) { set_border_top_color(themed(theme_color, alpha)); }
void Style::set_border_bottom_color(Color color) { set_colour(PropertyId::BorderBottomColor, color); }
void Style::set_border_bottom_color(int theme_color, int alpha) { set_border_bottom_color(themed(theme_color, alpha)); }
void Style::set_border_right_color(Color color) { set_colour(PropertyId::BorderRightColor, color); }
void Style::set_color(Color color) { set_colour(PropertyId::Color, color); }
void Style::set_color(int theme_color, int alpha) { set_color(themed(theme_color, alpha)); }
// Resolves a theme colour and writes it straight to ImageColor.
void Style::set_image_color(int theme_color, int alpha) { set_colour(PropertyId::ImageColor, themed(theme_color, alpha)); }

void Style::set_cursor(Cursor cursor) {
    // Cursor None is stored as an empty string and Pointer as "pointer"; any other enum value
    // leaves the cursor unchanged.
    if (cursor == Cursor::None) set_property(PropertyId::Cursor, Property::make_string(""));
    if (cursor == Cursor::Pointer) set_property(PropertyId::Cursor, Property::make_string("pointer"));
}

// Stored as a plain number, with no clamping in this setter.
void Style::set_opacity(float opacity) { set_property(PropertyId::Opacity, Property::make_number(opacity)); }

void Style::set_justify_content(JustifyContent justify) {
    // Six keywords are accepted; any value from 6 up falls back to keyword 0.
    set_keyword(PropertyId::JustifyContent, keyword_or_first(static_cast<std::uint32_t>(justify), 6));
}

void Style::set_flex_grow(float grow) { set_property(PropertyId::FlexGrow, Property::make_number(grow)); }
void Style::set_flex_shrink(float shrink) { set_property(PropertyId::FlexShrink, Property::make_number(shrink)); }
void Style::set_flex_basis(float basis, Unit unit) { set_length(PropertyId::FlexBasis, basis, unit); }
void Style::set_flex_basis_auto() { set_keyword(PropertyId::FlexBasis, kw::LengthAuto); }

// Without a basis argument, the basis is reset to the auto keyword, so this overload also clears
// any basis length set earlier.
void Style::set_flex(float grow, float shrink) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

// Same as the two-argument form, except the basis is stored as a length instead of auto.
void Style::set_flex(float grow, float shrink, float basis, Unit unit) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis(basis, unit);
}

// Only the four listed directions write the property; any other value leaves it as it was.
void Style::set_flex_direction(FlexDirection direction) {
    switch (direction) {
        case FlexDirection::Row: set_keyword(PropertyId::FlexDirection, kw::Row); break;
        case FlexDirection::Column: set_keyword(PropertyId::FlexDirection, kw::Column); break;
        case FlexDirection::RowReverse: set_keyword(PropertyId::FlexDirection, kw::RowReverse); break;
        case FlexDirection::ColumnReverse: set_keyword(PropertyId::FlexDirection, kw::ColumnReverse); break;
    }
}

void Style::set_align_items(AlignItems align) {
    // Five keywords are accepted; values of 5 and up become keyword 0.
    set_keyword(PropertyId::AlignItems, keyword_or_first(static_cast<std::uint32_t>(align), 5));
}

// Writes both axes through their own setters, so both get the same bounds check.
void Style::set_overflow(Overflow overflow) {
    set_overflow_x(overflow);
    set_overflow_y(overflow);
}
void Style::set_overflow_x(Overflow overflow) {
    // Four keywords are accepted; values of 4 and up become keyword 0.
    set_keyword(PropertyId::OverflowX, keyword_or_first(static_cast<std::uint32_t>(overflow), 4));
}
void Style::set_overflow_y(Overflow overflow) {
    set_keyword(PropertyId::OverflowY, keyword_or_first(static_cast<std::uint32_t>(overflow), 4));
}

void Style::set_font_size(float value, Unit unit) { set_length(PropertyId::FontSize, value, unit); }
void Style::set_letter_spacing(float value, Unit unit) { set_length(PropertyId::LetterSpacing, value, unit); }
void Style::set_line_height(float value, Unit unit) { set_length(PropertyId::LineHeight, value, unit); }

// Only Normal and Italic write the property; any other value leaves it unchanged.
void Style::set_font_style(FontStyle style) {
    if (style == FontStyle::Normal) set_keyword(PropertyId::FontStyle, kw::FontNormal);
    if (style == FontStyle::Italic) set_keyword(PropertyId::FontStyle, kw::Italic);
}

void Style::set_font_weight(FontWeight weight) {
    // Unlike the other enum setters, there is no count check here: the low 16 bits of the
    // underlying value become the keyword number.
    set_keyword(PropertyId::FontWeight, static_cast<int>(static_cast<std::uint32_t>(weight) & 0xFFFFu));
}

// The family alone carries no unit.
void Style::set_font_family(std::string family) {
    Property property = Property::make_string(std::move(family));
    // The unit is overwritten after make_string, so the stored family has Unknown as its unit
    // whatever the factory set.
    property.unit = engine::Unit::Unknown;
    set_property(PropertyId::FontFamily, std::move(property));
}

void Style::set_text_align(TextAlign align) {
    // Four keywords are accepted; values of 4 and up become keyword 0.
    set_keyword(PropertyId::TextAlign, keyword_or_first(static_cast<std::uint32_t>(align), 4));
}
void Style::set_white_space(WhiteSpace white_space) {
    // Five keywords are accepted; values of 5 and up become keyword 0.
    set_keyword(PropertyId::WhiteSpace, keyword_or_first(static_cast<std::uint32_t>(white_space), 5));
}
void Style::set_text_transform(TextTransform transform) {
    // Four keywords are accepted; values of 4 and up become keyword 0.
    set_keyword(PropertyId::TextTransform, keyword_or_first(static_cast<std::uint32_t>(transform), 4));
}

// Sets both gaps through their own setters, so a later row or column call overrides one of them.
void Style::set_gap(float value, Unit unit) {
    set_row_gap(value, unit);
    set_column_gap(value, unit);
}
void Style::set_row_gap(float value, Unit unit) { set_length(PropertyId::RowGap, value, unit); }
void Style::set_column_gap(float value, Unit unit) { set_length(PropertyId::ColumnGap, value, unit); }

// Five keywords are accepted; values of 5 and up become keyword 0.
void Style::set_drag(Drag drag) { set_keyword(PropertyId::Drag, keyword_or_first(static_cast<std::uint32_t>(drag), 5)); }

void Style::set_tab_index(TabIndex tab_index) {
    // Only Auto maps to kw::Auto; every other TabIndex value is stored as kw::None.
    set_keyword(PropertyId::TabIndex, tab_index == TabIndex::Auto ? kw::Auto : kw::None);
}
void Style::set_tab_index_auto() { set_keyword(PropertyId::TabIndex, kw::Auto); }
void Style::set_tab_index_none() { set_keyword(PropertyId::TabIndex, kw::None); }
// Writes the Focus property, not TabIndex, with the same Auto or None keyword choice.
void Style::set_focusable(bool focusable) { set_keyword(PropertyId::Focus, focusable ? kw::Auto : kw::None); }

void Style::set_pointer_events(PointerEvents pointer_events) {
    // Only None and Auto write the property; any other value leaves it unchanged.
    if (pointer_events == PointerEvents::None) set_keyword(PropertyId::PointerEvents, kw::None);
    if (pointer_events == PointerEvents::Auto) set_keyword(PropertyId::PointerEvents, kw::Auto);
}

}  // namespace vexoui
