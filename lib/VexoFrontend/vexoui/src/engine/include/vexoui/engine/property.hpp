#pragma once
// Property identifiers and the values stored under them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexoui::engine {

enum class PropertyId : std::uint8_t {
    Invalid,
    Display, Position, Visibility, BoxSizing,
    Top, Right, Bottom, Left,
    Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight,
    PaddingTop, PaddingRight, PaddingBottom, PaddingLeft,
    MarginTop, MarginRight, MarginBottom, MarginLeft,
    BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor,
    BackgroundColor, Color, ImageColor, Opacity, Cursor,
    FlexDirection, JustifyContent, AlignItems, FlexGrow, FlexShrink, FlexBasis, RowGap, ColumnGap,
    OverflowX, OverflowY,
    FontFamily, FontSize, FontStyle, FontWeight, LetterSpacing, LineHeight,
    TextAlign, WhiteSpace, TextTransform,
    Drag, TabIndex, Focus, PointerEvents,
    NavUp, NavRight, NavDown, NavLeft,
    Transform,
    Count
};
inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(PropertyId::Count);

enum class Unit : std::uint8_t { Unknown, Keyword, Number, Px, Dp, Percent, Colour, String, Transform };

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// One transform primitive; lengths of a translation carry their unit (percent of the element's own box).
struct TransformPrimitive {
    enum class Kind : std::uint8_t { Translate, Scale, Rotate };
    Kind kind = Kind::Translate;
    float x = 0, y = 0;  // rotate keeps its angle in degrees in x
    Unit unit = Unit::Px;
    friend bool operator==(const TransformPrimitive&, const TransformPrimitive&) = default;
};
using Transform = std::vector<TransformPrimitive>;

struct Property {
    Unit unit = Unit::Unknown;
    float number = 0;          // lengths and numbers
    int keyword = 0;           // index into the property's keyword list
    Colour colour;
    std::string text;          // strings
    std::shared_ptr<const Transform> transform;

    static Property make_keyword(int index) { return {Unit::Keyword, 0, index, {}, {}, {}}; }
    static Property make_length(float value, Unit unit) { return {unit, value, 0, {}, {}, {}}; }
    static Property make_number(float value) { return {Unit::Number, value, 0, {}, {}, {}}; }
    static Property make_colour(Colour c) { return {Unit::Colour, 0, 0, c, {}, {}}; }
    static Property make_string(std::string s) { return {Unit::String, 0, 0, {}, std::move(s), {}}; }
    static Property make_transform(Transform t) {
        return {Unit::Transform, 0, 0, {}, {}, std::make_shared<const Transform>(std::move(t))};
    }
    bool same_value(const Property& other) const;
};

// Name, inheritance and the keywords of each property, in the order the keyword indices count.
struct PropertyInfo {
    std::string_view name;
    bool inherited;
    std::vector<std::string_view> keywords;
};
const PropertyInfo& property_info(PropertyId id);
std::optional<PropertyId> find_property(std::string_view name);
std::optional<int> find_keyword(PropertyId id, std::string_view keyword);

// Keyword indices the engine itself reads.
namespace kw {
enum Display { DisplayNone, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex, Table, InlineTable, TableRow,
               TableRowGroup, TableColumn, TableColumnGroup, TableCell };
enum Position { Static, Relative, Absolute, Fixed };
enum Visibility { Visible, Hidden };
enum BoxSizing { ContentBox, BorderBox };
enum FlexDirection { Row, RowReverse, Column, ColumnReverse };
enum JustifyContent { JustifyFlexStart, JustifyFlexEnd, JustifyCenter, SpaceBetween, SpaceAround, SpaceEvenly };
enum AlignItems { AlignFlexStart, AlignFlexEnd, AlignCenter, AlignBaseline, AlignStretch };
enum Overflow { OverflowVisible, OverflowHidden, OverflowAuto, OverflowScroll };
enum TextAlign { AlignLeft, AlignRight, AlignTextCenter, Justify };
enum WhiteSpace { Normal, Pre, Nowrap, PreWrap, PreLine };
enum TextTransform { TransformNone, Capitalize, Uppercase, Lowercase };
enum FontStyle { FontNormal, Italic };
enum Drag { DragNone, DragDrag, DragDrop, DragBlock, DragClone };
enum NoneAuto { None, Auto };  // tab-index, focus, pointer-events, nav-*, and auto lengths (0)
inline constexpr int LengthAuto = 0;  // "auto" of widths, heights, margins, insets and flex-basis
}  // namespace kw

}  // namespace vexoui::engine
