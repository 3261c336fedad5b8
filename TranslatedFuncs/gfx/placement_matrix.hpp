#pragma once
// The placement matrix of a drawn object: a turn about y (its own yaw, or the shared
// facing angle for some classes), its uniform scale and its position, limited to the
// playing field, written in fixed point into the slot of the current frame parity.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::placement {

// Whether class `class_id` faces the shared angle under the mode word `mode`.
bool faces_shared_angle(std::uint32_t class_id, std::uint32_t mode);

// Builds the matrix of object `obj` and returns the slot it was written to.
std::uint32_t write_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj);

}  // namespace game::placement
