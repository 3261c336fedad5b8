#pragma once
// The tests the frame driver puts objects and cells through: the two kind masks of the game
// mode, strict overlaps of boxes with the view boxes, and the bounded draw list.

#include <cstdint>

#include "../world/world_records.hpp"
#include "frame_driver_records.hpp"
#include "vexo/memory.hpp"

namespace game::frame_driver {

struct KindMasks {
    std::uint32_t first;
    std::uint32_t second;
};

inline KindMasks kind_masks(const std::uint8_t* rdram) {
    const std::uint32_t mode = vexo::load_u32(rdram, game_mode);
    if (mode != 0) {
        const std::uint32_t mask = vexo::load_u32(rdram, mode_mask_table + 4 * mode);
        return {mask, mask};
    }
    return {vexo::load_u32(rdram, mask1_table + 4 * vexo::load_u32(rdram, mask1_index)),
            vexo::load_u32(rdram, mask2_table + 4 * std::uint32_t{vexo::load_u8(rdram, mask2_index)})};
}

// Kind bits of a record's type record.
inline std::uint32_t kind_bits_of(const std::uint8_t* rdram, std::uint32_t type) {
    return vexo::load_u32(rdram, type + 4);
}

inline bool passes(const KindMasks& masks, std::uint32_t bits) {
    return (bits & masks.first) != 0 && (bits & masks.second) != 0;
}

// Two boxes of six floats (minimum x, y, z, maximum x, y, z) that overlap with room to
// spare on all three axes.
inline bool boxes_overlap(const std::uint8_t* rdram, std::uint32_t box, std::uint32_t region) {
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        if (!(vexo::load_f32(rdram, box + 4 * axis) < vexo::load_f32(rdram, region + 12 + 4 * axis))) return false;
        if (!(vexo::load_f32(rdram, box + 12 + 4 * axis) > vexo::load_f32(rdram, region + 4 * axis))) return false;
    }
    return true;
}

inline void append_to_draw_list(std::uint8_t* rdram, std::uint32_t w, std::uint32_t record) {
    constexpr std::int32_t capacity = 512;
    const std::int32_t n = vexo::load_s32(rdram, w + game::world::list_a_count);
    if (n >= capacity) return;
    vexo::store_u32(rdram, w + game::world::list_a + 4 * static_cast<std::uint32_t>(n), record);
    vexo::store_u32(rdram, w + game::world::list_a_count, static_cast<std::uint32_t>(n + 1));
}

}  // namespace game::frame_driver
