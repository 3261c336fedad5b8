#pragma once
// The input devices: SDL events, the keyboard, opened game controllers, the mouse and
// rumble.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "vexoinput/controllers.hpp"

namespace vexoinput {

// Main thread, about every millisecond: handles every pending SDL event (controllers
// attached and removed, keys, mouse motion, quitting), and switches the mouse to relative
// mode with a hidden cursor while the game takes mouse aim.
void pump_events();

// What a poll takes of the keyboard: one byte per scancode, non-zero while the key is down,
// and the modifier state.
struct KeyboardState {
    const std::uint8_t* keys = nullptr;
    int count = 0;
    std::uint16_t modifiers = 0;
};
using KeyboardStateSource = std::function<KeyboardState()>;
// SDL's key array and modifier state unless replaced; SDL's array follows the events it
// pumps itself, not pushed ones.
void set_keyboard_state_source(KeyboardStateSource source);

// Game side, before controller reads: takes the keyboard state, rebuilds the controller
// list and latches the motion summed since the last poll.
void poll_devices();

// Main thread, per mouse motion event while the game has the input.
void add_mouse_motion(float dx, float dy);
// The motion the last poll latched, scaled by mouse_sensitivity / 100; the same until the
// next poll.
void read_mouse_motion(float* dx, float* dy);

// True while a shown UI context takes the input.
bool is_game_input_blocked_by_ui();

// Stores whether the game runs the rumble motor of a console controller (0 to 127).
void set_rumble(std::uint32_t channel, bool on);
// Once per VI: ramps each channel in use toward its on or off state and drives its
// controller at that level times rumble_strength / 100 (clamped to 0 to 100).
void update_rumble();

}  // namespace vexoinput
