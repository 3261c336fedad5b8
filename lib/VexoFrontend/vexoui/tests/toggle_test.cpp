/*
 * Drives Toggle and IconToggle widgets in an open UI context. It checks their sizes, knob position
 * and colours, that handlers run before the checked style changes on a click, the timed knob
 * slide, and what a disabled toggle ignores. The fixture swaps the toggle clock for its own
 * nanosecond counter, and frame advances that counter before processing updates, so each slide
 * step covers a known number of milliseconds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {
namespace toggle_test {

using engine::PropertyId;

using element_probes::length_of;

class ToggleTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // Every toggle in the test reads this fixture's now, so time moves only when frame is
        // called.
        set_toggle_clock([this] { return now; });
    }
    void TearDown() override {
        // Restores the default clock before the fixture is destroyed, since the installed lambda
        // captures this.
        set_toggle_clock({});
        OpenContextTest::TearDown();
    }
    // One frame later by `ms` milliseconds.
    void frame(std::uint64_t ms) {
        // The clock counts nanoseconds, so 10 ms adds 10,000,000.
        now += ms * 1'000'000;
        context.process_updates();
    }
    std::uint64_t now = 1'000'000'000;
};

TEST_F(ToggleTest, NewTogglesAreOffWithTheKnobAtTheLeft) {
    // The last argument picks the size: 0u gives the small toggle and 1u the large one.
    Toggle* small = context.create_element<Toggle>(&root(), 0u);
    Toggle* large = context.create_element<Toggle>(&root(), 1u);
    EXPECT_EQ(small->get_type_name(), "Toggle");
    EXPECT_EQ(length_of(*small, PropertyId::Width), 64.0f);
    EXPECT_EQ(length_of(*small, PropertyId::Height), 36.0f);
    EXPECT_EQ(length_of(*small->knob(), PropertyId::Left), 6.0f);
    EXPECT_EQ(length_of(*large, PropertyId::Width), 144.0f);
    EXPECT_EQ(length_of(*large, PropertyId::Height), 72.0f);
    EXPECT_EQ(length_of(*large->knob(), PropertyId::Left), 8.0f);
    EXPECT_EQ(length_of(*large->knob(), PropertyId::Width), 56.0f);
    EXPECT_FALSE(small->is_style_enabled("checked"));
    EXPECT_EQ(local_colour(*small->knob(), PropertyId::BackgroundColor), theme_colour("TextDim"));

    // Code jumps the knob and runs no handler; the same state again does nothing.
    int handled = 0;
    large->add_toggle_handler([&](bool) { ++handled; });
    large->set_checked(true);
    // The checked knob sits at the width less the margin and the knob: 144 − 8 − 56 = 80.
    EXPECT_EQ(length_of(*large->knob(), PropertyId::Left), 80.0f);
    EXPECT_TRUE(large->knob()->is_style_enabled("checked"));
    large->set_checked(true);
    EXPECT_EQ(handled, 0);
}

TEST_F(ToggleTest, AClickRunsHandlersBeforeCheckedAndSlidesTheKnobWithoutPassingIt) {
    Toggle* toggle = context.create_element<Toggle>(&root(), 0u);
    context.process_updates();
    std::vector<std::string> seen;
    toggle->add_toggle_handler([&](bool on) {
        seen.push_back(std::string(on ? "on " : "off ") + (toggle->is_style_enabled("checked") ? "checked" : "plain"));
    });
    toggle->dispatch_event({EventType::Click, EventClick{}});
    // The handler already receives true while the checked style is still off, which shows handlers
    // run before the style changes.
    EXPECT_EQ(seen, (std::vector<std::string>{"on plain"}));
    EXPECT_TRUE(toggle->is_style_enabled("checked"));
    // The knob has not moved yet, because the slide only advances in process_updates.
    EXPECT_EQ(toggle->knob_position(), 6.0f);

    // 740 dp/s: 28 dp take about 37.8 ms.
    std::vector<float> positions;
    for (int i = 0; i < 5; ++i) {
        frame(10);
        positions.push_back(toggle->knob_position());
    }
    // Each 10 ms frame moves the knob 7.4 dp: 6 + 7.4 after the first frame and 6 + 22.2 after the
    // third. The fourth frame, at 40 ms, would overshoot, so the knob stops at 34.
    EXPECT_NEAR(positions[0], 6 + 7.4f, 0.01f);
    EXPECT_NEAR(positions[2], 6 + 22.2f, 0.01f);
    EXPECT_EQ(positions[3], 34.0f);  // 37.8 ms: arrived, never beyond
    EXPECT_EQ(positions[4], 34.0f);
    EXPECT_EQ(length_of(*toggle->knob(), PropertyId::Left), 34.0f);

    // A second click mid-slide reverses from where the knob is.
    toggle->dispatch_event({EventType::Click, EventClick{}});
    frame(10);
    // Turning off from 34 moves the knob left by 7.4 in 10 ms. The next click turns it on again,
    // and 5 ms move it back by 3.7.
    EXPECT_NEAR(toggle->knob_position(), 34 - 7.4f, 0.01f);
    toggle->dispatch_event({EventType::Click, EventClick{}});
    frame(5);
    EXPECT_NEAR(toggle->knob_position(), 34 - 7.4f + 3.7f, 0.01f);
    for (int i = 0; i < 5; ++i) {
        frame(10);
        EXPECT_LE(toggle->knob_position(), 34.0f);
    }
    EXPECT_EQ(toggle->knob_position(), 34.0f);
    // Each of the three clicks ran the handler once.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ToggleTest, ADisabledToggleTakesNoClickOrHoverAndDimsItsKnob) {
    Toggle* toggle = context.create_element<Toggle>(&root(), 0u);
    int handled = 0;
    toggle->add_toggle_handler([&](bool) { ++handled; });
    toggle->set_enabled(false);
    toggle->dispatch_event({EventType::Click, EventClick{}});
    toggle->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(toggle->checked());
    EXPECT_FALSE(toggle->is_style_enabled("hover"));
    // A Focus keyword of None means a disabled toggle cannot take focus.
    EXPECT_EQ(toggle->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::None);
    // Disabled, the knob keeps its colour at alpha 128: TextDim when off and PrimaryD when on.
    EXPECT_EQ(local_colour(*toggle->knob(), PropertyId::BackgroundColor), theme_colour("TextDim", 128));
    toggle->set_checked(true);
    EXPECT_EQ(local_colour(*toggle->knob(), PropertyId::BackgroundColor), theme_colour("PrimaryD", 128));
}

TEST_F(ToggleTest, AnIconToggleShowsTheChosenSideAtFullOpacity) {
    // The left and right icon paths come before the size.
    IconToggle* toggle = context.create_element<IconToggle>(&root(), "icons/Cont.svg", "icons/Keyboard.svg", 1u);
    EXPECT_EQ(toggle->get_type_name(), "IconToggle");
    // The icons come after the base's first forced call, so both start at full opacity.
    EXPECT_EQ(toggle->left_icon()->rml_element()->get_local_property(PropertyId::Opacity), nullptr);
    EXPECT_EQ(length_of(*toggle->left_icon(), PropertyId::Width), 40.0f);
    EXPECT_EQ(length_of(*toggle->right_icon(), PropertyId::Right), 16.0f);
    EXPECT_EQ(local_colour(*toggle->knob(), PropertyId::BackgroundColor), theme_colour("Secondary"));
    toggle->set_checked(true);
    // Checked dims the left icon to 0.5, shows the right icon at full opacity, and turns the knob
    // from Secondary to Primary. Unchecking swaps the opacities back.
    EXPECT_EQ(length_of(*toggle->left_icon(), PropertyId::Opacity), 0.5f);
    EXPECT_EQ(length_of(*toggle->right_icon(), PropertyId::Opacity), 1.0f);
    EXPECT_EQ(local_colour(*toggle->knob(), PropertyId::BackgroundColor), theme_colour("Primary"));
    toggle->set_checked(false, false, false, false);
    EXPECT_EQ(length_of(*toggle->left_icon(), PropertyId::Opacity), 1.0f);
    EXPECT_EQ(length_of(*toggle->right_icon(), PropertyId::Opacity), 0.5f);
}

}  // namespace toggle_test
}  // namespace vexoui
