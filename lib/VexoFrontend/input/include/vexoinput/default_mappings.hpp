#pragma once
// The default bindings of every game input, per device kind. The embedding program may
// replace them during start-up; the first read fixes them for the rest of the run.

#include <cstdint>
#include <vector>

#include "vexoinput/game_inputs.hpp"

namespace vexoinput {

enum class DeviceKind : std::int32_t {
    Controller = 0,
    Keyboard = 1,
};

// Any length; profiles take the first two entries. Another device kind, or an input
// without defaults, gives an empty list. Every call fixes the defaults.
const std::vector<InputBinding>& get_default_mapping(DeviceKind kind, GameInput input);

// Replace the whole list of one input. Throw std::runtime_error("Cannot set default
// mapping after it has been used.") once the defaults have been read.
void set_default_keyboard_mapping(GameInput input, const std::vector<InputBinding>& bindings);
void set_default_controller_mapping(GameInput input, const std::vector<InputBinding>& bindings);

}  // namespace vexoinput
