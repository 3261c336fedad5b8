// Incremental compaction of the game heap: movable blocks that have free space below them
// are freed and allocated again from the bottom, which never lands above the old place
// because the freed space merges into the block's physical predecessor. Spread over
// frames: a few single-block steps per frame, resuming at a cursor, leaving recently used
// blocks alone.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "list_records.hpp"
#include "queue_lock.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace heap;

constexpr std::uint32_t frame_temp_list = 0x10;
constexpr std::uint32_t frame_size = frame_temp_list + intrusive_list::size + 4;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Whether compaction may move h now: not fixed, unused for a few frames, with free space
// somewhere below it.
bool worth_moving(const std::uint8_t* rdram, std::uint32_t h) {
    if ((word(rdram, h + block::flags) & flag::fixed) != 0) return false;
    if (word(rdram, frame_clock) - word(rdram, h + block::stamp) < settle_age) return false;
    const std::uint32_t lowest_free = word(rdram, heap_region + region::free_head);
    return lowest_free + region_block::size < word(rdram, h + block::mem);
}

// Frees h's memory and allocates it again from the bottom, moving the data when the new
// place is lower; the header goes onto the temporary list.
void move_down(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t h, std::uint32_t temp) {
    const std::uint32_t old_mem = word(rdram, h + block::mem);
    const std::uint32_t size = word(rdram, h + block::size);
    abi::call(rdram, ctx, mem_region_free, {heap_region, old_mem});
    const std::uint32_t m = abi::call(rdram, ctx, mem_region_alloc, {heap_region, size});
    if (m < old_mem) {
        abi::call(rdram, ctx, memmove, {m, old_mem, size});
        vexo::store_u32(rdram, h + block::mem, m);
        abi::call(rdram, ctx, list_remove, {movable_list, h});
        abi::call(rdram, ctx, list_push_back, {temp, h});
    }
}

// Moves the headers of the temporary list back into the movable list in address order.
void drain(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t temp) {
    for (std::uint32_t h = word(rdram, temp + intrusive_list::head); h != 0;) {
        const std::uint32_t next = word(rdram, h + block::next);
        abi::call(rdram, ctx, list_drop_head, {temp});
        abi::call(rdram, ctx, mem_link_movable, {h});
        h = next;
    }
}

void compact_steps(std::uint8_t* rdram, MipsContext* ctx, int steps) {
    for (int i = 0; i < steps; ++i) abi::call(rdram, ctx, mem_compact, {0});
}

}  // namespace

// a0 full flag. Without it, one block is freed and re-allocated (moved or not) from the
// cursor on; with it, every movable block.
GAME_FUNCTION(mem_compact) {
    const bool full = vexo::arg_u32(ctx, 0) != 0;
    abi::StackFrame frame(ctx, frame_size);
    const std::uint32_t temp = frame.at(frame_temp_list);
    abi::call(rdram, ctx, list_init, {temp, block::prev, block::next});

    std::uint32_t cursor = word(rdram, compact_cursor);
    if (full || cursor == 0) cursor = word(rdram, movable_list + intrusive_list::head);
    vexo::store_u32(rdram, compact_cursor, cursor);
    while (cursor != 0) {
        const std::uint32_t h = cursor;
        cursor = word(rdram, h + block::next);
        vexo::store_u32(rdram, compact_cursor, cursor);
        if (!worth_moving(rdram, h)) continue;
        move_down(rdram, ctx, h, temp);
        if (!full) break;
    }
    drain(rdram, ctx, temp);
}

// Once per frame: the sync-load count runs down, the frame clock advances and a few
// compaction steps run.
GAME_FUNCTION(mem_frame_tick) {
    const std::uint32_t sync_frames = word(rdram, sync_load_frames);
    if (sync_frames != 0) vexo::store_u32(rdram, sync_load_frames, sync_frames - 1);
    vexo::store_u32(rdram, frame_clock, word(rdram, frame_clock) + 1);
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    compact_steps(rdram, ctx, compaction_steps_per_frame);
}

// Evicts every evictable block once the frame users let go, then compacts fully.
GAME_FUNCTION(mem_purge_all) {
    queue_lock::Scope lock(rdram, ctx, manager_lock);
    abi::call(rdram, ctx, mem_wait_frame_users, {});
    while (abi::call(rdram, ctx, mem_evict_step, {}) != 0) {
    }
    abi::call(rdram, ctx, mem_compact, {1});
}

}  // namespace game
