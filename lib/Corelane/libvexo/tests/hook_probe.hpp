#pragma once
// Hooks for tests: plain translated-function pointers that run whatever the test set.

#include <functional>

#include "vexo/mips_context.hpp"

namespace hook_probe {

using Body = std::function<void(std::uint8_t* rdram, MipsContext* ctx)>;

// Bodies for up to four distinct hook functions, cleared by reset.
void set(int which, Body body);
MipsFunction function(int which);
void reset();

}  // namespace hook_probe
