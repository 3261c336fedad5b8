#pragma once
// The console controller state a player's profiles give.

#include <cstdint>
#include <span>

#include "vexoinput/game_inputs.hpp"

namespace vexoinput {

// The console button word and the stick (-1 to 1, y up) of a player from the keyboard and
// controller profiles that apply to it, as of the last poll_devices. Neutral while the UI
// captures input. Always true.
bool read_n64_controller_state(std::int32_t player, std::uint16_t* buttons, float* x, float* y);

// ORs the console buttons the profile presses into `buttons`; nothing for a profile that
// does not apply to the player.
void read_n64_buttons(std::int32_t player, std::int32_t profile, std::uint16_t& buttons);
// The sum of the bindings' values, 0 to 1.
float read_binding_analog(std::int32_t player, std::span<const InputBinding> bindings);
// Any binding pressed; an axis from half its deflection.
bool read_binding_digital(std::int32_t player, std::span<const InputBinding> bindings);

// The player's controller: in single-player mode the player-th opened one, in multiplayer
// the one of its slot.
bool get_controller_button(std::int32_t player, std::uint32_t button);
// `axis`: +-(SDL axis + 1). 0 to 1 in the direction of the sign.
float get_controller_axis(std::int32_t player, std::int32_t axis);

// Each axis on its own, by the joystick_deadzone option (clamped to 0 to 100 %).
void apply_stick_deadzone(float& x, float& y);

// Return with either Alt held: the window-mode toggle, never the Return key.
bool is_fullscreen_toggle_key(std::int32_t scancode, std::uint16_t modifiers);

}  // namespace vexoinput
