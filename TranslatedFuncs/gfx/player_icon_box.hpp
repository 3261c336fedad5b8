#pragma once
// A player's item icon placed in the player's view at a fraction of the free space, with a
// box in the player's colour over it.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::player_icon_box {

struct Placement {
    std::uint32_t centring;         // f32: fraction of the free space left of and above the icon
    std::uint32_t box_alpha_scale;  // f32: the box's alpha factor relative to the icon's
};

// Draws nothing when the player record is 0 or has no view record.
void draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, float alpha, const Placement& placement);

}  // namespace game::player_icon_box
