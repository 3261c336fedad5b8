#pragma once
// The game's default keyboard and controller bindings.

#include <cstdint>
#include <vector>

#include "vexoinput/default_mappings.hpp"

namespace varkon {

// One keyboard binding per SDL scancode.
void set_default_keyboard_bindings(vexoinput::GameInput input, const std::vector<std::int32_t>& scancodes);
void set_default_controller_bindings(vexoinput::GameInput input, const std::vector<vexoinput::InputBinding>& bindings);

// Every default, in the order the input bindings receive them. The game's Up and Down are
// on the opposite arrow keys and stick directions.
void set_default_bindings();

}  // namespace varkon
