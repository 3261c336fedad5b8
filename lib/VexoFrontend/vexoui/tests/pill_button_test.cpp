/*
 * Checks PillButton widgets built in the fixture's open context. It covers the height, corner
 * radius, padding and icon height that a size gives, the theme colours a style sets on border,
 * background and icon, and how hover, focus, press handlers and disabling affect one another.
 * Colour checks read properties set on the element itself through local_colour, so they see what
 * the widget sets, not what styles resolve.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/pill_button.hpp"

namespace vexoui {
namespace pill_button_test {

using engine::PropertyId;

using element_probes::length_of;

// Adds nothing. OpenContextTest gives each case a fresh open context whose root the pills are
// built under.
class PillButtonTest : public OpenContextTest {};

// At size 32 with the Tertiary style, the height is 29.8 and the corner radius is 14.9, half of
// it, so the ends are fully round. An empty label creates no label element. Border and background
// are the Text colour at alpha 204 and 13.
TEST_F(PillButtonTest, TheAddPlayerPillsShape) {
    PillButton* pill = context.create_element<PillButton>(&root(), "", "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, 32);
    EXPECT_EQ(pill->get_type_name(), "PillButton");
    EXPECT_FLOAT_EQ(length_of(*pill, PropertyId::Height), 29.8f);
    EXPECT_FLOAT_EQ(length_of(*pill, PropertyId::BorderTopLeftRadius), 14.9f);
    EXPECT_EQ(length_of(*pill, PropertyId::PaddingLeft), 6.0f);
    ASSERT_NE(pill->icon(), nullptr);
    EXPECT_EQ(length_of(*pill->icon(), PropertyId::Height), 12.0f);
    EXPECT_EQ(pill->label(), nullptr);
    EXPECT_EQ(local_colour(*pill, PropertyId::BorderTopColor), theme_colour("Text", 204));
    EXPECT_EQ(local_colour(*pill, PropertyId::BackgroundColor), theme_colour("Text", 13));
}

TEST_F(PillButtonTest, SizesPickPaddingAndIconHeight) {
    struct Case {
        std::int32_t size;
        float padding, icon;
    };
    // Each case maps a size to right padding and icon height: 20 gives 2 and 16, 72 gives 16 and
    // 40, 48 gives 16 and 32. The label keeps an 8 left margin beside the icon at every size.
    for (const Case c : {Case{20, 2, 16}, Case{72, 16, 40}, Case{48, 16, 32}}) {
        PillButton* pill = context.create_element<PillButton>(&root(), "Add", "icons/x.svg", ButtonStyle::Primary, c.size);
        EXPECT_EQ(length_of(*pill, PropertyId::PaddingRight), c.padding) << c.size;
        EXPECT_EQ(length_of(*pill->icon(), PropertyId::Height), c.icon) << c.size;
        EXPECT_EQ(length_of(*pill->label(), PropertyId::MarginLeft), 8.0f) << c.size;
    }
    // With an empty icon path no icon element is made, and the label gets no left margin of its
    // own.
    PillButton* text_only = context.create_element<PillButton>(&root(), "Add", "", ButtonStyle::Primary, 48);
    EXPECT_EQ(text_only->icon(), nullptr);
    EXPECT_EQ(text_only->label()->rml_element()->get_local_property(PropertyId::MarginLeft), nullptr);
}

TEST_F(PillButtonTest, BasicShowsNothingUntilHoveredAndDisabledTakesNoClickHoverOrFocus) {
    PillButton* pill = context.create_element<PillButton>(&root(), "", "icons/x.svg", ButtonStyle::Basic, 48);
    // The Basic style starts with transparent border and background and only takes colour on
    // hover.
    EXPECT_EQ(local_colour(*pill, PropertyId::BorderTopColor).alpha, 0);
    EXPECT_EQ(local_colour(*pill, PropertyId::BackgroundColor).alpha, 0);
    pill->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(local_colour(*pill, PropertyId::BorderTopColor), theme_colour("Text", 77));
    EXPECT_EQ(local_colour(*pill, PropertyId::BackgroundColor), theme_colour("Text", 77));
    // Focus coming and going leaves the hover style on, so losing focus does not clear a hover.
    pill->dispatch_event({EventType::Focus, EventFocus{true}});
    pill->dispatch_event({EventType::Focus, EventFocus{false}});
    EXPECT_TRUE(pill->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(*pill->icon(), PropertyId::ImageColor), theme_colour("TextDim"));

    std::vector<int> ran;
    pill->add_press_handler([&] { ran.push_back(1); });
    pill->add_press_handler([&] { ran.push_back(2); });
    // Both handlers run, in the order they were added. After set_enabled(false) the second click
    // runs none of them, which leaves ran at {1, 2}.
    pill->dispatch_event({EventType::Click, EventClick{}});
    pill->set_enabled(false);
    pill->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // Disabling sets the focus property to the none keyword, so the pill cannot take focus.
    EXPECT_EQ(pill->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::None);
    // Leaving and re-entering with the mouse while disabled does not turn hover back on.
    pill->dispatch_event({EventType::Hover, EventHover{false}});
    pill->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(pill->is_style_enabled("hover"));
}

}  // namespace pill_button_test
}  // namespace vexoui
