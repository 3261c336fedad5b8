// Blocks of the memory manager: a header from the pool plus region memory, evicting
// cached blocks until it fits. Plain allocations (`mem_alloc`) are fixed, kept blocks from
// the top of the heap with a 16-byte prefix naming their header; the other blocks are
// linked into the movable list in address order so that compaction can move them.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "queue_lock.hpp"
#include "request_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace heap;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

void set_flags(std::uint8_t* rdram, std::uint32_t h, std::uint32_t set, std::uint32_t clear = 0) {
    vexo::store_u32(rdram, h + block::flags, (word(rdram, h + block::flags) & ~clear) | set);
}

std::uint32_t region_alloc(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t size, bool from_top) {
    return abi::call(rdram, ctx, from_top ? mem_region_alloc_top : mem_region_alloc, {heap_region, size});
}

// Header plus memory with the lock held; 0 when either is missing.
std::uint32_t block_new(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t size, std::uint32_t flags) {
    return abi::call(rdram, ctx, mem_block_new, {size, flags, 0});
}

std::uint32_t locked_block_new(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t size, std::uint32_t flags) {
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    return block_new(rdram, ctx, size, flags);
}

void evict_all_and_compact(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, mem_wait_frame_users, {});
    while (abi::call(rdram, ctx, mem_evict_step, {}) != 0) {
    }
    abi::call(rdram, ctx, mem_compact, {1});
}

// Frees a block: its request leaves the cache, its memory the region, its header the
// movable list.
void release_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t h) {
    abi::call(rdram, ctx, mem_unlink_request, {h});
    abi::call(rdram, ctx, mem_region_free, {heap_region, word(rdram, h + block::mem)});
    abi::call(rdram, ctx, mem_header_release, {h});
}

void return_address(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

}  // namespace

// a0 size, a1 from-top flag; v0 = user address or 0. Evicts until a gap of the size opens.
GAME_FUNCTION(mem_get_memory) {
    const std::uint32_t size = vexo::arg_u32(ctx, 0);
    const bool from_top = vexo::arg_u32(ctx, 1) != 0;
    std::uint32_t m = region_alloc(rdram, ctx, size, from_top);
    if (m == 0) {
        std::uint32_t gap = 0;
        do {
            gap = abi::call(rdram, ctx, mem_evict_one, {});
        } while (gap != 0 && gap < size);
        if (gap >= size) m = region_alloc(rdram, ctx, size, from_top);
    }
    return_address(ctx, m);
}

// a0 header: into the movable list before the first block above it.
GAME_FUNCTION(mem_link_movable) {
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    const std::uint32_t mem = word(rdram, h + block::mem);
    std::uint32_t above = word(rdram, movable_list);
    while (above != 0 && word(rdram, above + block::mem) <= mem) above = word(rdram, above + block::next);
    if (above != 0) {
        abi::call(rdram, ctx, list_insert_before, {movable_list, above, h});
    } else {
        abi::call(rdram, ctx, list_push_back, {movable_list, h});
    }
    set_flags(rdram, h, flag::movable);
}

// a0 size, a1 flags, a2 tag (ignored); v0 = a held header with memory, or 0.
GAME_FUNCTION(mem_block_new) {
    const std::uint32_t size = vexo::arg_u32(ctx, 0);
    const std::uint32_t flags = vexo::arg_u32(ctx, 1);
    const std::uint32_t h = abi::call(rdram, ctx, mem_header_new, {flags});
    if (h == 0) {
        return_address(ctx, 0);
        return;
    }
    set_flags(rdram, h, flag::held);
    const std::uint32_t m = abi::call(rdram, ctx, mem_get_memory, {size, (flags >> flag::from_top_shift) & 1});
    if (m == 0) {
        vexo::store_u32(rdram, h + block::mem, 0);
        set_flags(rdram, h, 0, flag::held);
        abi::call(rdram, ctx, mem_header_release, {h});
        return_address(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, h + block::mem, m);
    vexo::store_u32(rdram, h + block::size, size);
    set_flags(rdram, h, flags);
    abi::call(rdram, ctx, mem_link_movable, {h});
    return_address(ctx, h);
}

// a0 size, a1 flags, a2 tag; `mem_block_new` under the manager lock.
GAME_FUNCTION(mem_alloc_block) {
    return_address(ctx, locked_block_new(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

// a0 request record, a1 size: a block with the request's caller flags.
GAME_FUNCTION(mem_block_alloc_flags) {
    const std::uint32_t flags = word(rdram, vexo::arg_u32(ctx, 0) + res_request::caller_flags);
    return_address(ctx, locked_block_new(rdram, ctx, vexo::arg_u32(ctx, 1), flags));
}

// a0 ignored, a1 size: a fixed, kept block from the top.
GAME_FUNCTION(mem_block_alloc_top) {
    return_address(ctx, locked_block_new(rdram, ctx, vexo::arg_u32(ctx, 1), flag::top_block));
}

// a0 size; v0 = memory of a fixed block, or 0. A failure purges the cache and compacts the
// heap once before the second try; a size whose prefixed block cannot exist is refused
// at once.
GAME_FUNCTION(mem_alloc) {
    const std::uint64_t prefixed = std::uint64_t{vexo::arg_u32(ctx, 0)} + plain_prefix;
    if (!region_block::fits(prefixed)) {
        return_address(ctx, 0);
        return;
    }
    const auto size = static_cast<std::uint32_t>(prefixed);
    std::uint32_t h = locked_block_new(rdram, ctx, size, flag::plain_allocation);
    if (h == 0) {
        {
            queue_lock::Scope lock(rdram, ctx, manager_lock);
            evict_all_and_compact(rdram, ctx);
        }
        h = locked_block_new(rdram, ctx, size, flag::plain_allocation);
    }
    if (h == 0) {
        return_address(ctx, 0);
        return;
    }
    const std::uint32_t p = word(rdram, h + block::mem);
    vexo::store_u32(rdram, p, h);
    return_address(ctx, p + plain_prefix);
}

// a0 header: unlocked release of its request, memory and header.
GAME_FUNCTION(mem_release_block) { release_block(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 pointer from `mem_alloc`.
GAME_FUNCTION(mem_free) {
    const std::uint32_t h = word(rdram, vexo::arg_u32(ctx, 0) - plain_prefix);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    abi::call(rdram, ctx, mem_release_block, {h});
}

// a0 header.
GAME_FUNCTION(mem_free_block) {
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    abi::call(rdram, ctx, mem_release_block, {h});
}

// a0 slot holding a header, a1 new value: frees that block and stores a1 in the slot.
GAME_FUNCTION(mem_slot_replace) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    release_block(rdram, ctx, word(rdram, slot));
    vexo::store_u32(rdram, slot, value);
}

// a0 address of two header words, a1 new header: both lose the held flag, the first word
// becomes a1.
GAME_FUNCTION(mem_pair_release) {
    const std::uint32_t pair = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    for (std::uint32_t slot : {pair, pair + 4}) {
        const std::uint32_t h = word(rdram, slot);
        if (h != 0) set_flags(rdram, h, 0, flag::held);
    }
    vexo::store_u32(rdram, pair, value);
}

// a0 user address, a1 size; v0 = the header of a fixed, kept block placed there, or 0.
GAME_FUNCTION(mem_alloc_at) {
    const std::uint32_t address = vexo::arg_u32(ctx, 0);
    const std::uint32_t size = vexo::arg_u32(ctx, 1);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    std::uint32_t h = abi::call(rdram, ctx, mem_header_new, {0});
    if (h != 0) {
        const std::uint32_t m = abi::call(rdram, ctx, mem_region_alloc_at, {heap_region, address, size});
        if (m != 0) {
            vexo::store_u32(rdram, h + block::mem, m);
            vexo::store_u32(rdram, h + block::size, size);
            set_flags(rdram, h, flag::placed_block);
            abi::call(rdram, ctx, mem_link_movable, {h});
        } else {
            vexo::store_u32(rdram, h + block::mem, 0);
            abi::call(rdram, ctx, mem_header_release, {h});
            h = 0;
        }
    }
    return_address(ctx, h);
}

// a0 header: stamps it with the frame clock and sets the held flag, under the lock while
// loads are in flight.
GAME_FUNCTION(mem_block_mark_100) {
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    const auto touch = [&] {
        const std::uint32_t flags = word(rdram, h + block::flags);
        vexo::store_u32(rdram, h + block::stamp, word(rdram, frame_clock));
        vexo::store_u32(rdram, h + block::flags, flags | flag::held);
    };
    if (word(rdram, loads_in_flight) != 0) {
        queue_lock::Scope lock(rdram, ctx, manager_lock);
        touch();
    } else {
        touch();
    }
}

// a0 header; v0 = its held flag.
GAME_FUNCTION(mem_block_held) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(word(rdram, vexo::arg_u32(ctx, 0) + block::flags) & flag::held));
}

}  // namespace game
