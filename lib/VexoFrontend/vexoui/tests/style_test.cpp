/*
 * Checks that each Style setter stores the engine properties the tests expect, mostly through one
 * table of cases run by a parameterised test. Each table row calls one setter on a fresh Style and
 * names the property ids it should fill and the single value all of them must hold. The test fails
 * if any other property is stored. Separate tests cover what one row cannot express: flex
 * shorthands, theme colour alpha, typography presets, hide and unhide, transform ordering and
 * property removal.
 */
#include "vexoui/style.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexoui {
namespace {

using engine::Property;
using engine::PropertyId;
using EngineUnit = engine::Unit;

// One setter call and what it leaves in the map: each listed property holds the expected value,
// and nothing else is stored.
struct SetterCase {
    // Used both as the printed case name and as the generated test name, so it must be unique and
    // contain only letters, digits and underscores.
    const char* name;
    std::function<void(Style&)> set;
    // Empty for setters expected to store nothing, such as some out-of-range enum values; expected
    // is then never compared because the loop does not run.
    std::vector<PropertyId> properties;
    Property expected;
};

// Short helpers so table rows read as the expected value rather than as factory calls.
Property keyword(int index) { return Property::make_keyword(index); }
Property length(float value, EngineUnit unit) { return Property::make_length(value, unit); }

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class StyleSetterTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(StyleSetterTest, StoresItsPropertiesAndNothingElse) {
    const SetterCase& c = GetParam();
    // Each case starts from an empty style, so the size check sees only what the one setter
    // stored.
    Style style(ResourceId{7});
    c.set(style);
    // Comparing sizes first is what makes a case fail when the setter stores extra properties; the
    // loop below only checks presence and value.
    ASSERT_EQ(style.properties().size(), c.properties.size());
    for (PropertyId id : c.properties) {
        const auto found = style.properties().find(id);
        // ASSERT ends the case at the first missing property, since dereferencing found would be
        // invalid; the streamed name makes the failing id readable.
        ASSERT_NE(found, style.properties().end()) << engine::property_info(id).name;
        // The unit is checked on its own as well as through same_value.
        EXPECT_EQ(found->second.unit, c.expected.unit) << engine::property_info(id).name;
        EXPECT_TRUE(found->second.same_value(c.expected)) << engine::property_info(id).name;
    }
}

constexpr auto kPx = EngineUnit::Px;
constexpr auto kDp = EngineUnit::Dp;

// Out-of-range casts show two fallbacks. Visibility, Position, Cursor, FlexDirection, FontStyle
// and PointerEvents store nothing. Display falls back to Block, JustifyContent to
// JustifyFlexStart, and AlignItems, OverflowY, TextAlign, TextTransform and Drag to keyword 0.
// FontWeightLow16Bits shows that only the low 16 bits of a weight are kept: 0x102BC becomes
// 0x02BC, which is 700.
INSTANTIATE_TEST_SUITE_P(
    Setters, StyleSetterTest,
    ::testing::Values(
        SetterCase{"WidthPercent", [](Style& s) { s.set_width(50, Unit::Percent); }, {PropertyId::Width},
                   length(50, EngineUnit::Percent)},
        SetterCase{"WidthUnknownUnit", [](Style& s) { s.set_width(50, static_cast<Unit>(7)); }, {PropertyId::Width},
                   length(50, EngineUnit::Unknown)},
        SetterCase{"HeightDp", [](Style& s) { s.set_height(3, Unit::Dp); }, {PropertyId::Height}, length(3, kDp)},
        SetterCase{"WidthAuto", [](Style& s) { s.set_width_auto(); }, {PropertyId::Width}, keyword(0)},
        SetterCase{"Inset", [](Style& s) { s.set_inset(4, Unit::Px); },
                   {PropertyId::Top, PropertyId::Left, PropertyId::Right, PropertyId::Bottom}, length(4, kPx)},
        SetterCase{"Padding", [](Style& s) { s.set_padding(2, Unit::Dp); },
                   {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft},
                   length(2, kDp)},
        SetterCase{"PaddingLeft", [](Style& s) { s.set_padding_left(2, Unit::Px); }, {PropertyId::PaddingLeft},
                   length(2, kPx)},
        SetterCase{"MarginAuto", [](Style& s) { s.set_margin_auto(); },
                   {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom, PropertyId::MarginLeft},
                   keyword(0)},
        SetterCase{"MarginTopAuto", [](Style& s) { s.set_margin_top_auto(); }, {PropertyId::MarginTop}, keyword(0)},
        SetterCase{"BorderWidth", [](Style& s) { s.set_border_width(1, Unit::Px); },
                   {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth, PropertyId::BorderBottomWidth,
                    PropertyId::BorderLeftWidth},
                   length(1, kPx)},
        SetterCase{"BorderRadius", [](Style& s) { s.set_border_radius(8, Unit::Dp); },
                   {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                    PropertyId::BorderBottomRightRadius, PropertyId::BorderBottomLeftRadius},
                   length(8, kDp)},
        SetterCase{"BorderColor", [](Style& s) { s.set_border_color(Color{1, 2, 3, 4}); },
                   {PropertyId::BorderTopColor, PropertyId::BorderRightColor, PropertyId::BorderBottomColor,
                    PropertyId::BorderLeftColor},
                   Property::make_colour({1, 2, 3, 4})},
        SetterCase{"BorderRightColor", [](Style& s) { s.set_border_right_color(Color{9, 8, 7, 6}); },
                   {PropertyId::BorderRightColor}, Property::make_colour({9, 8, 7, 6})},
        SetterCase{"Visibility", [](Style& s) { s.set_visibility(Visibility::Hidden); }, {PropertyId::Visibility},
                   keyword(engine::kw::Hidden)},
        SetterCase{"VisibilityOutOfRange", [](Style& s) { s.set_visibility(static_cast<Visibility>(2)); }, {}, {}},
        SetterCase{"PositionAbsolute", [](Style& s) { s.set_position(Position::Absolute); }, {PropertyId::Position},
                   keyword(engine::kw::Absolute)},
        SetterCase{"PositionRelative", [](Style& s) { s.set_position(Position::Relative); }, {PropertyId::Position},
                   keyword(engine::kw::Relative)},
        SetterCase{"PositionOutOfRange", [](Style& s) { s.set_position(static_cast<Position>(5)); }, {}, {}},
        SetterCase{"DisplayFlex", [](Style& s) { s.set_display(Display::Flex); }, {PropertyId::Display},
                   keyword(engine::kw::Flex)},
        SetterCase{"DisplayOutOfRangeIsBlock", [](Style& s) { s.set_display(static_cast<Display>(14)); },
                   {PropertyId::Display}, keyword(engine::kw::Block)},
        SetterCase{"CursorPointer", [](Style& s) { s.set_cursor(Cursor::Pointer); }, {PropertyId::Cursor},
                   Property::make_string("pointer")},
        SetterCase{"CursorNone", [](Style& s) { s.set_cursor(Cursor::None); }, {PropertyId::Cursor},
                   Property::make_string("")},
        SetterCase{"CursorOutOfRange", [](Style& s) { s.set_cursor(static_cast<Cursor>(2)); }, {}, {}},
        SetterCase{"Opacity", [](Style& s) { s.set_opacity(0.5f); }, {PropertyId::Opacity},
                   Property::make_number(0.5f)},
        SetterCase{"FlexDirectionColumn", [](Style& s) { s.set_flex_direction(FlexDirection::Column); },
                   {PropertyId::FlexDirection}, keyword(2)},
        SetterCase{"FlexDirectionRowReverse", [](Style& s) { s.set_flex_direction(FlexDirection::RowReverse); },
                   {PropertyId::FlexDirection}, keyword(1)},
        SetterCase{"FlexDirectionOutOfRange", [](Style& s) { s.set_flex_direction(static_cast<FlexDirection>(4)); },
                   {}, {}},
        SetterCase{"JustifyContentOutOfRange", [](Style& s) { s.set_justify_content(static_cast<JustifyContent>(9)); },
                   {PropertyId::JustifyContent}, keyword(engine::kw::JustifyFlexStart)},
        SetterCase{"JustifyContentSpaceEvenly", [](Style& s) { s.set_justify_content(JustifyContent::SpaceEvenly); },
                   {PropertyId::JustifyContent}, keyword(engine::kw::SpaceEvenly)},
        SetterCase{"AlignItemsOutOfRange", [](Style& s) { s.set_align_items(static_cast<AlignItems>(5)); },
                   {PropertyId::AlignItems}, keyword(0)},
        SetterCase{"Overflow", [](Style& s) { s.set_overflow(Overflow::Scroll); },
                   {PropertyId::OverflowX, PropertyId::OverflowY}, keyword(engine::kw::OverflowScroll)},
        SetterCase{"OverflowYOutOfRange", [](Style& s) { s.set_overflow_y(static_cast<Overflow>(4)); },
                   {PropertyId::OverflowY}, keyword(0)},
        SetterCase{"TextAlignOutOfRange", [](Style& s) { s.set_text_align(static_cast<TextAlign>(4)); },
                   {PropertyId::TextAlign}, keyword(0)},
        SetterCase{"WhiteSpacePreLine", [](Style& s) { s.set_white_space(WhiteSpace::PreLine); },
                   {PropertyId::WhiteSpace}, keyword(engine::kw::PreLine)},
        SetterCase{"TextTransformOutOfRange", [](Style& s) { s.set_text_transform(static_cast<TextTransform>(4)); },
                   {PropertyId::TextTransform}, keyword(0)},
        SetterCase{"FontStyleOutOfRange", [](Style& s) { s.set_font_style(static_cast<FontStyle>(2)); }, {}, {}},
        SetterCase{"FontWeightLow16Bits", [](Style& s) { s.set_font_weight(static_cast<FontWeight>(0x102BC)); },
                   {PropertyId::FontWeight}, keyword(700)},
        SetterCase{"FontFamilyHasNoUnit", [](Style& s) { s.set_font_family("Noto"); }, {PropertyId::FontFamily},
                   Property{EngineUnit::Unknown, 0, 0, {}, "Noto", {}}},
        SetterCase{"Gap", [](Style& s) { s.set_gap(6, Unit::Dp); }, {PropertyId::RowGap, PropertyId::ColumnGap},
                   length(6, kDp)},
        SetterCase{"DragOutOfRange", [](Style& s) { s.set_drag(static_cast<Drag>(5)); }, {PropertyId::Drag},
                   keyword(0)},
        SetterCase{"DragClone", [](Style& s) { s.set_drag(Drag::Clone); }, {PropertyId::Drag},
                   keyword(engine::kw::DragClone)},
        SetterCase{"TabIndexAuto", [](Style& s) { s.set_tab_index(TabIndex::Auto); }, {PropertyId::TabIndex},
                   keyword(1)},
        SetterCase{"TabIndexOtherIsNone", [](Style& s) { s.set_tab_index(static_cast<TabIndex>(3)); },
                   {PropertyId::TabIndex}, keyword(0)},
        SetterCase{"FocusableFalse", [](Style& s) { s.set_focusable(false); }, {PropertyId::Focus}, keyword(0)},
        SetterCase{"PointerEventsAuto", [](Style& s) { s.set_pointer_events(PointerEvents::Auto); },
                   {PropertyId::PointerEvents}, keyword(1)},
        SetterCase{"PointerEventsOutOfRange", [](Style& s) { s.set_pointer_events(static_cast<PointerEvents>(2)); },
                   {}, {}},
        SetterCase{"NavAuto", [](Style& s) { s.set_nav_auto(NavDirection::Left); }, {PropertyId::NavLeft},
                   keyword(1)},
        SetterCase{"NavNone", [](Style& s) { s.set_nav_none(NavDirection::Up); }, {PropertyId::NavUp}, keyword(0)},
        SetterCase{"NavManual", [](Style& s) { s.set_nav_manual(NavDirection::Right, "#Button-5"); },
                   {PropertyId::NavRight}, Property::make_string("#Button-5")},
        SetterCase{"NavDirectionOutOfRange", [](Style& s) { s.set_nav_auto(static_cast<NavDirection>(4)); },
                   {PropertyId::Invalid}, keyword(1)},
        SetterCase{"FlexBasisAuto", [](Style& s) { s.set_flex_basis_auto(); }, {PropertyId::FlexBasis}, keyword(0)}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// The two-argument form also sets the basis to keyword 0, the value set_flex_basis_auto stores,
// while the four-argument form stores the basis as a length in the given unit.
TEST(Style, FlexSetsGrowShrinkAndBasis) {
    Style style(ResourceId{1});
    style.set_flex(2, 3);
    EXPECT_TRUE(style.properties().at(PropertyId::FlexGrow).same_value(Property::make_number(2)));
    EXPECT_TRUE(style.properties().at(PropertyId::FlexShrink).same_value(Property::make_number(3)));
    EXPECT_TRUE(style.properties().at(PropertyId::FlexBasis).same_value(keyword(0)));
    style.set_flex(1, 0, 40, Unit::Percent);
    EXPECT_TRUE(style.properties().at(PropertyId::FlexBasis).same_value(length(40, EngineUnit::Percent)));
}

// An alpha of -1 keeps the theme entry's own alpha, and any other value replaces it. Values above
// 255 keep only their low 8 bits: 300 is 256 + 44, so the stored alpha is 44.
TEST(Style, ThemeColoursKeepOrReplaceTheEntrysAlpha) {
    constexpr int kIndex = 5;
    const Color entry = theme_color(kIndex);
    Style style(ResourceId{1});
    style.set_background_color(kIndex, -1);
    EXPECT_EQ(style.properties().at(PropertyId::BackgroundColor).colour,
              (engine::Colour{entry.r, entry.g, entry.b, entry.a}));
    style.set_color(kIndex, 128);
    EXPECT_EQ(style.properties().at(PropertyId::Color).colour, (engine::Colour{entry.r, entry.g, entry.b, 128}));
    style.set_image_color(kIndex, 300);
    EXPECT_EQ(style.properties().at(PropertyId::ImageColor).colour.alpha, 44) << "low 8 bits of 300";
}

// Sizes are stored in Dp whatever the preset, the weight is cut to its low 16 bits as the
// FontWeight setter does, and any non-zero preset style becomes keyword 1.
TEST(Style, TypographySetsThePresetsSizesInDpWeightAndStyle) {
    constexpr int kPreset = 2;
    const TypographyPreset& preset = typography_preset(kPreset);
    Style style(ResourceId{1});
    style.set_typography(kPreset);
    const PropertyMap& map = style.properties();
    EXPECT_TRUE(map.at(PropertyId::FontSize).same_value(length(preset.size, kDp)));
    EXPECT_TRUE(map.at(PropertyId::LetterSpacing).same_value(length(preset.letter_spacing, kDp)));
    EXPECT_TRUE(map.at(PropertyId::LineHeight).same_value(length(preset.line_height, kDp)));
    EXPECT_EQ(map.at(PropertyId::FontWeight).keyword, static_cast<int>(preset.weight & 0xFFFF));
    EXPECT_EQ(map.at(PropertyId::FontStyle).keyword, preset.style == 0 ? 0 : 1);
}

// Hide saves the current display before storing DisplayNone; unhide puts the saved one back.
TEST(Style, HideAndUnhideRestoreTheLastDisplay) {
    Style flex(ResourceId{1});
    flex.set_display(Display::Flex);
    flex.hide();
    EXPECT_EQ(flex.get_display(), engine::kw::DisplayNone);
    // Hiding an already hidden style must not save DisplayNone over the Flex value waiting to be
    // restored.
    flex.hide();
    flex.unhide();
    EXPECT_EQ(flex.get_display(), engine::kw::Flex) << "a second hide keeps the display to restore";

    // With no display ever set, get_display reports Block, and a hide and unhide round trip
    // returns to it.
    Style never_set(ResourceId{1});
    EXPECT_EQ(never_set.get_display(), engine::kw::Block);
    never_set.hide();
    never_set.unhide();
    EXPECT_EQ(never_set.get_display(), engine::kw::Block);

    Style set_none(ResourceId{1});
    set_none.set_display(Display::InlineBlock);
    // Setting None through set_display counts as hiding, so unhide brings back InlineBlock.
    set_none.set_display(Display::None);
    set_none.unhide();
    EXPECT_EQ(set_none.get_display(), engine::kw::InlineBlock) << "none is never the display to restore";
}

// make_transform returns null until some transform is set. Setting a kind again replaces its value
// where it first appeared, so the second translate updates the first entry and the scale stays
// second. A new kind such as rotate is appended at the end.
TEST(Style, TransformsKeepEachKindAtItsFirstPlace) {
    Style style(ResourceId{1});
    EXPECT_EQ(style.make_transform(), nullptr);
    style.set_translate_2D(10, 0, Unit::Px);
    style.set_scale_2D(2, 2);
    style.set_translate_2D(20, 0, Unit::Px);
    const auto transform = style.make_transform();
    ASSERT_NE(transform, nullptr);
    using Kind = engine::TransformPrimitive::Kind;
    // Scale and rotate carry the Number unit; only the translation takes the unit passed in.
    const engine::Transform expected{{Kind::Translate, 20, 0, kPx}, {Kind::Scale, 2, 2, EngineUnit::Number}};
    EXPECT_EQ(*transform, expected);
    style.set_rotate(90);
    EXPECT_EQ(style.make_transform()->back(), (engine::TransformPrimitive{Kind::Rotate, 90, 0, EngineUnit::Number}));
}

// Removing an id that is not stored changes nothing and leaves the other entries in place.
TEST(Style, RemovingAPropertyThatIsAbsentChangesNothing) {
    Style style(ResourceId{1});
    style.set_opacity(1);
    style.remove_property(PropertyId::Width);
    EXPECT_EQ(style.properties().size(), 1u);
    style.remove_property(PropertyId::Opacity);
    EXPECT_TRUE(style.properties().empty());
    // A Style built from a ResourceId reports that it is not an element.
    EXPECT_FALSE(style.is_element());
}

}  // namespace
}  // namespace vexoui
