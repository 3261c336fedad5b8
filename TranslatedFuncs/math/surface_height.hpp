#pragma once
// The height of a collision triangle's lower or upper surface at a point, with the factor
// of the routine that asks for a vertical triangle (read from its constant's address).

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::coll {

float surface_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z, bool upper,
                     std::uint32_t vertical_factor);

}  // namespace game::coll
