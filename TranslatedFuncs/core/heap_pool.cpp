// The memory manager's block headers: a fixed pool of 28-byte handles on a stack of free
// entries, and the eviction of the least recently used cached block when memory or
// headers run out.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "request_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace heap;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Pops a header and gives it a fresh state; 0 when the stack is empty.
std::uint32_t pop_header(std::uint8_t* rdram, std::uint32_t caller_flags) {
    const std::uint32_t count = word(rdram, free_header_count);
    if (count == 0) return 0;
    vexo::store_u32(rdram, free_header_count, count - 1);
    const std::uint32_t h = word(rdram, word(rdram, free_header_stack) + 4 * (count - 1));
    vexo::store_u32(rdram, h + block::flags, flag::in_use);
    vexo::store_u32(rdram, h + block::mem, 0);
    vexo::store_u32(rdram, h + block::next, 0);
    vexo::store_u32(rdram, h + block::prev, 0);
    vexo::store_u32(rdram, h + block::request, 0);
    vexo::store_u32(rdram, h + block::stamp, word(rdram, frame_clock));
    vexo::store_u32(rdram, h + block::flags, flag::in_use | (caller_flags & flag::header_caller_bits));
    return h;
}

// The block eviction would take: one unused for more than `stale_age` frames at once,
// otherwise the oldest older than `recent_age`, the first in array order on ties.
std::uint32_t find_evictable(const std::uint8_t* rdram) {
    const std::uint32_t headers = word(rdram, header_array);
    const std::uint32_t n = word(rdram, header_count);
    const std::uint32_t now = word(rdram, frame_clock);
    std::uint32_t best = 0;
    std::uint32_t best_age = recent_age;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t h = headers + i * block::record_size;
        const std::uint32_t flags = word(rdram, h + block::flags);
        if ((flags & flag::in_use) == 0 || (flags & flag::kept) != 0) continue;
        const std::uint32_t age = now - word(rdram, h + block::stamp);
        if (age > stale_age) return h;
        if (age > best_age) {
            best = h;
            best_age = age;
        }
    }
    return best;
}

std::uint32_t evict_one(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t h = find_evictable(rdram);
    if (h == 0) return 0;
    abi::call(rdram, ctx, mem_unlink_request, {h});
    const std::uint32_t gap = abi::call(rdram, ctx, mem_region_free, {heap_region, word(rdram, h + block::mem)});
    abi::call(rdram, ctx, mem_header_release, {h});
    return gap;
}

}  // namespace

// a0 caller flags; v0 = a fresh header, evicting one block when the pool is empty; 0 when
// nothing could be evicted.
GAME_FUNCTION(mem_header_new) {
    const std::uint32_t caller_flags = vexo::arg_u32(ctx, 0);
    std::uint32_t h = pop_header(rdram, caller_flags);
    if (h == 0 && abi::call(rdram, ctx, mem_evict_one, {}) != 0) {
        h = pop_header(rdram, caller_flags);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(h));
}

// a0 caller flags; v0 = a fresh header or 0, never evicting.
GAME_FUNCTION(mem_header_pop) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(pop_header(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 header: leaves the movable list and the compaction cursor, back on the stack.
GAME_FUNCTION(mem_header_release) {
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    if ((word(rdram, h + block::flags) & flag::movable) != 0) abi::call(rdram, ctx, list_remove, {movable_list, h});
    if (word(rdram, compact_cursor) == h) vexo::store_u32(rdram, compact_cursor, 0);
    vexo::store_u32(rdram, h + block::flags, 0);
    const std::uint32_t count = word(rdram, free_header_count);
    vexo::store_u32(rdram, word(rdram, free_header_stack) + 4 * count, h);
    vexo::store_u32(rdram, free_header_count, count + 1);
}

// v0 = the free bytes of the gap the eviction opened minus 32, or 0 when nothing went.
GAME_FUNCTION(mem_evict_one) { vexo::return_s32(ctx, static_cast<std::int32_t>(evict_one(rdram, ctx))); }

GAME_FUNCTION(mem_evict_step) { vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, mem_evict_one, {}))); }

GAME_FUNCTION(mem_find_evictable) { vexo::return_s32(ctx, static_cast<std::int32_t>(find_evictable(rdram))); }

// a0 header: its request record, if any, leaves the cache for the free request list. The
// header keeps naming it; every caller releases the header next.
GAME_FUNCTION(mem_unlink_request) {
    const std::uint32_t r = word(rdram, vexo::arg_u32(ctx, 0) + block::request);
    if (r == 0) return;
    abi::call(rdram, ctx, res_hash_remove, {word(rdram, r + res_request::key)});
    abi::call(rdram, ctx, list_remove, {res_request::resident_list, r});
    vexo::store_u32(rdram, r + res_request::state, 0);
    abi::call(rdram, ctx, list_push_front, {res_request::free_list, r});
}

GAME_FUNCTION(mem_free_header_count) { vexo::return_s32(ctx, static_cast<std::int32_t>(word(rdram, free_header_count))); }

GAME_FUNCTION(mem_nop) {}

GAME_FUNCTION(mem_zero) { vexo::return_s32(ctx, 0); }

}  // namespace game
