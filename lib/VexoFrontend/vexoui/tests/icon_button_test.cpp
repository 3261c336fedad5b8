/*
 * Tests IconButton's geometry, press handling and colours through the properties it sets on
 * itself. The button's size sets the circle's width, height and corner radius and picks the icon
 * width. Press handlers run in the order they were added, and only while the button is enabled.
 * Disabling also blocks the hover style, removes focus and dims the icon. The Basic and Danger
 * styles give different border, hover and focus colours.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/icon_button.hpp"

namespace vexoui {
namespace icon_button_test {

using engine::PropertyId;

using element_probes::length_of;

// Adds nothing to the open-context fixture; buttons are created under its root.
class IconButtonTest : public OpenContextTest {};

TEST_F(IconButtonTest, SizesGiveTheirCircleAndIcon) {
    struct Case {
        std::int32_t size;
        float icon;
    };
    // The circle is size - 2.2 across, and the radius is half of that, e.g. size 32 gives 29.8
    // across with a 14.9 radius. Icon widths: 20→16, 32→24, 72→40 and 56→32. Size 21, which is not
    // one of those, also gets 32.
    for (const Case c : {Case{20, 16}, Case{32, 24}, Case{72, 40}, Case{56, 32}, Case{21, 32}}) {
        IconButton* button = context.create_element<IconButton>(&root(), "icons/x.svg", ButtonStyle::Basic, c.size);
        const float inner = static_cast<float>(c.size) - 2.2f;
        EXPECT_FLOAT_EQ(length_of(*button, PropertyId::Width), inner) << c.size;
        EXPECT_FLOAT_EQ(length_of(*button, PropertyId::MaxHeight), inner) << c.size;
        EXPECT_FLOAT_EQ(length_of(*button, PropertyId::BorderTopLeftRadius), inner / 2) << c.size;
        EXPECT_FLOAT_EQ(length_of(*button->icon(), PropertyId::Width), c.icon) << c.size;
    }
    // A button created without a size is 56.
    EXPECT_EQ(context.create_element<IconButton>(&root(), "icons/x.svg")->size(), 56);
}

TEST_F(IconButtonTest, HandlersRunInOrderOnEveryClickWhileEnabled) {
    IconButton* button = context.create_element<IconButton>(&root(), "icons/x.svg", ButtonStyle::Danger, 56);
    std::vector<int> ran;
    // Two handlers are added in order, and each click runs both in that order, so two clicks give
    // 1, 2, 1, 2.
    button->add_press_handler([&] { ran.push_back(1); });
    button->add_press_handler([&] { ran.push_back(2); });
    button->dispatch_event({EventType::Click, EventClick{}});
    button->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 1, 2}));

    // While disabled, clicks run no handler and hover sets no hover style. The button gets the
    // "disabled" style, focus None and a TextDim icon.
    button->set_enabled(false);
    button->dispatch_event({EventType::Click, EventClick{}});
    button->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_FALSE(button->is_style_enabled("hover"));
    EXPECT_TRUE(button->is_style_enabled("disabled"));
    EXPECT_EQ(button->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::None);
    EXPECT_EQ(local_colour(*button->icon(), PropertyId::Color), theme_colour("TextDim"));

    // Re-enabling restores focus Auto, the hover style, the Text icon colour and press handling,
    // so the third click brings the count to 6.
    button->set_enabled(true);
    EXPECT_EQ(button->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::Auto);
    button->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(button->is_style_enabled("hover"));
    EXPECT_EQ(local_colour(*button->icon(), PropertyId::Color), theme_colour("Text"));
    button->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(ran.size(), 6u);
}

TEST_F(IconButtonTest, KindsColourTheBaseAndTheHoverLook) {
    IconButton* basic = context.create_element<IconButton>(&root(), "icons/x.svg", ButtonStyle::Basic, 56);
    // A Basic button's border is fully transparent (alpha 0), and hovering gives it the Elevated
    // background.
    EXPECT_EQ(local_colour(*basic, PropertyId::BorderTopColor).alpha, 0);
    basic->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(local_colour(*basic, PropertyId::BackgroundColor), theme_colour("Elevated"));
    IconButton* danger = context.create_element<IconButton>(&root(), "icons/x.svg", ButtonStyle::Danger, 56);
    // A Danger button has a DangerA80 border. Focus gives it a DangerA30 background and Text
    // colour.
    EXPECT_EQ(local_colour(*danger, PropertyId::BorderTopColor), theme_colour("DangerA80"));
    danger->dispatch_event({EventType::Focus, EventFocus{true}});
    EXPECT_EQ(local_colour(*danger, PropertyId::BackgroundColor), theme_colour("DangerA30"));
    EXPECT_EQ(local_colour(*danger, PropertyId::Color), theme_colour("Text"));
}

}  // namespace icon_button_test
}  // namespace vexoui
