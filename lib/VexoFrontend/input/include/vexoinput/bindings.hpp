#pragma once
// The game's inputs, what they are bound to, and the console controller state they give.

#include <cstdint>
#include <vector>

namespace vexoinput {

enum class GameInput : std::int32_t {
    Up = 0,
    Down,
    Left,
    Right,
    A,
    B,
    Z,
    L,
    R,
    Start,
    CUp,
    CDown,
    CLeft,
    CRight,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count,
};

enum class InputType : std::int32_t {
    None = 0,
    Keyboard = 1,           // id: SDL scancode
    ControllerDigital = 3,  // id: SDL game-controller button
    ControllerAnalog = 4,   // id: +-(SDL game-controller axis + 1), the sign the direction
};

struct InputBinding {
    InputType input_type = InputType::None;
    std::int32_t input_id = 0;
};

// The defaults of one input. Once the defaults have been read they are fixed: a later
// call prints "Cannot set default mapping after it has been used." and stores nothing.
void set_default_keyboard_mapping(GameInput input, const std::vector<InputBinding>& bindings);
void set_default_controller_mapping(GameInput input, const std::vector<InputBinding>& bindings);

// The console button word and the stick (-1 to 1, y up) of a player, from the keyboard
// (player 0 only) and the player's controller as of the last poll_devices. Neutral while
// the UI captures input. False for a player that has no device.
bool read_n64_controller_state(std::int32_t player, std::uint16_t* buttons, float* x, float* y);

}  // namespace vexoinput
