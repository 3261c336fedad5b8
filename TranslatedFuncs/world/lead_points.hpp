#pragma once
// The lead point of a moving target: beyond it, away from a reference object, by both radii
// and a margin, placed on the target's floor.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::lead {

// `unit` and `margin` are the game addresses of the caller's f32 constants; the point goes
// to `point_out` and the floor reference to `floor_out`.
void place_lead_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t target,
                      std::uint32_t reference, std::uint32_t unit, std::uint32_t margin, std::uint32_t point_out,
                      std::uint32_t floor_out);

}  // namespace game::lead
