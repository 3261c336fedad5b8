#pragma once
// The chunks of a cached data item, checked against the item: a count word, then offsets
// from +4 relative to the item (chunk k spans offset[k] to offset[k + 1]). Model items come
// from the cartridge image, so a chunk is used only where it lies inside the item's block.

#include <cstdint>
#include <optional>

#include "../core/heap_records.hpp"
#include "vexo/memory.hpp"

namespace game::item_chunks {

struct Chunk {
    std::uint32_t address;
    std::uint32_t bytes;
};

// Chunk k of the item whose handle is `handle`, or nothing when the item does not hold it.
inline std::optional<Chunk> chunk(const std::uint8_t* rdram, std::uint32_t handle, std::uint32_t k) {
    const std::uint32_t data = vexo::load_u32(rdram, handle + heap::block::mem);
    const std::uint64_t item_bytes = vexo::load_u32(rdram, handle + heap::block::size);
    if (4 + 4 * (static_cast<std::uint64_t>(k) + 2) > item_bytes) return std::nullopt;
    if (vexo::load_u32(rdram, data) <= k) return std::nullopt;
    const std::uint32_t begin = vexo::load_u32(rdram, data + 4 + 4 * k);
    const std::uint32_t end = vexo::load_u32(rdram, data + 8 + 4 * k);
    if (begin > end || end > item_bytes) return std::nullopt;
    return Chunk{data + begin, end - begin};
}

}  // namespace game::item_chunks
