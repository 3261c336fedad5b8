#pragma once
// Growing an axis-aligned box by points: a minimum takes a coordinate at or below it, a
// maximum one at or above it, so a NaN never replaces a bound.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::math {

inline void lower_bound_to(std::uint8_t* rdram, std::uint32_t bound, float value) {
    if (vexo::load_f32(rdram, bound) >= value) vexo::store_f32(rdram, bound, value);
}

inline void raise_bound_to(std::uint8_t* rdram, std::uint32_t bound, float value) {
    if (value >= vexo::load_f32(rdram, bound)) vexo::store_f32(rdram, bound, value);
}

// A 3D box (min x, y, z at +0, max x, y, z at +0xC) grown by `count` points of 12 bytes;
// a count at or below zero changes nothing.
inline void grow_box(std::uint8_t* rdram, std::uint32_t box, std::uint32_t points, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k, points += 12) {
        for (std::uint32_t axis = 0; axis < 12; axis += 4)
            lower_bound_to(rdram, box + axis, vexo::load_f32(rdram, points + axis));
        for (std::uint32_t axis = 0; axis < 12; axis += 4)
            raise_bound_to(rdram, box + 12 + axis, vexo::load_f32(rdram, points + axis));
    }
}

}  // namespace game::math
