// The one heap block that holds the array of large records, the pairs of 4-bit counters a
// large record keeps from +0x700, the count of trailing spaces of a text, and the routines
// of this range that do nothing.

#include <cstdint>

#include "../support/heap_exhausted.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t array_flags = 35;
constexpr std::uint32_t array_tag = 0x800FE0A4;  // handed to the allocator, which does not read it

// The byte holding counter pair `index` of a large record.
std::uint32_t counter_byte(const MipsContext* ctx) {
    return vexo::arg_u32(ctx, 0) + vexo::arg_u32(ctx, 1) + bigrec::id_counters;
}

// v0 the selected nibble of the byte: the high one when a2 is not 0.
void return_nibble(MipsContext* ctx, std::uint8_t byte) {
    vexo::return_s32(ctx, vexo::arg_u32(ctx, 2) != 0 ? (byte >> 4) & 0xF : byte & 0xF);
}

// Adds `delta` to the selected nibble, carrying into or borrowing from the high one.
void step_counter(std::uint8_t* rdram, MipsContext* ctx, std::int32_t delta) {
    const std::uint32_t at = counter_byte(ctx);
    const std::int32_t unit = vexo::arg_u32(ctx, 2) != 0 ? 16 : 1;
    const auto byte = static_cast<std::uint8_t>(vexo::load_u8(rdram, at) + delta * unit);
    vexo::store_u8(rdram, at, byte);
    return_nibble(ctx, byte);
}

}  // namespace

// a0 holder, a1 number of large records: the array's block, cleared. The records cannot
// live without it: a heap with no room ends the program before the handle is read.
GAME_FUNCTION(bigrec_array_alloc) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const std::uint32_t bytes = count * bigrec::size;
    vexo::store_u32(rdram, holder + bigrec::holder_count, count);
    const std::uint32_t handle = abi::call(rdram, ctx, mem_alloc_block, {bytes, array_flags, array_tag});
    if (handle == 0) heap_exhausted("bigrec_array_alloc", "large-record array", count, "records", bytes);
    vexo::store_u32(rdram, holder + bigrec::holder_handle, handle);
    const std::uint32_t array = vexo::load_u32(rdram, handle);
    vexo::store_u32(rdram, holder + bigrec::holder_array, array);
    abi::call(rdram, ctx, memset, {array, 0, bytes});
}

// a0 holder: the blocks the records own, then the array's block. The heap is purged even
// when there is no array.
GAME_FUNCTION(bigrec_array_free) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, input_rumble_req_a, {0});
    abi::call(rdram, ctx, mem_purge_all, {});
    for (std::uint32_t r = vexo::load_u32(rdram, holder + bigrec::holder_list_head); r != 0;
         r = vexo::load_u32(rdram, r + bigrec::next_player)) {
        const std::uint32_t owned = vexo::load_u32(rdram, r + bigrec::ai);
        if (owned != 0) abi::call(rdram, ctx, mem_free, {owned});
        vexo::store_u32(rdram, r + bigrec::ai, 0);
    }
    const std::uint32_t handle = vexo::load_u32(rdram, holder + bigrec::holder_handle);
    if (handle == 0) return;
    abi::call(rdram, ctx, mem_free_block, {handle});
    vexo::store_u32(rdram, holder + bigrec::holder_handle, 0);
    vexo::store_u32(rdram, holder + bigrec::holder_array, 0);
    vexo::store_u32(rdram, holder + bigrec::holder_count, 0);
}

GAME_FUNCTION(bigrec_nibble_get) { return_nibble(ctx, vexo::load_u8(rdram, counter_byte(ctx))); }
GAME_FUNCTION(bigrec_nibble_inc) { step_counter(rdram, ctx, 1); }
GAME_FUNCTION(bigrec_nibble_dec) { step_counter(rdram, ctx, -1); }

// a0 text, a1 its length (at least 1): v0 the number of spaces at its end.
GAME_FUNCTION(text_trailing_spaces) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    std::uint32_t k = vexo::arg_u32(ctx, 1);
    std::int32_t count = 0;
    while (k > 0 && vexo::load_u8(rdram, text + k - 1) == ' ') {
        ++count;
        --k;
    }
    vexo::return_s32(ctx, count);
}

// Routines that the game's data tables name and that do nothing. The bodies are shorter
// than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002D8970) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002D8E64) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002DA02C) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002DA0E8) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002DA0F0) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002DC44C) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002DCE0C) {}

}  // namespace game
