#pragma once
// The input devices: SDL events, the keyboard, opened game controllers, the mouse and
// rumble.

#include <cstddef>
#include <cstdint>

#include "vexoinput/controllers.hpp"

namespace vexoinput {

// Main thread, about every millisecond: handles every pending SDL event (controllers
// attached and removed, keys, mouse motion, quitting), and switches the mouse to relative
// mode with a hidden cursor while the game takes mouse aim.
void pump_events();

// Game side, before controller reads: takes over the key states pump_events has seen.
void poll_devices();

// Motion since the last call, scaled by mouse_sensitivity / 100.
void read_mouse_motion(float* dx, float* dy);

// True while a shown UI context takes the input.
bool is_game_input_blocked_by_ui();

// Stores whether the game runs the rumble motor of a console controller (0 to 127).
void set_rumble(std::uint32_t channel, bool on);
// Once per VI: ramps each channel in use toward its on or off state and drives its
// controller at that level times rumble_strength / 100 (clamped to 0 to 100).
void update_rumble();

}  // namespace vexoinput
