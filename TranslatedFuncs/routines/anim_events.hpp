#pragma once
// The event entries of an animation: 28 bytes each from +8 of the animation block's event
// chunk, counted by the chunk's word +4. Animation blocks come from the cartridge image, so
// only the counted entries that lie inside the chunk are read.

#include <algorithm>
#include <cstdint>

#include "../math/anim_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/memory.hpp"

namespace game::anim_event {

inline constexpr std::uint32_t bytes = 28;
inline constexpr std::uint32_t first = 8;
inline constexpr std::uint32_t frame = 0x00;    // u16
inline constexpr std::uint32_t number = 0x02;   // u16
inline constexpr std::uint32_t node = 0x04;     // s16, -1 the object itself
inline constexpr std::uint32_t offset = 0x08;   // f32 x, y, z
inline constexpr std::uint32_t params = 0x14;   // two words

// The number of entries of track t's animation that may be read.
inline std::int32_t readable_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    const std::uint32_t handle = vexo::load_u32(rdram, t + anim::track::handle);
    if (handle == 0) return 0;
    const auto chunk = item_chunks::chunk(rdram, handle, anim::block::event_list);
    if (!chunk || chunk->bytes < first) return 0;
    const auto room = static_cast<std::int32_t>((chunk->bytes - first) / bytes);
    const auto counted = static_cast<std::int32_t>(abi::call(rdram, ctx, anim_track_event_count, {t}));
    return std::min(counted, room);
}

}  // namespace game::anim_event
