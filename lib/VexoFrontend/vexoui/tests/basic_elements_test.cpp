/*
 * Tests the basic widgets in an open context: label and button typography and sizes, button
 * colours across hover and disabled states, press handlers run by real mouse input, escaped button
 * text, image and icon sources, the pulse colour over time, focus rings and pseudo borders, and
 * container fallbacks for out-of-range kinds. A fixture swaps in a controllable pulse clock so
 * colour checks are exact, and most checks read properties set on the element itself.
 */
#include "vexoui/widgets/basic_elements.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {
namespace basic_elements_test {

using engine::PropertyId;

// The pulse's end and middle colours as the pulse tests expect them.
constexpr Color kSecondaryColour{247, 158, 8, 255};
constexpr Color kSecondaryLightColour{255, 215, 148, 255};
// Clock ticks per millisecond: pulse_color_at takes a clock time and a period in milliseconds, so
// 375 * kMs is half of a 750 ms period.
constexpr std::uint64_t kMs = 1'000'000;

// Reads only a property set on the element itself, not an inherited or computed one; null when
// unset.
const engine::Property* local(const Element& element, PropertyId id) { return element.rml_element()->get_local_property(id); }

// Returns -1000 for an unset property, so a missing length fails any expectation of a real value.
float length_of(const Element& element, PropertyId id) {
    const engine::Property* property = local(element, id);
    return property == nullptr ? -1000.0f : property->number;
}

// The first child's text, or an empty string when the element has no children.
std::string shown_text(const Element& element) {
    const engine::Element* rml = element.rml_element();
    return rml->child_count() == 0 ? std::string() : rml->child(0)->text();
}

// Replaces the pulse clock with one that returns `now`, so a test moves time by assigning it.
// TearDown restores the default clock, with an empty function, before the base fixture closes the
// context.
class BasicElementsTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        set_pulse_clock([this] { return now; });
    }
    void TearDown() override {
        set_pulse_clock({});
        OpenContextTest::TearDown();
    }
    std::uint64_t now = 0;
};

// Kinds 0 to 3 each set a size and letter spacing; an out-of-range kind like 9 sets no font size
// or weight at all.
TEST_F(BasicElementsTest, LabelKindsPickTheirTypographyAndOtherKindsNone) {
    struct Case {
        std::uint32_t kind;
        float size;
        float letter_spacing;
    };
    for (const Case c : {Case{0, 18, 2.52f}, Case{1, 20, 0}, Case{2, 28, 3.08f}, Case{3, 36, 2.52f}}) {
        Label* label = context.create_element<Label>(&root(), "x", static_cast<LabelStyle>(c.kind));
        EXPECT_FLOAT_EQ(length_of(*label, PropertyId::FontSize), c.size) << c.kind;
        EXPECT_FLOAT_EQ(length_of(*label, PropertyId::LetterSpacing), c.letter_spacing) << c.kind;
    }
    Label* plain = context.create_element<Label>(&root(), "x", static_cast<LabelStyle>(9));
    EXPECT_EQ(local(*plain, PropertyId::FontSize), nullptr);
    EXPECT_EQ(local(*plain, PropertyId::FontWeight), nullptr);
    EXPECT_EQ(plain->get_type_name(), "Label");
}

// Height is the size minus 2.2, e.g. 32 gives 29.8. Sizes 32 and 48 use 9.8 padding, and 72 and 40
// use 21.8; height, min and max height all match.
TEST_F(BasicElementsTest, ButtonSizesSetPaddingHeightAndLabelKind) {
    struct Case {
        std::int32_t size;
        float padding;
        float height;
        float label_font_size;
    };
    for (const Case c : {Case{32, 9.8f, 29.8f, 18}, Case{48, 9.8f, 45.8f, 20}, Case{72, 21.8f, 69.8f, 28},
                         Case{40, 21.8f, 37.8f, 28}}) {
        Button* button = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary, c.size);
        EXPECT_NEAR(length_of(*button, PropertyId::PaddingLeft), c.padding, 1e-4) << c.size;
        EXPECT_NEAR(length_of(*button, PropertyId::PaddingRight), c.padding, 1e-4) << c.size;
        for (PropertyId id : {PropertyId::Height, PropertyId::MinHeight, PropertyId::MaxHeight})
            EXPECT_NEAR(length_of(*button, id), c.height, 1e-4) << c.size;
        EXPECT_FLOAT_EQ(length_of(*button->label(), PropertyId::FontSize), c.label_font_size) << c.size;
    }
    // A button made without a size gets 72.
    Button* standard = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary);
    EXPECT_EQ(standard->size(), 72);
    // The ring comes first, the label second.
    ASSERT_EQ(standard->children().size(), 2u);
    EXPECT_EQ(standard->children()[0]->get_type_name(), "FocusBorder");
    EXPECT_EQ(standard->children()[1], standard->label());
    EXPECT_NEAR(length_of(*standard->children()[0], PropertyId::BorderTopLeftRadius), 16.4f, 1e-4);
}

// Hover raises the alphas, and disabled quarters them with a right shift by 2, e.g. Primary's
// hovered border goes from 255 to 63 and its background from 77 to 19.
TEST_F(BasicElementsTest, ButtonKindsColourBaseAndStateStyles) {
    struct Case {
        ButtonStyle kind;
        engine::Colour rgb;
        std::uint8_t base_border, base_background, hover_border, hover_background;
    };
    const engine::Colour primary{29, 93, 226, 0};
    const engine::Colour elevated{182, 194, 221, 0};
    const engine::Colour danger{255, 53, 31, 0};
    for (const Case c : {Case{ButtonStyle::Primary, primary, 204, 13, 255, 77}, Case{ButtonStyle::Danger, danger, 204, 13, 255, 77},
                         Case{ButtonStyle::Tertiary, elevated, 204, 13, 255, 26},
                         Case{ButtonStyle::Basic, elevated, 0, 0, 26, 26}}) {
        Button* button = context.create_element<Button>(&root(), "Go", c.kind);
        const engine::Colour border = local_colour(*button, PropertyId::BorderTopColor);
        const engine::Colour background = local_colour(*button, PropertyId::BackgroundColor);
        EXPECT_EQ((engine::Colour{border.red, border.green, border.blue, 0}), c.rgb);
        EXPECT_EQ(border.alpha, c.base_border);
        EXPECT_EQ(background.alpha, c.base_background);
        button->set_style_enabled("hover", true);
        EXPECT_EQ(local_colour(*button, PropertyId::BorderTopColor).alpha, c.hover_border);
        EXPECT_EQ(local_colour(*button, PropertyId::BackgroundColor).alpha, c.hover_background);
        button->set_style_enabled("disabled", true);
        EXPECT_EQ(local_colour(*button, PropertyId::BorderTopColor).alpha, c.hover_border >> 2);
        EXPECT_EQ(local_colour(*button, PropertyId::BackgroundColor).alpha, c.hover_background >> 2);
        button->set_style_enabled("hover", false);
        EXPECT_EQ(local_colour(*button, PropertyId::BorderTopColor).alpha, c.base_border >> 2);
        EXPECT_EQ(local_colour(*button, PropertyId::BackgroundColor).alpha, c.base_background >> 2);
    }
}

// A button disabled while hovered keeps hover, so it shows the quartered hover alphas 63 and 19
// and an empty cursor. Leaving drops the border to the quartered base, 204 >> 2 = 51.
TEST_F(BasicElementsTest, AButtonDisabledWhileHoveredKeepsHoverUntilThePointerLeaves) {
    Button* hovered = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary);
    hovered->dispatch_event({EventType::Hover, EventHover{true}});
    hovered->set_enabled(false);
    EXPECT_EQ(local_colour(*hovered, PropertyId::BorderTopColor).alpha, 63);
    EXPECT_EQ(local_colour(*hovered, PropertyId::BackgroundColor).alpha, 19);
    EXPECT_EQ(local(*hovered, PropertyId::Cursor)->text, "");
    hovered->dispatch_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(local_colour(*hovered, PropertyId::BorderTopColor).alpha, 51);

    // A button already disabled ignores hover: its border is 51 and its background 13 >> 2 = 3.
    // Enabling it again sets the pointer cursor.
    Button* disabled = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary);
    disabled->set_enabled(false);
    disabled->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(disabled->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(*disabled, PropertyId::BorderTopColor).alpha, 51);
    EXPECT_EQ(local_colour(*disabled, PropertyId::BackgroundColor).alpha, 3);
    disabled->set_enabled(true);
    EXPECT_EQ(local(*disabled, PropertyId::Cursor)->text, "pointer");
}

// The document is shown and brought to the front so mouse input reaches it, and a fixed width
// gives the button a hit area after layout. The three handlers run in the order they were added.
TEST_F(BasicElementsTest, ClicksRunPressHandlersInOrderOnlyWhileEnabled) {
    document().show();
    document().pull_to_front();
    Button* button = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary);
    button->set_width(100, Unit::Px);
    std::vector<int> order;
    for (int n = 1; n <= 3; ++n) button->add_press_handler([&order, n] { order.push_back(n); });
    update_layout();
    engine::Context& input = document().context();
    const float x = button->get_absolute_left() + 10;
    const float y = button->get_absolute_top() + 10;
    input.process_mouse_move(x, y, 0);
    input.process_mouse_button_down(0, 0);
    input.process_mouse_button_up(0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // No handler runs on this second click, so the count stays at 3.
    root().set_enabled(false);  // a disabled parent disables the button too
    input.process_mouse_button_down(0, 0);
    input.process_mouse_button_up(0, 0);
    EXPECT_EQ(order.size(), 3u);
    document().hide();
}

// Markup characters in the text show up verbatim as one text child of the label, not as parsed
// markup.
TEST_F(BasicElementsTest, ButtonTextGoesToItsLabelEscaped) {
    Button* button = context.create_element<Button>(&root(), "Go", ButtonStyle::Primary);
    button->set_text("<b>&");
    context.process_updates();
    EXPECT_EQ(shown_text(*button->label()), "<b>&");
    EXPECT_EQ(button->label()->rml_element()->child_count(), 1u);
}

// Image becomes an img element and Svg an svg element, each with its src attribute; the image's
// type name is ImageView.
TEST_F(BasicElementsTest, ImagesAndIconsCarryTheirSource) {
    Image* image = context.create_element<Image>(&root(), "?/mods/x/thumb");
    Svg* icon = context.create_element<Svg>(&root(), "icons/Trash.svg");
    EXPECT_EQ(image->rml_element()->tag(), "img");
    EXPECT_EQ(image->rml_element()->get_attribute("src"), "?/mods/x/thumb");
    EXPECT_EQ(image->get_type_name(), "ImageView");
    EXPECT_EQ(icon->rml_element()->tag(), "svg");
    EXPECT_EQ(icon->rml_element()->get_attribute("src"), "icons/Trash.svg");
}

// With a 750 ms period the colour is light at 0 and 750 and secondary at 375. A time of
// 1125.999999 ms counts as 1125, which is 375 into the second cycle, so it is secondary again.
TEST(PulseColourTest, IsSecondaryLightAtTheEndsAndSecondaryInTheMiddle) {
    EXPECT_EQ(pulse_color_at(0, 750), kSecondaryLightColour);
    EXPECT_EQ(pulse_color_at(375 * kMs, 750), kSecondaryColour);
    EXPECT_EQ(pulse_color_at(750 * kMs, 750), kSecondaryLightColour);
    EXPECT_EQ(pulse_color_at(750 * kMs + 375 * kMs + 999'999, 750), kSecondaryColour);  // whole milliseconds
    // A quarter in: halfway between.
    const Color quarter = pulse_color_at(187'500'000, 750);
    EXPECT_GT(quarter.g, kSecondaryColour.g);
    EXPECT_LT(quarter.g, kSecondaryLightColour.g);
}

// Each channel is a + (b - a) * t, truncated and clamped to 0..255. With t = 0.5, 255 gives 127
// and 3 gives 1; with t = 2, 200 toward 250 gives 300, which becomes 255; with t = -2, 10 toward
// 20 gives -10, which becomes 0.
TEST(PulseColourTest, LerpTruncatesAndSaturates) {
    EXPECT_EQ(lerp_color({0, 0, 0, 0}, {255, 10, 3, 255}, 0.5f), (Color{127, 5, 1, 127}));
    EXPECT_EQ(lerp_color({10, 10, 10, 10}, {20, 20, 20, 20}, 2.0f), (Color{30, 30, 30, 30}));
    EXPECT_EQ(lerp_color({10, 200, 10, 10}, {250, 250, 20, 20}, 2.0f), (Color{255, 255, 30, 30}));
    EXPECT_EQ(lerp_color({10, 10, 10, 10}, {20, 20, 20, 20}, -2.0f), (Color{0, 0, 0, 0}));
}

TEST_F(BasicElementsTest, PseudoBordersAndFocusRingsSitWhereTheirWidthsSay) {
    // An inside pseudo border with width 5 sits 1.1 in on every side with a 1.1 border, and
    // ignores the pointer so clicks pass through it.
    PseudoBorder* inside = context.create_element<PseudoBorder>(&root(), true, 0.0f, 5.0f);
    for (PropertyId id : {PropertyId::Top, PropertyId::Left, PropertyId::Right, PropertyId::Bottom,
                          PropertyId::BorderTopWidth})
        EXPECT_NEAR(length_of(*inside, id), 1.1f, 1e-5);
    EXPECT_EQ(local(*inside, PropertyId::PointerEvents)->keyword, engine::kw::None);

    // A wide ring sits 6.6 outside and a narrow one 4.4; both draw a 2.2 border.
    FocusBorder* wide = context.create_element<FocusBorder>(&root(), true);
    FocusBorder* narrow = context.create_element<FocusBorder>(&root(), false);
    EXPECT_NEAR(length_of(*wide, PropertyId::Left), -6.6f, 1e-5);
    EXPECT_NEAR(length_of(*narrow, PropertyId::Bottom), -4.4f, 1e-5);
    EXPECT_NEAR(length_of(*wide, PropertyId::BorderLeftWidth), 2.2f, 1e-5);
    EXPECT_NEAR(length_of(*narrow, PropertyId::BorderLeftWidth), 2.2f, 1e-5);
}

// An unfocused ring's border is fully transparent. Once the owner has focus and the clock reads
// 375 ms, one update gives all four sides the secondary colour; losing focus makes the border
// transparent again.
TEST_F(BasicElementsTest, AFocusRingPulsesWhileItsParentHoldsFocusAndUpdatesEveryFrame) {
    Element* owner = make(&root());
    FocusBorder* ring = context.create_element<FocusBorder>(owner, false);
    context.process_updates();
    EXPECT_EQ(local_colour(*ring, PropertyId::BorderTopColor), (engine::Colour{167, 191, 241, 0}));

    owner->set_style_enabled("focus", true);
    now = 375 * kMs;
    context.process_updates();  // the chain the ring started keeps running
    const engine::Colour middle{kSecondaryColour.r, kSecondaryColour.g, kSecondaryColour.b, kSecondaryColour.a};
    for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderRightColor, PropertyId::BorderBottomColor,
                          PropertyId::BorderLeftColor})
        EXPECT_EQ(local_colour(*ring, id), middle);

    owner->set_style_enabled("focus", false);
    context.process_updates();
    EXPECT_EQ(local_colour(*ring, PropertyId::BorderTopColor).alpha, 0);
}

// An out-of-range justify value sets keyword 0, and an out-of-range direction leaves
// flex-direction unset.
TEST_F(BasicElementsTest, ContainersFallBackForOutOfRangeKinds) {
    Container* container = context.create_element<Container>(&root(), FlexDirection::Column,
                                                              static_cast<JustifyContent>(9));
    EXPECT_EQ(local(*container, PropertyId::Display)->keyword, engine::kw::Flex);
    EXPECT_EQ(local(*container, PropertyId::JustifyContent)->keyword, 0);  // flex-start
    EXPECT_EQ(local(*container, PropertyId::FlexDirection)->keyword, engine::kw::Column);

    Container* no_direction = context.create_element<Container>(&root(), static_cast<FlexDirection>(7),
                                                                JustifyContent::Center);
    EXPECT_EQ(local(*no_direction, PropertyId::FlexDirection), nullptr);

    // An out-of-range scroll direction still grows, shrinks and fills at 100, but sets no overflow
    // on either axis; Vertical also caps the height at 100 and sets overflow-y only.
    ScrollContainer* neither = context.create_element<ScrollContainer>(&root(), static_cast<ScrollDirection>(5));
    EXPECT_FLOAT_EQ(local(*neither, PropertyId::FlexGrow)->number, 1);
    EXPECT_FLOAT_EQ(local(*neither, PropertyId::FlexShrink)->number, 1);
    EXPECT_FLOAT_EQ(length_of(*neither, PropertyId::FlexBasis), 100);
    EXPECT_FLOAT_EQ(length_of(*neither, PropertyId::Width), 100);
    EXPECT_FLOAT_EQ(length_of(*neither, PropertyId::Height), 100);
    EXPECT_EQ(local(*neither, PropertyId::OverflowX), nullptr);
    EXPECT_EQ(local(*neither, PropertyId::OverflowY), nullptr);

    ScrollContainer* vertical = context.create_element<ScrollContainer>(&root(), ScrollDirection::Vertical);
    EXPECT_FLOAT_EQ(length_of(*vertical, PropertyId::MaxHeight), 100);
    EXPECT_NE(local(*vertical, PropertyId::OverflowY), nullptr);
    EXPECT_EQ(local(*vertical, PropertyId::OverflowX), nullptr);
}

}  // namespace basic_elements_test
}  // namespace vexoui
