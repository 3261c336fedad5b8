#pragma once
// The input devices: SDL events, the keyboard, opened game controllers, the mouse and
// rumble.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "vexoinput/controllers.hpp"

typedef union SDL_Event SDL_Event;

namespace vexoinput {

// Main thread, about every millisecond: handles every pending SDL event until one ends the
// program, and after each sets the cursor and relative mouse mode for mouse aim.
void pump_events();
// One event: hot-plug, sensors, mouse, keys, window closing and quitting, dropped files,
// the capture and the assignment; passes what the UI should see to it. 1 when the
// program is to end.
std::int32_t on_sdl_event(const SDL_Event& event);
// Posts a copy to the UI unless raw input is captured or a capture ended in this pump.
void forward_event_to_ui(const SDL_Event& event);
// While an assignment waits for players or a binding capture runs.
bool is_capturing_raw_input();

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
