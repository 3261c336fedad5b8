// Game-input rows: the clear or reset button each input gets, the presses handed to the page,
// the row lit by focus or hover, bindings redrawn only where they changed, and section headings.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/game_input_rows.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/binding_button.hpp"
#include "vexoui/widgets/icon_button.hpp"

namespace vexoui {
namespace game_input_rows_test {

using engine::PropertyId;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

using element_probes::first_text;

// Builds a row's context from the vexoinput queries for the input (display name, description,
// whether it can be cleared), so each row shows what the library reports for that input.
GameInputContext context_of(GameInput input) {
    return {vexoinput::game_input_display_name(input), vexoinput::game_input_description(input), input,
            vexoinput::can_clear_game_input(input)};
}

// Fixture that creates rows under the open context's root and records every press a row hands
// back, so each test can check exactly what reached the page.
class GameInputRows : public OpenContextTest {
protected:
    // on_active defaults to an empty callback, which the quiet-row case relies on. The third
    // lambda records (input, slot) for binding-slot presses and the fourth records (input, reset)
    // for the clear-or-reset button.
    GameInputRow* row(GameInput input, std::function<void()> on_active = {}) {
        return context.create_element<GameInputRow>(
            &root(), context_of(input), std::move(on_active),
            [this](GameInput pressed, std::int32_t slot) { binding_presses.emplace_back(pressed, slot); },
            [this](GameInput pressed, bool reset) { clear_presses.emplace_back(pressed, reset); });
    }
    // One entry per binding-slot press, in the order pressed; the vectors outlive loop iterations,
    // so a looping test must clear them itself.
    std::vector<std::pair<GameInput, std::int32_t>> binding_presses;
    std::vector<std::pair<GameInput, bool>> clear_presses;
};

TEST_F(GameInputRows, MenuOpeningInputsResetWhereOthersClearAndPressesReachThePage) {
    struct Case {
        GameInput input;
        const char* icon;
        ButtonStyle style;
    };
    // Y_AXIS_POS and BACK_MENU expect the Trash icon with Danger style; TOGGLE_MENU and
    // ACCEPT_MENU expect the Reset icon with Warning style.
    for (const Case c : {Case{GameInput::Y_AXIS_POS, "icons/Trash.svg", ButtonStyle::Danger},
                         Case{GameInput::BACK_MENU, "icons/Trash.svg", ButtonStyle::Danger},
                         Case{GameInput::TOGGLE_MENU, "icons/Reset.svg", ButtonStyle::Warning},
                         Case{GameInput::ACCEPT_MENU, "icons/Reset.svg", ButtonStyle::Warning}}) {
        // Cleared for each case so that every case expects exactly one press of each kind.
        clear_presses.clear();
        binding_presses.clear();
        GameInputRow* shown = row(c.input);
        // The row's text is read only after the context's update pass has run.
        context.process_updates();
        EXPECT_EQ(first_text(*shown->rml_element()), vexoinput::game_input_display_name(c.input));
        IconButton* button = shown->clear_or_reset_button();
        EXPECT_EQ(button->icon()->rml_element()->get_attribute("src"), std::string(c.icon));
        EXPECT_EQ(button->style(), c.style);
        // Slot 0 is the binding button focus prefers.
        EXPECT_TRUE(shown->binding_buttons()[0]->preferred_focus());

        // One click on the clear button and one on slot 1; afterwards slot 1 should be recording
        // and slot 0 should not.
        button->dispatch_event({EventType::Click, EventClick{}});
        shown->binding_buttons()[1]->dispatch_event({EventType::Click, EventClick{}});
        // The reset flag follows the style. TOGGLE_MENU (Warning) should report {TOGGLE_MENU,
        // true}, while BACK_MENU (Danger) should report {BACK_MENU, false}.
        const bool reset = c.style == ButtonStyle::Warning;
        EXPECT_EQ(clear_presses, (std::vector<std::pair<GameInput, bool>>{{c.input, reset}}));
        EXPECT_EQ(binding_presses, (std::vector<std::pair<GameInput, std::int32_t>>{{c.input, 1}}));
        EXPECT_TRUE(shown->binding_buttons()[1]->recording());
        EXPECT_FALSE(shown->binding_buttons()[0]->recording());
    }
}

// Four events are sent: focus in, focus out, hover in, hover out. The count of 2 means only
// gaining focus or hover runs the callback, and losing either does not.
TEST_F(GameInputRows, FocusAndHoverLightTheRowAndRunItsActiveCallback) {
    int activations = 0;
    GameInputRow* lit = row(GameInput::A, [&] { ++activations; });
    lit->dispatch_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(lit->is_style_enabled("cont_opt_active"));
    EXPECT_EQ(local_colour(*lit, PropertyId::BackgroundColor), theme_colour("ElevatedSoft"));
    lit->dispatch_event({EventType::Focus, EventFocus{false}});
    EXPECT_FALSE(lit->is_style_enabled("cont_opt_active"));
    EXPECT_EQ(local_colour(*lit, PropertyId::BackgroundColor), theme_colour("Transparent"));
    lit->dispatch_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(lit->is_style_enabled("cont_opt_active"));
    lit->dispatch_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(activations, 2);

    // Without a callback the row only lights.
    GameInputRow* quiet = row(GameInput::B);
    quiet->dispatch_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(quiet->is_style_enabled("cont_opt_active"));
    // After focus, the scroll buffer's local Top should be -16. The null check comes first so the
    // number is read only when the property is set.
    const engine::Property* top = quiet->scroll_buffer()->rml_element()->get_local_property(PropertyId::Top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->number, -16.0f);
}

TEST_F(GameInputRows, SetBindingsEndsRecordingsAndRedrawsOnlyChangedSlots) {
    GameInputRow* bound = row(GameInput::START);
    // A new row starts with empty text in every binding slot.
    for (BindingButton* button : bound->binding_buttons()) EXPECT_EQ(button->binding_text(), "");

    const InputBinding enter{InputType::Keyboard, 40};
    // Slot 0 is recording when set_bindings runs; the call must end the recording and draw the
    // text for the new binding.
    bound->binding_buttons()[0]->set_recording(true);
    bound->set_bindings({enter, InputBinding{}});
    EXPECT_FALSE(bound->binding_buttons()[0]->recording());
    EXPECT_EQ(bound->binding_buttons()[0]->binding_text(), vexoinput::binding_to_text(enter));
    EXPECT_EQ(bound->shown_bindings()[0], enter);

    // Text set behind the row's back stays while the row's binding is unchanged, so a slot whose
    // binding did not change is not redrawn; a changed one is.
    bound->binding_buttons()[0]->set_binding("kept");
    // set_binding writes button text directly and leaves shown_bindings alone, so set_bindings
    // still compares against the bindings it last drew.
    bound->binding_buttons()[1]->set_binding("stale");
    const InputBinding start_button{InputType::ControllerButton, 6};
    bound->binding_buttons()[1]->set_recording(true);
    // Slot 0 gets enter again, which is unchanged, so "kept" survives. Slot 1 changes from an
    // empty binding to start_button, so it is redrawn and its recording ends.
    bound->set_bindings({enter, start_button});
    EXPECT_EQ(bound->binding_buttons()[0]->binding_text(), "kept");
    EXPECT_EQ(bound->binding_buttons()[1]->binding_text(), vexoinput::binding_to_text(start_button));
    EXPECT_FALSE(bound->binding_buttons()[1]->recording());

    // Same id, other type: a change.
    const InputBinding axis{InputType::ControllerAxis, 40};
    // Slot 0 changes from (Keyboard, 40) to (ControllerAxis, 40). Only the type differs, yet the
    // slot is redrawn, and the test expects "UNKNOWN" as its text.
    bound->set_bindings({axis, start_button});
    EXPECT_EQ(bound->binding_buttons()[0]->binding_text(), "UNKNOWN");
}

TEST_F(GameInputRows, OnlyANamedSectionHasAHeading) {
    // The title decides whether a heading is added, and the bool only sets is_menu_section. "Menu
    // Inputs" gets one PrimaryL heading child; "" gets no children.
    auto* menu = context.create_element<GameInputRowsWrapper>(&root(), "Menu Inputs", true);
    auto* game = context.create_element<GameInputRowsWrapper>(&root(), "", false);
    context.process_updates();
    EXPECT_TRUE(menu->is_menu_section);
    EXPECT_FALSE(game->is_menu_section);
    ASSERT_EQ(menu->children().size(), 1u);
    EXPECT_EQ(first_text(*menu->rml_element()), "Menu Inputs");
    EXPECT_EQ(local_colour(*menu->children()[0], PropertyId::Color), theme_colour("PrimaryL"));
    EXPECT_TRUE(game->children().empty());
}

}  // namespace game_input_rows_test
}  // namespace vexoui
