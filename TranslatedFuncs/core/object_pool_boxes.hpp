#pragma once
// Bounding boxes of pooled elements: set around the position, and the overlap test.

#include <cstdint>
#include <initializer_list>

#include "object_pool_records.hpp"
#include "vexo/memory.hpp"

namespace game::objpool {

inline void set_box_around(std::uint8_t* rdram, std::uint32_t elem, float half_size) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float p = vexo::load_f32(rdram, elem + elem::position + 4 * i);
        vexo::store_f32(rdram, elem + elem::box + box::min + 4 * i, p - half_size);
        vexo::store_f32(rdram, elem + elem::box + box::max + 4 * i, p + half_size);
    }
}

// Strict overlap on x, then z, then y.
inline bool boxes_overlap(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t axis : {0u, 2u, 1u}) {
        if (!(vexo::load_f32(rdram, a + box::min + 4 * axis) < vexo::load_f32(rdram, b + box::max + 4 * axis))) return false;
        if (!(vexo::load_f32(rdram, b + box::min + 4 * axis) < vexo::load_f32(rdram, a + box::max + 4 * axis))) return false;
    }
    return true;
}

}  // namespace game::objpool
