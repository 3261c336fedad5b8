#pragma once
// The end sequence of an effect element, shared by the pool's entries, the per-frame walk and
// the reactions that end an element.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::effect::pool {

// Ends a live element that is not marked never to end: its end actions, the last drawing of
// its attached nodes, its light, the reference count it holds, and back to the head of the
// free list (and off the draw list). Any other element is left as it is.
void end_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e);

// The end sequence's last drawing of the element's attached nodes (its matrix refreshed first)
// and the release of its light.
void release_attachments(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e);

}  // namespace game::effect::pool
