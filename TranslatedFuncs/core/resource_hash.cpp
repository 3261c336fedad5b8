// The resource cache's hash table. Even slots are primary slots; a chain continues through
// odd slots, so the table (twice as many slots as the power of two at or above the
// request count) never fills.

#include "resource_hash.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include <bit>

namespace game {

namespace {

namespace slot = manager::slot;

std::uint32_t hash(std::uint32_t key) { return (key << 5) ^ (key >> 1) ^ (key >> 9) ^ (key >> 17); }

std::uint32_t slot_address(const std::uint8_t* rdram, std::uint32_t index) {
    return vexo::load_u32(rdram, manager::hash_table) + slot::record_size * index;
}

std::uint32_t primary_slot(const std::uint8_t* rdram, std::uint32_t key) {
    return slot_address(rdram, hash(key) & vexo::load_u32(rdram, manager::hash_primary_mask));
}

std::uint32_t field(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t offset) {
    return vexo::load_u32(rdram, s + offset);
}

void set_entry(std::uint8_t* rdram, std::uint32_t s, std::uint32_t key, std::uint32_t value, std::uint32_t next) {
    vexo::store_u32(rdram, s + slot::key, key);
    vexo::store_u32(rdram, s + slot::value, value);
    vexo::store_u32(rdram, s + slot::next, next);
}

// The exponent of the smallest power of two at or above n (0 for 0 and 1).
std::uint32_t ceil_log2(std::uint32_t n) {
    if (n == 0) return 0;
    const auto highest = static_cast<std::uint32_t>(std::bit_width(n) - 1);
    return std::has_single_bit(n) ? highest : highest + 1;
}

}  // namespace

namespace resource_hash {

std::uint32_t lookup(const std::uint8_t* rdram, std::uint32_t key) {
    for (std::uint32_t s = primary_slot(rdram, key); s != 0; s = field(rdram, s, slot::next)) {
        if (field(rdram, s, slot::key) == key) return field(rdram, s, slot::value);
    }
    return 0;
}

}  // namespace resource_hash

// a0 N, the number of request records: a table of 2P slots, P the power of two at or
// above N, from the heap region; every slot empty and holding its own index.
GAME_FUNCTION(res_hash_init) {
    const std::uint32_t p = ceil_log2(vexo::arg_u32(ctx, 0));
    const std::uint32_t primaries = 1u << (p & 31);
    const std::uint32_t slots = 2u << (p & 31);
    vexo::store_u32(rdram, manager::hash_primary_count, primaries);
    vexo::store_u32(rdram, manager::hash_slot_count, slots);
    vexo::store_u32(rdram, manager::hash_primary_mask, slots - 2);
    vexo::store_u32(rdram, manager::hash_wrap_mask, slots - 1);
    const std::uint32_t table =
        abi::call(rdram, ctx, mem_region_alloc, {heap::heap_region, slots * slot::record_size});
    vexo::store_u32(rdram, manager::hash_table, table);
    for (std::uint32_t i = 0; i < slots; ++i) {
        const std::uint32_t s = table + slot::record_size * i;
        set_entry(rdram, s, 0, 0, 0);
        vexo::store_u32(rdram, s + slot::index, i);
    }
}

// a0 key, a1 request: replaces the value of a key already in the table, else fills the
// primary slot or the first free odd slot after the chain's end.
GAME_FUNCTION(res_hash_insert) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    std::uint32_t s = primary_slot(rdram, key);
    if (field(rdram, s, slot::value) == 0) {
        vexo::store_u32(rdram, s + slot::key, key);
        vexo::store_u32(rdram, s + slot::value, value);
        return;
    }
    for (;;) {
        if (field(rdram, s, slot::key) == key) {
            vexo::store_u32(rdram, s + slot::value, value);
            return;
        }
        const std::uint32_t next = field(rdram, s, slot::next);
        if (next == 0) break;
        s = next;
    }
    const std::uint32_t wrap = vexo::load_u32(rdram, manager::hash_wrap_mask);
    std::uint32_t index = field(rdram, s, slot::index) | 1;
    while (field(rdram, slot_address(rdram, index), slot::value) != 0) index = (index + 2) & wrap;
    const std::uint32_t overflow = slot_address(rdram, index);
    vexo::store_u32(rdram, overflow + slot::key, key);
    vexo::store_u32(rdram, overflow + slot::value, value);
    vexo::store_u32(rdram, s + slot::next, overflow);
}

// a0 key: the next slot of the chain moves into the key's slot, so a chain never has a
// hole; slot indices never change.
GAME_FUNCTION(res_hash_remove) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    std::uint32_t previous = 0;
    std::uint32_t s = primary_slot(rdram, key);
    while (field(rdram, s, slot::key) != key) {
        previous = s;
        s = field(rdram, s, slot::next);
        if (s == 0) return;
    }
    if (const std::uint32_t next = field(rdram, s, slot::next); next != 0) {
        set_entry(rdram, s, field(rdram, next, slot::key), field(rdram, next, slot::value),
                  field(rdram, next, slot::next));
        set_entry(rdram, next, 0, 0, 0);
        return;
    }
    set_entry(rdram, s, 0, 0, 0);
    if (previous != 0) vexo::store_u32(rdram, previous + slot::next, 0);
}

// The game measures the longest chain of the primary slots here and drops the measure;
// what remains observable is the cleared statistics word.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_hash_stats) {
    vexo::store_u32(rdram, manager::hash_stats, 0);
}

// a0 n; v0 = the smallest power of two at or above n, 2 for 0.
GAME_FUNCTION(mem_pow2_ceil) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(n == 0 ? 2u : 1u << (ceil_log2(n) & 31)));
}

}  // namespace game
