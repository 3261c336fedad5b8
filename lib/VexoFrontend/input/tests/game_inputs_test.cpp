/*
 * Checks the text and flag accessors for the game's inputs. It covers identifiers, display names
 * and descriptions for the values 0 to 23, out_of_range for values past either end, which inputs
 * are menu inputs or can be cleared, and the text binding_to_text gives each kind of binding. Each
 * accessor is a free function taking a GameInput or an InputBinding, so the cases need no setup
 * and share no state.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "vexoinput/game_inputs.hpp"

namespace {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// Casts any int, including values past GameInput::COUNT or below zero, so the loops and range
// checks can reach values no enumerator names.
GameInput game_input(int value) { return static_cast<GameInput>(value); }

TEST(GameInputs, IdentifiersNamesAndDescriptions) {
    // One expected identifier, display name and description presence per input; has_description is
    // true here only for the menu inputs listed.
    struct Row {
        GameInput input;
        const char* identifier;
        const char* name;
        bool has_description;
    };
    const Row rows[] = {
        {GameInput::Y_AXIS_POS, "Y_AXIS_POS", "Up", false},
        {GameInput::X_AXIS_NEG, "X_AXIS_NEG", "Left", false},
        {GameInput::START, "START", "Start", false},
        {GameInput::C_RIGHT, "C_RIGHT", "C Right", false},
        {GameInput::DPAD_RIGHT, "DPAD_RIGHT", "D-Pad Right", false},
        {GameInput::TOGGLE_MENU, "TOGGLE_MENU", "Toggle Menu", true},
        {GameInput::ACCEPT_MENU, "ACCEPT_MENU", "Accept (Menu)", true},
        {GameInput::TAB_RIGHT_MENU, "TAB_RIGHT_MENU", "Tab Right (Menu)", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vexoinput::game_input_identifier(row.input), row.identifier);
        EXPECT_EQ(vexoinput::game_input_display_name(row.input), row.name);
        // Only emptiness is checked here; the streamed identifier names the failing row.
        EXPECT_EQ(vexoinput::game_input_description(row.input).empty(), !row.has_description) << row.identifier;
    }
    EXPECT_EQ(vexoinput::game_input_description(GameInput::TOGGLE_MENU),
              "Open or close this configuration menu from in game.");
}

TEST(GameInputs, EveryInputHasADistinctIdentifierAndName) {
    // Pairwise over 0 to 23: each pair with a < b is compared once, 24 × 23 / 2 = 276 pairs in
    // all.
    for (int a = 0; a < 24; ++a) {
        EXPECT_FALSE(vexoinput::game_input_display_name(game_input(a)).empty()) << a;
        for (int b = a + 1; b < 24; ++b) {
            EXPECT_NE(vexoinput::game_input_identifier(game_input(a)), vexoinput::game_input_identifier(game_input(b)));
            EXPECT_NE(vexoinput::game_input_display_name(game_input(a)),
                      vexoinput::game_input_display_name(game_input(b)));
        }
    }
}

TEST(GameInputs, TextAccessorsRejectInputsPastTheLast) {
    // COUNT, 25 and -1 all throw, so the accepted range is 0 to 23, checked at both ends.
    EXPECT_THROW(vexoinput::game_input_display_name(GameInput::COUNT), std::out_of_range);
    EXPECT_THROW(vexoinput::game_input_description(game_input(25)), std::out_of_range);
    EXPECT_THROW(vexoinput::game_input_identifier(game_input(-1)), std::out_of_range);
}

TEST(GameInputs, MenuClearAndHiddenFlags) {
    for (int value = 0; value < 24; ++value) {
        const GameInput input = game_input(value);
        // Values 18 to 23 are menu inputs; 18 and 19 are the only inputs that cannot be cleared.
        EXPECT_EQ(vexoinput::is_menu_game_input(input), value >= 18) << value;
        EXPECT_EQ(vexoinput::can_clear_game_input(input), value != 18 && value != 19) << value;
        EXPECT_FALSE(vexoinput::is_game_input_hidden(input)) << value;
    }
    // Unlike the text accessors, is_menu_game_input takes COUNT and answers false instead of
    // throwing.
    EXPECT_FALSE(vexoinput::is_menu_game_input(GameInput::COUNT));
}

TEST(GameInputs, BindingTexts) {
    struct Row {
        InputBinding binding;
        const char* text;
    };
    // A None binding gives empty text whatever its id. Keyboard ids are SDL scancodes, and the
    // rows hit both ends of each named range, such as 4 and 29 for the letters and 104 and 115 for
    // F13 to F24. Neighbours outside those ranges, such as 116 and 224, give UNKNOWN.
    const Row rows[] = {
        {{InputType::None, 0}, ""},
        {{InputType::None, 44}, ""},
        {{InputType::Keyboard, 4}, "\uFF21"},
        {{InputType::Keyboard, 29}, "\uFF3A"},
        {{InputType::Keyboard, 30}, "\uFF11"},
        {{InputType::Keyboard, 38}, "\uFF19"},
        {{InputType::Keyboard, 39}, "\uFF10"},
        {{InputType::Keyboard, 58}, "\u2460"},
        {{InputType::Keyboard, 69}, "\u246B"},
        {{InputType::Keyboard, 104}, "F13"},
        {{InputType::Keyboard, 115}, "F24"},
        {{InputType::Keyboard, 79}, "\u23F5"},
        {{InputType::Keyboard, 82}, "\u23F6"},
        {{InputType::Keyboard, 44}, "\u243A"},
        {{InputType::Keyboard, 57}, "\u242C"},
        {{InputType::Keyboard, 78}, "\u2439"},
        {{InputType::Keyboard, 83}, "\u2433"},
        {{InputType::Keyboard, 225}, "L\u2429"},
        {{InputType::Keyboard, 229}, "R\u2429"},
        {{InputType::Keyboard, 224}, "UNKNOWN"},
        {{InputType::Keyboard, 116}, "UNKNOWN"},
        {{InputType::Keyboard, -1}, "UNKNOWN"},
        {{InputType::ControllerButton, 0}, "\u21A7"},
        {{InputType::ControllerButton, 6}, "\u21FB"},
        {{InputType::ControllerButton, 20}, "\u21E7"},
        {{InputType::ControllerButton, 21}, "UNKNOWN"},
        {{InputType::ControllerButton, -1}, "UNKNOWN"},
        {{InputType::ControllerAxis, 1}, "\u21C0"},
        {{InputType::ControllerAxis, -1}, "\u21BC"},
        {{InputType::ControllerAxis, 6}, "\u2197"},
        {{InputType::ControllerAxis, -6}, "\u21DD"},
        {{InputType::ControllerAxis, 0}, "UNKNOWN"},
        {{InputType::ControllerAxis, 7}, "UNKNOWN"},
        {{InputType::ControllerAxis, -7}, "UNKNOWN"},
        {{static_cast<InputType>(2), 0}, "UNKNOWN"},
        {{static_cast<InputType>(5), 1}, "UNKNOWN"},
    };
    // Axis ids are signed: the magnitude is the SDL axis index plus one and the sign is the
    // direction, so 1 and -1 are axis 0 and 6 and -6 are axis 5, while 0 and ±7 name no axis.
    // InputType values 2 and 5 give UNKNOWN.
    for (const Row& row : rows) {
        EXPECT_EQ(vexoinput::binding_to_text(row.binding), row.text)
            << static_cast<int>(row.binding.input_type) << " " << row.binding.input_id;
    }
}

TEST(GameInputs, EightyTwoKeysHaveTexts) {
    int named = 0;
    // Scans from -1 to 599, past SDL_NUM_SCANCODES (512), so any name outside the ranges checked
    // above would raise the count.
    for (std::int32_t scancode = -1; scancode < 600; ++scancode) {
        if (vexoinput::binding_to_text({InputType::Keyboard, scancode}) != "UNKNOWN") ++named;
    }
    EXPECT_EQ(named, 82);
}

}  // namespace
