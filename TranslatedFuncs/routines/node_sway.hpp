#pragma once
// Turning a node's float matrix about the node's own origin, as the node wobble and the
// node jolt of the pose do.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/mips_context.hpp"

namespace game::pose {

// M = (M moved to the origin) . rotation(angle, axis), moved back: a0-a3 and the stack
// words of the matrix calls on the game stack.
void turn_about_origin(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, float angle, math::Vec3 axis);

}  // namespace game::pose
