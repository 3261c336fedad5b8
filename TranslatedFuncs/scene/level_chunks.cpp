/*
 * Builds bounded views of level blocks in RDRAM. loaded_block caps an address at the end of
 * committed memory, heap_block further caps it by the heap header's used word, and whole,
 * chunk_count and chunk read the count-and-offset layout only after checking each word they read
 * lies inside those bounds. An Extent with at 0 is the absent result every check falls back to.
 */
#include "level_chunks.hpp"

#include <algorithm>

#include "../core/heap_records.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace game::level {

namespace {

// Offset k is the word after the count word plus k words; it reads unchecked, so callers confirm
// the table fits first.
std::uint32_t offset_of(const std::uint8_t* rdram, Extent block, std::uint32_t k) {
    return vexo::load_u32(rdram, block.at + 4 + 4 * k);
}

}  // namespace

Extent loaded_block(std::uint32_t at) {
    const std::uint64_t from = vexo::host_offset(at);
    if (at == 0 || from >= vexo::rdram_committed_size) return {};
    return {at, static_cast<std::uint32_t>(vexo::rdram_committed_size - from)};
}

Extent heap_block(const std::uint8_t* rdram, std::uint32_t at) {
    const Extent loaded = loaded_block(at);
    // The used word sits in a header just before `at`, so an address closer than a header to the
    // start of RDRAM has none.
    if (!loaded.present() || vexo::host_offset(at) < heap::region_block::size) return {};
    const std::uint32_t used = vexo::load_u32(rdram, at - heap::region_block::size + heap::region_block::used);
    if (used < heap::region_block::size) return {};
    return {at, std::min(loaded.size, used - heap::region_block::size)};
}

std::int32_t counted_held(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t element_size) {
    const Extent block = heap_block(rdram, table);
    if (!block.holds(0, 8) || element_size == 0) return 0;
    // For a block of 40 bytes and 8-byte elements, (40 - 8) / 8 = 4 fit, so a count word of 6
    // yields 4.
    const std::int64_t fit = (std::int64_t{block.size} - 8) / element_size;
    return static_cast<std::int32_t>(std::min<std::int64_t>(vexo::load_s32(rdram, table + 4), fit));
}

Extent whole(const std::uint8_t* rdram, Extent block) {
    if (!block.holds(0, 4)) return {};
    const std::int32_t count = vexo::load_s32(rdram, block.at);
    if (count < 0) return {};
    // For count 2, table_end = 4 + 4 * 3 = 16: the count word and three offsets.
    const std::uint64_t table_end = 4 + 4 * (std::uint64_t{static_cast<std::uint32_t>(count)} + 1);
    if (!block.holds(0, table_end)) return {};
    const std::uint32_t end = offset_of(rdram, block, static_cast<std::uint32_t>(count));
    return end >= table_end && block.holds(0, end) ? Extent{block.at, end} : Extent{};
}

std::int32_t chunk_count(const std::uint8_t* rdram, Extent block) {
    return whole(rdram, block).present() ? vexo::load_s32(rdram, block.at) : 0;
}

Extent chunk(const std::uint8_t* rdram, Extent block, std::uint32_t index) {
    const std::int32_t count = chunk_count(rdram, block);
    // Casting makes indexes of 2^31 and above negative, so they are rejected with the rest.
    const auto i = static_cast<std::int32_t>(index);
    if (i < 0 || i >= count) return {};
    const std::uint32_t end = offset_of(rdram, block, static_cast<std::uint32_t>(count));
    const std::uint32_t start = offset_of(rdram, block, index);
    const std::uint32_t stop = offset_of(rdram, block, index + 1);
    if (start > stop || stop > end) return {};
    return {block.at + start, stop - start};
}

Extent world_block_chunk(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t word,
                         std::uint32_t index) {
    return chunk(rdram, loaded_block(vexo::load_u32(rdram, world_record + word)), index);
}

}  // namespace game::level
