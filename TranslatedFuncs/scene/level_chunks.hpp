#pragma once
// Chunks of the level blocks as the level readers follow them. Level blocks are cartridge
// data: an entry is followed only where the block's count and offset table, the entry and
// its whole extent lie inside the block, and the block inside the memory it was loaded
// into (a nested block inside the entry that holds it). Any other entry is absent.

#include <cstdint>

namespace game::level {

// Bytes from `at`; `at` 0 is absent.
struct Extent {
    std::uint32_t at = 0;
    std::uint32_t size = 0;

    bool present() const { return at != 0; }
    // Whether `bytes` bytes from `offset` lie inside, summed in 64 bits.
    bool holds(std::uint64_t offset, std::uint64_t bytes) const { return present() && offset + bytes <= size; }
};

// A block a loader laid at `at` (0 for none), reaching at most to the end of RDRAM.
Extent loaded_block(std::uint32_t at);

// The memory of the heap block whose user memory starts at `at`, as long as the used word
// of its region block header records (header excluded), and no further than the end of
// RDRAM; absent for 0, an address without room for a header before it, and a used word
// smaller than the header.
Extent heap_block(const std::uint8_t* rdram, std::uint32_t at);

// The count of the counted table at `table` (element size word, count word, elements of
// `element_size` bytes from +8), cut to the whole elements its heap block holds after the
// two words; 0 for an absent block or one too short for them.
std::int32_t counted_held(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t element_size);

// A chunked block whose count (not negative), offset table and end offset lie inside it
// (the table before the end), up to its end; else absent.
Extent whole(const std::uint8_t* rdram, Extent block);

// The entry count N of a chunked block whose count, offset table and end offset lie inside
// it (the table before the end), else 0.
std::int32_t chunk_count(const std::uint8_t* rdram, Extent block);

// Entry `index` of a chunked block: a count word N, N + 1 offsets from the block's start
// (the last one the block's end), then the entries. Absent for an absent block, an index
// outside 0..N-1, an offset table past the block's end or an end past the block's extent,
// and an entry that starts after its end or ends past the block's end.
Extent chunk(const std::uint8_t* rdram, Extent block, std::uint32_t index);

// The block whose address the world record keeps at `word`, and its entry `index`.
Extent world_block_chunk(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t word,
                         std::uint32_t index);

}  // namespace game::level
