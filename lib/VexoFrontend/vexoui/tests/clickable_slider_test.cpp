/*
 * Covers three areas: how a Clickable element forwards presses, drags and hover depending on mouse
 * button and enabled state; the free functions format_slider_value and round_to_step; and the
 * Slider element. For the Slider it checks its default state, range setters that take effect on
 * the next value change, set_value rounding without clamping or notifying, key stepping, pointer
 * positions on the bar and the handle's focus pulse. Each element fixture builds on
 * OpenContextTest. SliderTest points the pulse clock at its own now member and clears it in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/clickable.hpp"
#include "vexoui/widgets/slider.hpp"

namespace vexoui {
namespace clickable_slider_test {

using engine::PropertyId;

// The handle colour expected while the slider is idle and unfocused.
constexpr engine::Colour kTextDimColour{204, 204, 204, 255};
// The handle colour expected while the slider is disabled, even when it is focused.
constexpr engine::Colour kBW25Colour{64, 64, 64, 255};

class ClickableTest : public OpenContextTest {
protected:
    // Records each callback as a string in arrival order, so a test can compare the whole sequence
    // at once.
    struct Calls {
        std::vector<std::string> seen;
    };
    // Press callbacks log the truncated coordinates, and drag callbacks log the truncated x
    // followed by the DragPhase as an integer.
    Clickable* clickable(bool draggable, Calls& calls) {
        Clickable* box = context.create_element<Clickable>(&root(), draggable);
        box->add_pressed_callback([&calls](float x, float y) {
            calls.seen.push_back("press " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        });
        box->add_dragged_callback([&calls](float x, float, DragPhase phase) {
            calls.seen.push_back("drag " + std::to_string(int(x)) + " " + std::to_string(int(phase)));
        });
        return box;
    }
    // Every press lands at (3, 4). Only the button index and the pressed flag vary.
    static void press(Element& element, std::int32_t button, bool pressed) {
        element.dispatch_event({EventType::MouseButton, EventMouseButton{3, 4, button, pressed}});
    }
};

TEST_F(ClickableTest, OnlyLeftPressesAndDragsWhileEnabledReachTheCallbacks) {
    Calls calls;
    Clickable* box = clickable(true, calls);
    EXPECT_TRUE(box->event_mask() & event_mask_bit(EventType::Drag));
    EXPECT_EQ(box->rml_element()->get_local_property(PropertyId::Drag)->keyword, engine::kw::DragDrag);
    // Of the left press, the left release and the right press, only the left press is logged, as
    // "press 3,4". The Move drag is then logged as "drag 7 2".
    press(*box, 0, true);
    press(*box, 0, false);
    press(*box, 1, true);
    box->dispatch_event({EventType::Drag, EventDrag{7, 0, DragPhase::Move}});
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"press 3,4", "drag 7 2"}));

    // When disabled, callbacks stop, the cursor is cleared and focus becomes None. Enabling again
    // restores the pointer cursor and Auto focus.
    box->set_enabled(false);
    press(*box, 0, true);
    box->dispatch_event({EventType::Drag, EventDrag{7, 0, DragPhase::End}});
    EXPECT_EQ(calls.seen.size(), 2u);
    EXPECT_EQ(box->rml_element()->get_local_property(PropertyId::Cursor)->text, "");
    EXPECT_EQ(box->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::None);
    box->set_enabled(true);
    EXPECT_EQ(box->rml_element()->get_local_property(PropertyId::Cursor)->text, "pointer");
    EXPECT_EQ(box->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::Auto);

    Calls still;
    Clickable* fixed = clickable(false, still);
    // A Clickable built without the draggable flag leaves Drag out of its event mask.
    EXPECT_FALSE(fixed->event_mask() & event_mask_bit(EventType::Drag));
}

TEST_F(ClickableTest, HoverFollowsThePointerOnlyWhileEnabled) {
    Calls calls;
    Clickable* box = clickable(false, calls);
    // Hover set while enabled survives the disabling. A new hover event that arrives while
    // disabled clears it.
    box->dispatch_event({EventType::Hover, EventHover{true}});
    box->set_enabled(false);
    EXPECT_TRUE(box->is_style_enabled("hover"));
    EXPECT_TRUE(box->is_style_enabled("disabled"));
    box->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(box->is_style_enabled("hover"));
}

struct FormatCase {
    SliderType type;
    double value;
    std::int32_t precision;
    const char* text;
};

// Names each parameter by its expected text in test output.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.text; }

class SliderFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SliderFormatTest, WritesTheValueForItsType) {
    const FormatCase& c = GetParam();
    // Integer truncates toward zero: -2.7 gives "-2" and -0.5 gives "0". Percent truncates and
    // ignores precision: 99.99 gives "99%" and 50 at precision 3 gives "50%". Double rounds: 0.126
    // at precision 2 gives "0.13". The unknown type 9 prints 7.9 as "7".
    EXPECT_EQ(format_slider_value(c.type, c.value, c.precision), c.text);
}

// Values far beyond 32 bits print their whole digits instead of an overflowed conversion.
INSTANTIATE_TEST_SUITE_P(
    Values, SliderFormatTest,
    ::testing::Values(FormatCase{SliderType::Double, 0.126, 2, "0.13"}, FormatCase{SliderType::Double, 50, 0, "50"},
                      FormatCase{SliderType::Integer, -2.7, 0, "-2"}, FormatCase{SliderType::Integer, -0.5, 0, "0"},
                      FormatCase{SliderType::Percent, 99.99, 0, "99%"}, FormatCase{SliderType::Percent, 50, 3, "50%"},
                      FormatCase{static_cast<SliderType>(9), 7.9, 0, "7"},
                      FormatCase{SliderType::Integer, 3e9, 0, "3000000000"},
                      FormatCase{SliderType::Integer, -1e12, 0, "-1000000000000"},
                      FormatCase{SliderType::Percent, 1e40, 0, "1000000000000000030378602842700"},
                      FormatCase{SliderType::Double, 1e40, 0, "1000000000000000030378602842700"}));

TEST(SliderRoundingTest, RoundsHalvesAwayFromZeroInDouble) {
    // Divide by the step, round half away from zero, multiply back. For example, 0.3 / 0.25 = 1.2
    // gives 1 and so 0.25; 15 / 10 = 1.5 gives 2 and so 20; -1.5 gives -2 and so -20. A step of 0
    // returns the value unchanged.
    EXPECT_DOUBLE_EQ(round_to_step(0.3, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(round_to_step(15, 10), 20);
    EXPECT_DOUBLE_EQ(round_to_step(-15, 10), -20);
    EXPECT_DOUBLE_EQ(round_to_step(7.3, 0), 7.3);
    // value / step beyond 2^31: exact, where a 32-bit quotient would overflow.
    EXPECT_DOUBLE_EQ(round_to_step(5e9 + 0.6, 1), 5e9 + 1);
    // -3e12 / 0.5 = -6e12 is already whole, so the value comes back exactly.
    EXPECT_DOUBLE_EQ(round_to_step(-3e12, 0.5), -3e12);
    EXPECT_DOUBLE_EQ(round_to_step(1e300, 1e-300), 1e300);  // an infinite quotient keeps the value
}

class SliderTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // The capture of this lets each test drive the pulse by assigning now directly.
        set_pulse_clock([this] { return now; });
    }
    void TearDown() override {
        set_pulse_clock({});
        OpenContextTest::TearDown();
    }
    static std::string text_of(const Slider& slider) {
        const engine::Element* label = slider.value_text()->rml_element();
        return label->child_count() == 0 ? std::string() : label->child(0)->text();
    }
    // Reads the handle's local Left number. In these tests it is 0 at the minimum and 100 at the
    // maximum of the range.
    static float handle_left(const Slider& slider) {
        return slider.handle()->rml_element()->get_local_property(PropertyId::Left)->number;
    }
    static engine::Colour handle_colour(const Slider& slider) {
        return slider.handle()->rml_element()->get_local_property(PropertyId::BackgroundColor)->colour;
    }
    static void key(Slider& slider, NavDirection direction) {
        slider.dispatch_event({EventType::Navigate, EventNavigate{direction}});
    }
    std::uint64_t now = 0;
};

// Every slider type starts at value 50 with the handle at 50. NavLeft is None, and get_input_value
// holds the value as a double.
TEST_F(SliderTest, ANewSliderShowsFiftyWithTheHandleInTheMiddle) {
    for (SliderType type : {SliderType::Double, SliderType::Percent, SliderType::Integer}) {
        Slider* slider = context.create_element<Slider>(&root(), type);
        context.process_updates();
        EXPECT_EQ(text_of(*slider), type == SliderType::Percent ? "50%" : "50");
        EXPECT_FLOAT_EQ(handle_left(*slider), 50);
        EXPECT_EQ(slider->rml_element()->get_local_property(PropertyId::NavLeft)->keyword, engine::kw::None);
        EXPECT_EQ(std::get<double>(slider->get_input_value()), 50);
    }
}

// The range 0..200 and step 5 are set first. set_value(50) repeats the value already held, so the
// handle keeps its default place. The value 100 is a change, and it places the handle by the new
// range: 100 of 0..200 is 50.
TEST_F(SliderTest, RangeSettersWaitForTheNextValueChange) {
    Slider* slider = context.create_element<Slider>(&root(), SliderType::Percent);
    slider->set_min_value(0);
    slider->set_max_value(200);
    slider->set_step_value(5);
    slider->set_value(50);
    context.process_updates();
    EXPECT_FLOAT_EQ(handle_left(*slider), 50);
    EXPECT_EQ(text_of(*slider), "50%");
    slider->set_value(100);
    context.process_updates();
    EXPECT_FLOAT_EQ(handle_left(*slider), 50);
    EXPECT_EQ(text_of(*slider), "100%");
}

// With the default range, a value of 150 is kept as it is, but the handle stops at 100, and -30
// puts it at 0.
TEST_F(SliderTest, SetValueRoundsWithoutClampingOrNotifying) {
    Slider* slider = context.create_element<Slider>(&root(), SliderType::Integer);
    int notified = 0;
    slider->add_value_handler([&](double) { ++notified; });
    slider->set_value(150);
    EXPECT_EQ(slider->value(), 150);
    EXPECT_FLOAT_EQ(handle_left(*slider), 100);
    slider->set_value(-30);
    EXPECT_FLOAT_EQ(handle_left(*slider), 0);
    slider->set_step_value(0.25);
    // The float 0.3 is rounded to the 0.25 step. A uint32 of 7 is taken as 7, and a monostate
    // leaves the value alone. None of these calls reaches the handler.
    slider->set_input_value(0.3f);
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);
    slider->set_input_value(std::uint32_t{7});
    EXPECT_DOUBLE_EQ(slider->value(), 7);
    slider->set_input_value(std::monostate{});
    EXPECT_DOUBLE_EQ(slider->value(), 7);
    EXPECT_EQ(notified, 0);
}

TEST_F(SliderTest, KeysStepClampThenRound) {
    Slider* slider = context.create_element<Slider>(&root(), SliderType::Integer);
    std::vector<double> seen;
    slider->add_value_handler([&](double value) { seen.push_back(value); });
    slider->add_value_handler([&](double value) { seen.push_back(-value); });
    slider->set_step_value(10);
    slider->set_value(90);
    // Right from 90 with step 10 gives 100, and both handlers run in the order they were added.
    // The second Right stays at 100 and notifies nothing.
    key(*slider, NavDirection::Right);
    key(*slider, NavDirection::Right);
    EXPECT_EQ(seen, (std::vector<double>{100, -100}));
    key(*slider, NavDirection::Up);
    key(*slider, NavDirection::Down);
    EXPECT_EQ(slider->value(), 100);

    // 100 clamps to 95, which the step then rounds to 100: the value ends above the maximum.
    slider->set_value(90);
    slider->set_max_value(95);
    seen.clear();
    key(*slider, NavDirection::Right);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_FLOAT_EQ(handle_left(*slider), 100);
    // Left from 100 steps down to 90. With a step of 0, a further Left leaves the value at 90.
    key(*slider, NavDirection::Left);
    EXPECT_EQ(slider->value(), 90);
    slider->set_step_value(0);
    key(*slider, NavDirection::Left);
    EXPECT_EQ(slider->value(), 90);
}

TEST_F(SliderTest, PointerPositionsOnTheBarSetTheValueAndFocus) {
    // The document is shown and brought to the front so that layout and the engine's pointer input
    // reach the slider. The width check guards against a layout that did not run.
    document().show();
    document().pull_to_front();
    Slider* slider = context.create_element<Slider>(&root(), SliderType::Integer);
    slider->set_width(420, Unit::Px);
    slider->set_min_value(0);
    slider->set_max_value(10);
    slider->set_step_value(1);
    std::vector<double> seen;
    slider->add_value_handler([&](double value) { seen.push_back(value); });
    update_layout();
    Clickable& area = *slider->bar_area();
    const float left = area.get_absolute_left();
    const float width = area.get_client_width();
    ASSERT_GT(width, 100);
    const float y = area.get_absolute_top() + 1;

    // A press at 30% of the bar's width maps onto the range 0..10 and gives 3, and it also focuses
    // the slider. A press at the left edge gives 0.
    area.dispatch_event({EventType::MouseButton, EventMouseButton{left + width * 0.3f, y, 0, true}});
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(context.get_focused_element(), slider);
    area.dispatch_event({EventType::MouseButton, EventMouseButton{left, y, 0, true}});
    EXPECT_EQ(slider->value(), 0);
    // Drags past either end clamp to 10 and 0. Each of the four changes notifies once.
    area.dispatch_event({EventType::Drag, EventDrag{left + width * 5, y, DragPhase::Move}});
    EXPECT_EQ(slider->value(), 10);
    area.dispatch_event({EventType::Drag, EventDrag{left - width, y, DragPhase::End}});
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(seen, (std::vector<double>{3, 0, 10, 0}));

    // The handle itself only focuses on a press; dragging it moves the value.
    slider->handle()->dispatch_event({EventType::MouseButton, EventMouseButton{left + width * 0.8f, y, 0, true}});
    EXPECT_EQ(slider->value(), 0);
    slider->handle()->dispatch_event({EventType::Drag, EventDrag{left + width * 0.8f, y, DragPhase::Start}});
    EXPECT_EQ(slider->value(), 8);

    // The same through the engine's own pointer input.
    engine::Context& input = document().context();
    input.process_mouse_move(left + width * 0.5f, slider->bar()->get_absolute_top(), 0);
    input.process_mouse_button_down(0, 0);
    input.process_mouse_button_up(0, 0);
    // A press and release at the middle of the bar through the engine's own input gives 5.
    EXPECT_EQ(slider->value(), 5);
    document().hide();
}

TEST_F(SliderTest, TheHandlePulsesWhileFocusedAndGreysWhenDisabled) {
    Slider* slider = context.create_element<Slider>(&root(), SliderType::Integer);
    context.process_updates();
    // Before any focus, the handle shows the idle colour.
    EXPECT_EQ(handle_colour(*slider), kTextDimColour);
    std::vector<bool> seen;
    slider->add_focus_handler([&](bool active) { seen.push_back(active); });
    slider->dispatch_event({EventType::Focus, EventFocus{true}});
    now = 375'000'000;
    context.process_updates();
    EXPECT_EQ(handle_colour(*slider), (engine::Colour{247, 158, 8, 255}));
    // Disabling turns the handle grey at once, and it stays grey after an update, even though the
    // handle keeps its focus style.
    slider->set_enabled(false);
    EXPECT_EQ(handle_colour(*slider), kBW25Colour);
    context.process_updates();
    EXPECT_EQ(handle_colour(*slider), kBW25Colour);
    EXPECT_TRUE(slider->handle()->is_style_enabled("focus"));
    slider->set_enabled(true);
    slider->dispatch_event({EventType::Focus, EventFocus{false}});
    context.process_updates();
    EXPECT_EQ(handle_colour(*slider), kTextDimColour);
    // The focus handler saw the gain and the loss, once each, in that order.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace clickable_slider_test
}  // namespace vexoui
