// The heap's lowest layer: one RDRAM region as blocks laid end to end, each with a 32-byte
// header. Blocks with free space behind them form a free list in address order.
// Allocation is first fit from the bottom or the top, or carved at a given address;
// freeing merges a block and its trailing space into its physical predecessor, so the
// first block (the sentinel) is never freed.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace rb = heap::region_block;
namespace rg = heap::region;

class Region {
public:
    Region(std::uint8_t* rdram, std::uint32_t record) : rdram_(rdram), record_(record) {}

    std::uint32_t get(std::uint32_t field) const { return vexo::load_u32(rdram_, record_ + field); }
    void set(std::uint32_t field, std::uint32_t value) { vexo::store_u32(rdram_, record_ + field, value); }
    std::uint32_t block(std::uint32_t b, std::uint32_t field) const { return vexo::load_u32(rdram_, b + field); }
    void set_block(std::uint32_t b, std::uint32_t field, std::uint32_t value) { vexo::store_u32(rdram_, b + field, value); }

    // Takes b out of the free list and clears its free links.
    void leave_free_list(std::uint32_t b) {
        const std::uint32_t prev = block(b, rb::prev_free);
        const std::uint32_t next = block(b, rb::next_free);
        if (prev != 0) set_block(prev, rb::next_free, next);
        if (next != 0) set_block(next, rb::prev_free, prev);
        if (get(rg::free_head) == b) set(rg::free_head, next);
        if (get(rg::free_tail) == b) set(rg::free_tail, next != 0 ? next : prev);
        set_block(b, rb::prev_free, 0);
        set_block(b, rb::next_free, 0);
    }

    // Puts n into the free list right after e.
    void insert_free_after(std::uint32_t e, std::uint32_t n) {
        const std::uint32_t next = block(e, rb::next_free);
        set_block(n, rb::prev_free, e);
        set_block(n, rb::next_free, next);
        if (next != 0) set_block(next, rb::prev_free, n);
        set_block(e, rb::next_free, n);
        if (get(rg::free_tail) == e) set(rg::free_tail, n);
    }

    // Links n after b in the physical chain.
    void link_after(std::uint32_t b, std::uint32_t n) {
        const std::uint32_t next = block(b, rb::next_block);
        set_block(n, rb::prev_block, b);
        set_block(n, rb::next_block, next);
        if (next != 0) set_block(next, rb::prev_block, n);
        set_block(b, rb::next_block, n);
    }

    std::uint32_t gap_end(std::uint32_t b) const { return b + block(b, rb::used) + block(b, rb::free); }

private:
    std::uint8_t* rdram_;
    std::uint32_t record_;
};

// Header plus the size rounded up to the block alignment, for a size that fits.
std::uint32_t block_need(std::uint32_t size) {
    return (size + rb::size + rb::alignment - 1) & ~(rb::alignment - 1);
}

void return_user_address(MipsContext* ctx, std::uint32_t b) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(b == 0 ? 0 : b + rb::size));
}

}  // namespace

// a0 region record, a1 start, a2 size: one sentinel block with all the space behind it.
GAME_FUNCTION(mem_init) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    const std::uint32_t size = vexo::arg_u32(ctx, 2);
    const std::uint32_t first = (start + rb::alignment - 1) & ~(rb::alignment - 1);
    const std::uint32_t free = ((start + size - first) & ~(rb::alignment - 1)) - rb::size;
    region.set(rg::start, start);
    region.set(rg::end, start + size);
    region.set_block(first, rb::prev_free, 0);
    region.set_block(first, rb::next_free, 0);
    region.set_block(first, rb::next_block, 0);
    region.set_block(first, rb::prev_block, 0);
    region.set_block(first, rb::used, rb::size);
    region.set_block(first, rb::free, free);
    region.set(rg::first_block, first);
    region.set(rg::free_head, free != 0 ? first : 0);
    region.set(rg::free_tail, free != 0 ? first : 0);
}

// a0 region, a1 size; v0 = user address or 0. First fit from the bottom: the new block
// takes the front of the gap and its predecessor's place in the free list. A size whose
// block would wrap past 4 GiB is refused as one that finds no gap, here and in the two
// allocations below.
GAME_FUNCTION(mem_region_alloc) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t size = vexo::arg_u32(ctx, 1);
    if (!rb::fits(size)) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t need = block_need(size);
    std::uint32_t b = region.get(rg::free_head);
    while (b != 0 && region.block(b, rb::free) < need) b = region.block(b, rb::next_free);
    if (b == 0) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t n = b + region.block(b, rb::used);
    const std::uint32_t rest = region.block(b, rb::free) - need;
    region.set_block(n, rb::used, need);
    region.set_block(n, rb::free, rest);
    if (rest == 0) {
        region.set_block(n, rb::prev_free, 0);
        region.set_block(n, rb::next_free, 0);
    } else {
        region.insert_free_after(b, n);
    }
    region.set_block(b, rb::free, 0);
    region.leave_free_list(b);
    region.link_after(b, n);
    return_user_address(ctx, n);
}

// a0 region, a1 size; v0 = user address or 0. First fit from the top: the new block takes
// the end of the highest gap that is large enough.
GAME_FUNCTION(mem_region_alloc_top) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t size = vexo::arg_u32(ctx, 1);
    if (!rb::fits(size)) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t need = block_need(size);
    std::uint32_t b = region.get(rg::free_tail);
    while (b != 0 && region.block(b, rb::free) < need) b = region.block(b, rb::prev_free);
    if (b == 0) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t n = region.gap_end(b) - need;
    region.set_block(n, rb::used, need);
    region.set_block(n, rb::free, 0);
    region.set_block(n, rb::prev_free, 0);
    region.set_block(n, rb::next_free, 0);
    const std::uint32_t rest = region.block(b, rb::free) - need;
    region.set_block(b, rb::free, rest);
    if (rest == 0) region.leave_free_list(b);
    region.link_after(b, n);
    return_user_address(ctx, n);
}

// a0 region, a1 user address, a2 size; v0 = the address, or 0 when it does not lie inside
// one gap with room for the block.
GAME_FUNCTION(mem_region_alloc_at) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t address = vexo::arg_u32(ctx, 1);
    const std::uint32_t size = vexo::arg_u32(ctx, 2);
    if (!rb::fits(size)) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t need = block_need(size);
    std::uint32_t b = region.get(rg::free_head);
    while (b != 0) {
        const std::uint32_t next = region.block(b, rb::next_free);
        if (next == 0 || address <= next) break;
        b = next;
    }
    const std::uint32_t n = address - rb::size;
    if (b == 0 || n < b + region.block(b, rb::used) || n + need > region.gap_end(b)) {
        return_user_address(ctx, 0);
        return;
    }
    const std::uint32_t gap_end = region.gap_end(b);
    const std::uint32_t rest = gap_end - (n + need);
    region.set_block(n, rb::used, need);
    region.set_block(n, rb::free, rest);
    region.set_block(n, rb::prev_free, 0);
    region.set_block(n, rb::next_free, 0);
    if (rest != 0) region.insert_free_after(b, n);
    const std::uint32_t before = n - (b + region.block(b, rb::used));
    region.set_block(b, rb::free, before);
    if (before == 0) region.leave_free_list(b);
    region.link_after(b, n);
    vexo::return_s32(ctx, static_cast<std::int32_t>(address));
}

// a0 region, a1 user address; v0 = the merged gap's free bytes minus 32 (signed).
GAME_FUNCTION(mem_region_free) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t b = vexo::arg_u32(ctx, 1) - rb::size;
    const std::uint32_t p = region.block(b, rb::prev_block);

    if (region.block(p, rb::free) == 0) {
        std::uint32_t e = region.block(b, rb::prev_free);
        for (std::uint32_t q = p; e == 0 && q != 0; q = region.block(q, rb::prev_block)) {
            if (region.block(q, rb::free) != 0) e = q;
        }
        if (e != 0) {
            region.insert_free_after(e, p);
        } else {
            const std::uint32_t old_head = region.get(rg::free_head);
            region.set_block(p, rb::prev_free, 0);
            region.set_block(p, rb::next_free, old_head);
            if (old_head != 0) {
                region.set_block(old_head, rb::prev_free, p);
            } else {
                region.set(rg::free_tail, p);
            }
            region.set(rg::free_head, p);
        }
    }
    region.set_block(p, rb::free, region.block(p, rb::free) + region.block(b, rb::used) + region.block(b, rb::free));

    const std::uint32_t next = region.block(b, rb::next_block);
    if (next != 0) region.set_block(next, rb::prev_block, p);
    region.set_block(p, rb::next_block, next);

    if (region.block(b, rb::free) != 0) {
        const std::uint32_t prev_free = region.block(b, rb::prev_free);
        const std::uint32_t next_free = region.block(b, rb::next_free);
        if (prev_free != 0) region.set_block(prev_free, rb::next_free, next_free);
        if (next_free != 0) region.set_block(next_free, rb::prev_free, prev_free);
        if (region.get(rg::free_tail) == b) region.set(rg::free_tail, prev_free);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(region.block(p, rb::free) - rb::size));
}

// a0 region: frees every block after the sentinel.
GAME_FUNCTION(mem_region_free_all) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t sentinel = vexo::load_u32(rdram, record + rg::first_block);
    for (std::uint32_t n = vexo::load_u32(rdram, sentinel + rb::next_block); n != 0;
         n = vexo::load_u32(rdram, sentinel + rb::next_block)) {
        abi::call(rdram, ctx, mem_region_free, {record, n + rb::size});
    }
}

// a0 region, a1 total free bytes out, a2 largest gap out.
GAME_FUNCTION(mem_region_stats) {
    Region region(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t total_out = vexo::arg_u32(ctx, 1);
    const std::uint32_t largest_out = vexo::arg_u32(ctx, 2);
    std::uint32_t total = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t b = region.get(rg::free_head); b != 0; b = region.block(b, rb::next_free)) {
        const std::uint32_t free = region.block(b, rb::free);
        total += free;
        if (free > largest) largest = free;
    }
    vexo::store_u32(rdram, total_out, total);
    vexo::store_u32(rdram, largest_out, largest);
}

}  // namespace game
