#pragma once
// The random node pick of a computer-player record, shared by the destination choice and the
// states that wander: it writes the node into picked_node and goal_node.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::objb_destination {

// The node a record heads for when it has nothing better to do: now and then, in the mode
// that asks for it, the node farthest from its owner; else a random node without flag 0x400
// other than its last pick, node 1 when ten draws find none or the graph is too small to draw.
// `break_address` names the division check of the caller's copy of the pick.
void random_pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t break_address);

}  // namespace game::objb_destination
