#pragma once
// The mod heap: memory inside RDRAM that game and mod code can address, from the end of
// the mods' code and data up to the end of the committed 512 MiB (game address
// 0xA0000000). A constant-time segregated-fit allocator with power-of-two size classes
// whose records live at the start of the heap and link fragments by 32-bit offsets.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexo {

// Sets up the heap from `start` (rounded up to 16) to 0xA0000000, once per game start
// after the mods are loaded. A start outside RDRAM, or too close to its end to hold the
// heap's records, is fatal.
void init_heap(std::uint8_t* rdram, std::uint32_t start);

// A host pointer to a 16-byte aligned block of at least `size` bytes, or null when no
// block fits, the size is 0 or there is no heap yet.
std::uint8_t* heap_alloc(std::uint8_t* rdram, std::uint32_t size);

// Returns a block to the heap. Null does nothing; a pointer that is not a live block of
// the heap is reported on stderr and left alone.
void heap_free(std::uint8_t* rdram, std::uint8_t* block);

// Mod API exports. vexo_alloc: a0 = size; v0 = the block's game address, or 0.
// vexo_free: a0 = a block's game address, or 0 (nothing happens).
void vexo_alloc(std::uint8_t* rdram, MipsContext* ctx);
void vexo_free(std::uint8_t* rdram, MipsContext* ctx);

// Registers "vexo_alloc" and "vexo_free" as base exports.
void register_heap_exports();

}  // namespace vexo

namespace vexo::heap {

// Bytes of the control block at the start of a region, and the smallest region.
inline constexpr std::uint32_t control_block_size = 160;
inline constexpr std::uint32_t min_region_size = 192;

// The allocator's bookkeeping, as kept in the control block.
struct Stats {
    std::uint32_t capacity;
    std::uint32_t allocated;
    std::uint32_t peak_allocated;
    std::uint32_t peak_request;
    std::uint64_t failed_requests;
};

// Turns a 16-byte aligned region of `size` bytes into an empty heap; returns its control
// block, or null when the region is null, misaligned or smaller than min_region_size.
std::uint8_t* init_region(std::uint8_t* region, std::uint32_t size);

std::uint8_t* allocate(std::uint8_t* control, std::uint32_t size);

// Returns a live block of this heap; null does nothing. Anything else is not checked
// here: callers with untrusted pointers ask is_live_block first.
void release(std::uint8_t* control, std::uint8_t* block);

// Whether `block` is the start of an allocated block of this heap.
bool is_live_block(const std::uint8_t* control, const std::uint8_t* block);

Stats stats(const std::uint8_t* control);

}  // namespace vexo::heap
