#pragma once
// The game inputs a player can bind, their fixed texts, and the on-screen text of a binding.

#include <cstdint>
#include <string>

namespace vexoinput {

// 0 to 17 are the console controller, 18 to 23 drive the program's own menus. COUNT
// stands for no input.
enum class GameInput : std::int32_t {
    Y_AXIS_POS = 0,
    Y_AXIS_NEG,
    X_AXIS_NEG,
    X_AXIS_POS,
    A,
    B,
    Z,
    L,
    R,
    START,
    C_UP,
    C_DOWN,
    C_LEFT,
    C_RIGHT,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    TOGGLE_MENU,
    ACCEPT_MENU,
    BACK_MENU,
    APPLY_MENU,
    TAB_LEFT_MENU,
    TAB_RIGHT_MENU,
    COUNT,
};

constexpr std::size_t game_input_count = static_cast<std::size_t>(GameInput::COUNT);

enum class InputType : std::int32_t {
    None = 0,
    Keyboard = 1,          // id: SDL scancode
    ControllerButton = 3,  // id: SDL game-controller button
    ControllerAxis = 4,    // id: +-(SDL game-controller axis + 1), the sign the direction
};

struct InputBinding {
    InputType input_type = InputType::None;
    std::int32_t input_id = 0;

    friend bool operator==(const InputBinding&, const InputBinding&) = default;
};

// These three throw std::out_of_range for an input outside 0 to 23.
const std::string& game_input_display_name(GameInput input);
const std::string& game_input_description(GameInput input);
const std::string& game_input_identifier(GameInput input);

bool is_game_input_hidden(GameInput input);
// Toggle Menu and Accept (Menu) always keep a binding: they open and work the menu.
bool can_clear_game_input(GameInput input);
bool is_menu_game_input(GameInput input);

// Empty for no binding, "UNKNOWN" for a key, button or axis that has no prompt glyph.
std::string binding_to_text(InputBinding binding);

}  // namespace vexoinput
