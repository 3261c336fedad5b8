#pragma once
// Rebinding by capture: the next suitable key, controller button or stick or trigger
// deflection becomes one binding of a player's profile. Escape cancels. One capture for the
// whole program: started by the controls page, fed by the event pump.

#include <cstdint>

#include "vexoinput/default_mappings.hpp"
#include "vexoinput/game_inputs.hpp"

namespace vexoinput {

// Replaces a capture that is running.
void begin_binding_capture(std::int32_t player, GameInput input, std::int32_t binding_index, DeviceKind device);
bool is_binding_capture_active();
void cancel_binding_capture();
// Stores the binding into the player's profile of the captured device kind, then ends the capture.
void finish_binding_capture(InputBinding binding);
// A controller capture, in single-player mode from any controller, in multiplayer only from
// the captured player's.
bool capture_accepts_controller(std::int32_t instance_id);
DeviceKind get_binding_capture_device();
GameInput get_binding_capture_game_input();

// Set when a capture ends; the pump passes no further event to the UI until it clears it.
bool binding_capture_ended_this_pump();
void clear_binding_capture_ended();

// What the pump hands over while a capture runs.
void capture_key_press(std::int32_t scancode);
void capture_controller_button(std::uint8_t button);
void capture_controller_axis(std::uint8_t axis, std::int16_t value);

}  // namespace vexoinput
