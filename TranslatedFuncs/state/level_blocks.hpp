#pragma once
// Reading the level blocks that the completion routines and builders of the level load
// receive: a resource request's block, record chunks (a count word at +4, records from +8)
// cut to the records that lie inside the chunk, and the enable bits of the selected
// sub-entry in a fixed level buffer. Level blocks are cartridge data: nothing is followed
// outside the block that holds it.

#include <algorithm>
#include <cstdint>

#include "../core/heap_records.hpp"
#include "../core/request_records.hpp"
#include "../scene/level_chunks.hpp"
#include "vexo/memory.hpp"

namespace game::level_blocks {

inline constexpr std::uint32_t records_count = 4;
inline constexpr std::uint32_t records_first = 8;

// The block that a resource request's handle holds, as long as the handle says.
inline level::Extent request_block(const std::uint8_t* rdram, std::uint32_t request) {
    const std::uint32_t handle = vexo::load_u32(rdram, request + res_request::header);
    if (handle == 0) return {};
    const level::Extent loaded = level::loaded_block(vexo::load_u32(rdram, handle + heap::block::mem));
    return {loaded.at, std::min(loaded.size, vexo::load_u32(rdram, handle + heap::block::size))};
}

// The records of a record chunk: how many of its count lie whole inside it.
inline std::uint32_t record_count(const std::uint8_t* rdram, level::Extent chunk, std::uint32_t record_size) {
    if (!chunk.holds(0, records_first)) return 0;
    const std::int32_t count = vexo::load_s32(rdram, chunk.at + records_count);
    if (count <= 0) return 0;
    const std::uint64_t fit = (std::uint64_t{chunk.size} - records_first) / record_size;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint32_t>(count), fit));
}

inline std::uint32_t record_at(level::Extent chunk, std::uint32_t record_size, std::uint32_t i) {
    return chunk.at + records_first + record_size * i;
}

// The enable bit array of sub-entry `selection` in a level buffer of `size` bytes at
// `buffer`: chunk 1 of chunk `z` of chunk `selection` of chunk 0.
inline level::Extent enable_bits(const std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t size,
                                 std::int32_t selection, std::uint32_t z) {
    const level::Extent whole{level::loaded_block(buffer).at, std::min(level::loaded_block(buffer).size, size)};
    const level::Extent sub = level::chunk(rdram, level::chunk(rdram, whole, 0), static_cast<std::uint32_t>(selection));
    return level::chunk(rdram, level::chunk(rdram, sub, z), 1);
}

// Bit b of a bit array: bit (b AND 7) of byte (b >> 3); bits past the array are clear.
inline bool bit_set(const std::uint8_t* rdram, level::Extent bits, std::uint32_t b) {
    return bits.holds(b >> 3, 1) && (vexo::load_u8(rdram, bits.at + (b >> 3)) & (1u << (b & 7))) != 0;
}

}  // namespace game::level_blocks
