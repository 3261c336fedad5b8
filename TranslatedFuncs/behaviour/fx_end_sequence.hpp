#pragma once
// The end sequence of an effect element, shared by the pool's entries and the per-frame walk.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::effect::pool {

// Ends a live element that is not marked never to end: its end actions, the last drawing of
// its attached nodes, its light, the reference count it holds, and back to the head of the
// free list (and off the draw list). Any other element is left as it is.
void end_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e);

}  // namespace game::effect::pool
