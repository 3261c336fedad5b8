#pragma once
// The signed horizontal angle between an object's facing direction and the direction to
// a point, as the angle and steering routines measure it.

#include <cstdint>
#include <optional>

#include "vexo/mips_context.hpp"

namespace game::facing {

// Cartridge addresses of the bounds the cosine is clamped to before its arc cosine.
struct CosineBounds {
    std::uint32_t upper;
    std::uint32_t lower;
};

// Nothing for a point at the object's own x and z (no trigonometry then); otherwise the
// arc cosine of the clamped cosine, negated unless the point lies on the positive side.
std::optional<float> signed_angle_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float x, float z,
                                     CosineBounds bounds);

}  // namespace game::facing
