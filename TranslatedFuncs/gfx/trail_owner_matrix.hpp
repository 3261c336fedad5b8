#pragma once
// Float matrices taken from an owner's fixed-point matrices for the nodes of its trails.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::trail {

// m = the fixed-point matrix `fixed` as floats, its axis rows scaled by the float at
// `scale` (at `other_scale` when the owner's type record selects the second scale), then
// limited to the fixed-point range (math_mtx_op_b).
void owner_float_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t fixed,
                        std::uint32_t owner, std::uint32_t scale, std::uint32_t other_scale);

// The owner's fixed-point matrix of the current frame parity.
std::uint32_t owner_parity_matrix(const std::uint8_t* rdram, std::uint32_t owner);

// The matrix slot of the current frame parity of a node.
std::uint32_t node_parity_matrix(const std::uint8_t* rdram, std::uint32_t node);

}  // namespace game::trail
