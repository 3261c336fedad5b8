#pragma once
// The console controller state a player's bindings give.

#include <cstdint>

#include "vexoinput/default_mappings.hpp"
#include "vexoinput/game_inputs.hpp"

namespace vexoinput {

// The console button word and the stick (-1 to 1, y up) of a player, from the default
// bindings of the keyboard (player 0 only) and the player's controller as of the last
// poll_devices. Neutral while the UI captures input. False for a player that has no device.
bool read_n64_controller_state(std::int32_t player, std::uint16_t* buttons, float* x, float* y);

}  // namespace vexoinput
