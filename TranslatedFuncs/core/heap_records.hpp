#pragma once
// The game heap's records in RDRAM: the region record and the 32-byte block header of the
// region allocator, the 28-byte block header (handle) of the memory manager, and the
// manager's words.

#include <cstdint>

namespace game::heap {

// Region record: five words.
namespace region {
inline constexpr std::uint32_t start = 0x00;
inline constexpr std::uint32_t end = 0x04;
inline constexpr std::uint32_t free_head = 0x08;  // lowest block with free space behind it
inline constexpr std::uint32_t free_tail = 0x0C;  // highest such block
inline constexpr std::uint32_t first_block = 0x10;
}  // namespace region

// Region block header at the start of every region block; user memory follows it.
namespace region_block {
inline constexpr std::uint32_t prev_free = 0x00;
inline constexpr std::uint32_t next_free = 0x04;
inline constexpr std::uint32_t prev_block = 0x08;
inline constexpr std::uint32_t next_block = 0x0C;
inline constexpr std::uint32_t used = 0x10;  // bytes, header included, a multiple of 16
inline constexpr std::uint32_t free = 0x14;  // bytes between the used part and the next block
inline constexpr std::uint32_t size = 32;
inline constexpr std::uint32_t alignment = 16;

// Whether a request of `bytes` has a block size that fits the 32-bit used word: the header
// and the rounding must not carry it past 4 GiB into a block of a few bytes. Every
// allocation size taken from outside data passes through this before it is a block.
inline constexpr bool fits(std::uint64_t bytes) { return bytes + size + alignment - 1 <= 0xFFFFFFFFu; }
}  // namespace region_block

// The manager's block header: the handle callers keep while the block may move.
namespace block {
inline constexpr std::uint32_t mem = 0x00;
inline constexpr std::uint32_t size = 0x04;
inline constexpr std::uint32_t flags = 0x08;
inline constexpr std::uint32_t stamp = 0x0C;    // frame clock at creation or last use
inline constexpr std::uint32_t request = 0x10;  // owning resource request, 0 for plain blocks
inline constexpr std::uint32_t prev = 0x14;     // movable-list links
inline constexpr std::uint32_t next = 0x18;
inline constexpr std::uint32_t record_size = 28;
}  // namespace block

namespace flag {
inline constexpr std::uint32_t fixed = 0x1;
inline constexpr std::uint32_t kept = 0x2;
inline constexpr std::uint32_t header_caller_bits = 0xC;  // copied when the header is taken
inline constexpr std::uint32_t from_top = 0x20;
inline constexpr unsigned from_top_shift = 5;
inline constexpr std::uint32_t held = 0x100;
inline constexpr std::uint32_t holds = 0x702;  // held, kept and the caller's two holds
inline constexpr std::uint32_t in_use = 0x800;
inline constexpr std::uint32_t movable = 0x1000;
// What `mem_alloc` asks for: fixed, kept, from the top.
inline constexpr std::uint32_t plain_allocation = 0x33;
inline constexpr std::uint32_t top_block = 0x23;
inline constexpr std::uint32_t placed_block = fixed | kept;
}  // namespace flag

// `mem_alloc`'s prefix: its first word names the block header.
inline constexpr std::uint32_t plain_prefix = 16;

// Manager words.
inline constexpr std::uint32_t header_array = 0x80127450;       // word: base of N headers
inline constexpr std::uint32_t free_header_stack = 0x80127454;  // word: base of N words
inline constexpr std::uint32_t compact_cursor = 0x80127458;
inline constexpr std::uint32_t movable_list = 0x80127460;  // IntrusiveList, links +0x14/+0x18
inline constexpr std::uint32_t free_header_count = 0x80128014;
inline constexpr std::uint32_t manager_lock = 0x80128018;  // queue lock
inline constexpr std::uint32_t sync_load_frames = 0x80128054;
inline constexpr std::uint32_t frame_clock = 0x80128058;
inline constexpr std::uint32_t loads_in_flight = 0x8012805C;
inline constexpr std::uint32_t heap_region = 0x801280A0;
inline constexpr std::uint32_t header_count = 0x80102E50;  // N

// Eviction ages in frames: above `stale_age` a block is taken at once; otherwise the oldest
// above `recent_age`. Compaction leaves blocks used within `settle_age` frames alone.
inline constexpr std::uint32_t stale_age = 400;
inline constexpr std::uint32_t recent_age = 4;
inline constexpr std::uint32_t settle_age = 5;
inline constexpr int compaction_steps_per_frame = 8;

}  // namespace game::heap
