/*
 * Thin helpers the resource cache calls. A list move removes a record with list_remove and then
 * pushes it onto the target list with list_push_front or list_push_back. Freeing a block returns
 * its memory to heap_region and then releases the header. The flag helpers read, modify and write
 * the header's flags word, and mark_held sets the held bit and copies the current frame_clock word
 * into the block's stamp.
 */
#include "cache_calls.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "vexo/memory.hpp"

namespace game::cache {

using abi::call;

// Removal comes before the push, so r sits in only one list at a time; with from equal to to, this
// just moves r to the front.
void move_to_front(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t r) {
    call(rdram, ctx, list_remove, {from, r});
    call(rdram, ctx, list_push_front, {to, r});
}

void move_to_back(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t r) {
    call(rdram, ctx, list_remove, {from, r});
    call(rdram, ctx, list_push_back, {to, r});
}

void free_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header) {
    // The mem field is read from the header before mem_header_release runs, so this order must be
    // kept.
    call(rdram, ctx, mem_region_free, {heap::heap_region, vexo::load_u32(rdram, header + heap::block::mem)});
    call(rdram, ctx, mem_header_release, {header});
}

void set_flags(std::uint8_t* rdram, std::uint32_t header, std::uint32_t bits) {
    const std::uint32_t flags = header + heap::block::flags;
    // Only the given bits change; setting bits that are already set leaves the word as it was.
    vexo::store_u32(rdram, flags, vexo::load_u32(rdram, flags) | bits);
}

void clear_flags(std::uint8_t* rdram, std::uint32_t header, std::uint32_t bits) {
    const std::uint32_t flags = header + heap::block::flags;
    vexo::store_u32(rdram, flags, vexo::load_u32(rdram, flags) & ~bits);
}

void mark_held(std::uint8_t* rdram, std::uint32_t header) {
    set_flags(rdram, header, heap::flag::held);
    // The stamp records the frame_clock value at the moment the block is handed out.
    vexo::store_u32(rdram, header + heap::block::stamp, vexo::load_u32(rdram, heap::frame_clock));
}

}  // namespace game::cache
