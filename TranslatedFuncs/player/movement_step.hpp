#pragma once
// The movement step of the player update: runs the current state's routine, moves the
// record to its pending position against the level, and reacts to the area and the
// pick-ups it reaches. It has no game address of its own; player_update runs it.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::player {

// `link_bits` is the bit word the player update hands to the area links (0x2000 while the
// player holds the special item).
void update_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t link_bits);

}  // namespace game::player
