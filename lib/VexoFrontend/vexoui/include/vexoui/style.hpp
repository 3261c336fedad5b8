#pragma once
// A bundle of engine property values in the framework's own vocabulary: small enumerations instead
// of keywords, a three-value length unit, colours and theme colours, transforms built one primitive
// at a time, and navigation targets. Every setter stores through set_property, so an element (which
// is a style) applies each one to its engine element at once.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vexoui/engine/property.hpp"
#include "vexoui/event.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/theme.hpp"

namespace vexoui {

class Element;

// Lengths: 0 px, 1 dp, 2 percent; any other value gives a length without a unit.
enum class Unit : std::uint32_t { Px = 0, Dp = 1, Percent = 2 };

// Values out of an enumeration's range either fall back to a default or leave the property alone.
enum class Visibility : std::uint32_t { Visible, Hidden };
enum class Position : std::uint32_t { Absolute, Relative };
enum class Display : std::uint32_t {
    None, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex, Table, InlineTable, TableRow, TableRowGroup,
    TableColumn, TableColumnGroup, TableCell
};
enum class Cursor : std::uint32_t { None, Pointer };
enum class FlexDirection : std::uint32_t { Row, Column, RowReverse, ColumnReverse };
enum class JustifyContent : std::uint32_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : std::uint32_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class Overflow : std::uint32_t { Visible, Hidden, Auto, Scroll };
enum class TextAlign : std::uint32_t { Left, Right, Center, Justify };
enum class WhiteSpace : std::uint32_t { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class TextTransform : std::uint32_t { None, Capitalize, Uppercase, Lowercase };
enum class FontStyle : std::uint32_t { Normal, Italic };
// The numeric weight itself.
enum class FontWeight : std::uint32_t { Normal = 400, Bold = 700 };
enum class Drag : std::uint32_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : std::uint32_t { None, Auto };
enum class PointerEvents : std::uint32_t { None, Auto };

using PropertyMap = std::map<engine::PropertyId, engine::Property>;

class Style {
public:
    explicit Style(ResourceId resource_id);
    virtual ~Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    // Replaces the whole stored property; an element also sets it on its engine element.
    virtual void set_property(engine::PropertyId id, engine::Property property);
    virtual void remove_property(engine::PropertyId id);
    virtual void set_nav_auto(NavDirection direction);
    virtual void set_nav_none(NavDirection direction);
    // "#" and the target's id text, as it is now.
    virtual void set_nav(NavDirection direction, const Element& target);
    virtual void set_nav_manual(NavDirection direction, std::string target);
    virtual bool is_element() const { return false; }

    const PropertyMap& properties() const { return properties_; }
    ResourceId resource_id() const { return resource_id_; }
    void set_resource_id(ResourceId id) { resource_id_ = id; }

    void set_visibility(Visibility visibility);
    void set_position(Position position);
    void set_left(float value, Unit unit);
    void set_top(float value, Unit unit);
    void set_right(float value, Unit unit);
    void set_bottom(float value, Unit unit);
    void set_inset(float value, Unit unit);
    void set_width(float value, Unit unit);
    void set_height(float value, Unit unit);
    void set_width_auto();
    void set_height_auto();
    void set_min_width(float value, Unit unit);
    void set_min_height(float value, Unit unit);
    void set_max_width(float value, Unit unit);
    void set_max_height(float value, Unit unit);
    void set_padding(float value, Unit unit);
    void set_padding_left(float value, Unit unit);
    void set_padding_top(float value, Unit unit);
    void set_padding_right(float value, Unit unit);
    void set_padding_bottom(float value, Unit unit);
    void set_margin(float value, Unit unit);
    void set_margin_left(float value, Unit unit);
    void set_margin_top(float value, Unit unit);
    void set_margin_right(float value, Unit unit);
    void set_margin_bottom(float value, Unit unit);
    void set_margin_auto();
    void set_margin_left_auto();
    void set_margin_top_auto();
    void set_margin_right_auto();
    void set_margin_bottom_auto();
    void set_border_width(float value, Unit unit);
    void set_border_left_width(float value, Unit unit);
    void set_border_top_width(float value, Unit unit);
    void set_border_right_width(float value, Unit unit);
    void set_border_bottom_width(float value, Unit unit);
    void set_border_radius(float value, Unit unit);
    void set_border_top_left_radius(float value, Unit unit);
    void set_border_top_right_radius(float value, Unit unit);
    void set_border_bottom_left_radius(float value, Unit unit);
    void set_border_bottom_right_radius(float value, Unit unit);

    // Theme colour forms: alpha -1 keeps the theme entry's alpha, any other value gives its low 8 bits.
    void set_background_color(Color color);
    void set_background_color(int theme_color, int alpha);
    void set_border_color(Color color);
    void set_border_color(int theme_color, int alpha);
    void set_border_left_color(Color color);
    void set_border_left_color(int theme_color, int alpha);
    void set_border_top_color(Color color);
    void set_border_top_color(int theme_color, int alpha);
    void set_border_bottom_color(Color color);
    void set_border_bottom_color(int theme_color, int alpha);
    void set_border_right_color(Color color);
    void set_color(Color color);
    void set_color(int theme_color, int alpha);
    void set_image_color(int theme_color, int alpha);

    void set_cursor(Cursor cursor);
    void set_opacity(float opacity);
    // A display other than none also becomes the display that unhide restores.
    void set_display(Display display);
    void set_justify_content(JustifyContent justify);
    void set_flex_grow(float grow);
    void set_flex_shrink(float shrink);
    void set_flex_basis(float basis, Unit unit);
    void set_flex_basis_auto();
    void set_flex(float grow, float shrink);
    void set_flex(float grow, float shrink, float basis, Unit unit);
    void set_flex_direction(FlexDirection direction);
    void set_align_items(AlignItems align);
    void set_overflow(Overflow overflow);
    void set_overflow_x(Overflow overflow);
    void set_overflow_y(Overflow overflow);
    void set_font_size(float value, Unit unit);
    void set_letter_spacing(float value, Unit unit);
    void set_line_height(float value, Unit unit);
    void set_font_style(FontStyle style);
    void set_font_weight(FontWeight weight);
    // Size, letter spacing and line height in dp, the weight and the style of a theme preset.
    void set_typography(int preset);
    void set_font_family(std::string family);
    void set_text_align(TextAlign align);
    void set_white_space(WhiteSpace white_space);
    void set_text_transform(TextTransform transform);
    void set_gap(float value, Unit unit);
    void set_row_gap(float value, Unit unit);
    void set_column_gap(float value, Unit unit);
    void set_drag(Drag drag);
    void set_tab_index(TabIndex tab_index);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_focusable(bool focusable);
    void set_pointer_events(PointerEvents pointer_events);

    // A primitive of a kind already present replaces it in place; a new kind is appended.
    void set_transform(const engine::TransformPrimitive& primitive);
    void set_translate_2D(float x, float y, Unit unit);
    void set_scale_2D(float x, float y);
    void set_rotate(float degrees);
    // The transform this style holds, null when it holds none.
    std::shared_ptr<const engine::Transform> make_transform() const;

    // The stored display keyword: block when absent, none when it is not a keyword.
    int get_display() const;
    void hide();
    void unhide();

private:
    void set_length(engine::PropertyId id, float value, Unit unit);
    void set_keyword(engine::PropertyId id, int keyword);
    void set_colour(engine::PropertyId id, Color color);

    PropertyMap properties_;
    int display_to_restore_ = 1;
    ResourceId resource_id_;
};

}  // namespace vexoui
