#pragma once
// Queries of a collision triangle's lower or upper surface that other collision routines
// share with their own constants (each given by its game address): the height at a point,
// with the factor for a vertical triangle, and the unit normal through the surface's
// unit-normal cache, with the normal for no triangle and the numerator of the scaling.

#include <cstdint>

#include "game_math.hpp"

namespace game::coll {

float surface_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, float x, float z, bool upper,
                     std::uint32_t vertical_factor);

math::Vec3 cached_unit_normal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri, bool upper,
                              std::uint32_t none_y, std::uint32_t numerator);

}  // namespace game::coll
