#pragma once
// The fields every newly taken trail element starts with.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::trail {

// Empty node list, life from the definition, running v, length, clock and counters 0,
// no random frame, and the definition's texture id with its image reference fetched.
// Returns the texture id.
std::int32_t start_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t def);

}  // namespace game::trail
