// An object's paired items: entries 2n and 2n + 1 of the run of items its pair table
// describes, resolved through the table (the two entries' cartridge ranges cached in the
// object) and loaded through the resource cache; and the three small users of the pair.

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

// Tags of the requests, and the post-load routines named for the two entries.
constexpr std::uint32_t table_tag = 0x800F8EE4;
constexpr std::uint32_t first_tag = 0x800F91AC;
constexpr std::uint32_t second_tag = 0x800F91C0;
constexpr std::uint32_t model_tag = 0x800F9068;
constexpr std::uint32_t first_loaded_routine = 0x0025DCAC;
constexpr std::uint32_t second_loaded_routine = 0x0025DC50;

// Game addresses of the compiled division checks on the table's count.
constexpr std::uint32_t first_zero_check = 0x002398C8;
constexpr std::uint32_t first_overflow_check = 0x002398E0;
constexpr std::uint32_t second_zero_check = 0x00239910;
constexpr std::uint32_t second_overflow_check = 0x00239928;

constexpr std::uint32_t part_table_chunk = 4;
constexpr std::uint32_t part_table_first_entry = 8;
constexpr std::uint32_t zone_byte = 0x66;

std::uint32_t request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item, std::uint32_t size,
                      std::uint32_t routine, std::uint32_t tag, std::uint32_t wait) {
    return abi::call(rdram, ctx, res_get, {item, item, size, 0, 0, routine, tag, wait});
}

// Entry `pair * 2 + which` rem N of the table, with the compiled checks on N.
std::int32_t entry_index(std::int32_t count, std::int32_t pair, std::int32_t which, std::uint32_t zero_check,
                         std::uint32_t overflow_check) {
    const auto wanted =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(pair) * 2u + static_cast<std::uint32_t>(which));
    if (count == -1 && wanted == INT32_MIN) vexo::break_encountered(overflow_check);
    return abi::div_s32(wanted, count, zero_check).remainder;
}

// Whether offsets i and i + 1 of a table of `table_bytes` bytes lie inside it.
bool entry_in_table(std::int32_t index, std::uint32_t table_bytes) {
    return index >= 0 && 4 * static_cast<std::uint64_t>(index) + 12 <= table_bytes;
}

// Refreshes the object's cached entry ranges for pair n from the pair table. A table that
// cannot be had leaves them as they were; one whose offsets for the pair lie outside it
// leaves them too and reports false, so that the pair counts as absent.
bool refresh_entries(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t pair) {
    const std::uint32_t base = load_u32(rdram, obj + object::pair_table_item);
    const std::uint32_t table =
        request(rdram, ctx, base, load_u32(rdram, obj + object::pair_table_size), 0, table_tag, 1);
    if (table == 0) return true;
    const std::uint32_t data = load_u32(rdram, table + heap::block::mem);
    const std::uint32_t table_bytes = load_u32(rdram, table + heap::block::size);

    const std::int32_t first =
        entry_index(vexo::load_s32(rdram, data), pair, 0, first_zero_check, first_overflow_check);
    const std::int32_t second =
        entry_in_table(first, table_bytes)
            ? entry_index(vexo::load_s32(rdram, data), pair, 1, second_zero_check, second_overflow_check)
            : -1;
    const bool inside = entry_in_table(first, table_bytes) && entry_in_table(second, table_bytes);
    if (inside) {
        store_u32(rdram, obj + object::pair_first_item,
                  abi::call(rdram, ctx, chunk_ptr_size_rebased,
                            {data, base, static_cast<std::uint32_t>(first), obj + object::pair_first_size}));
        store_u32(rdram, obj + object::pair_second_item,
                  abi::call(rdram, ctx, chunk_ptr_size_rebased,
                            {data, base, static_cast<std::uint32_t>(second), obj + object::pair_second_size}));
        store_u32(rdram, obj + object::cached_pair, static_cast<std::uint32_t>(pair));
    }
    abi::call(rdram, ctx, mem_free_block, {table});
    return inside;
}

// Loads both entries of pair n into the two words; false leaves no handle in the first.
bool load_pair(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t pair, std::uint32_t first_out,
               std::uint32_t second_out) {
    if (vexo::load_s32(rdram, obj + object::cached_pair) != pair && !refresh_entries(rdram, ctx, obj, pair))
        return false;
    const std::uint32_t first_item = load_u32(rdram, obj + object::pair_first_item);
    const std::uint32_t second_item = load_u32(rdram, obj + object::pair_second_item);
    if (first_item == 0 || second_item == 0) return false;

    const std::uint32_t first = request(rdram, ctx, first_item, load_u32(rdram, obj + object::pair_first_size),
                                        first_loaded_routine, first_tag, 0);
    store_u32(rdram, first_out, first);
    if (first == 0) return false;
    const std::uint32_t second = request(rdram, ctx, second_item, load_u32(rdram, obj + object::pair_second_size),
                                         second_loaded_routine, second_tag, 0);
    store_u32(rdram, second_out, second);
    if (second == 0) {
        abi::call(rdram, ctx, mem_free_block, {first});
        store_u32(rdram, first_out, 0);
        return false;
    }
    return true;
}

std::uint32_t pair_number(const std::uint8_t* rdram, std::uint32_t obj) {
    return static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12));
}

}  // namespace

// a0 object, a1 pair number n, a2/a3 words for the two handles: v0 = 1 when both entries
// were obtained.
GAME_FUNCTION(res_load_1339) {
    const bool loaded = load_pair(rdram, ctx, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
                                  vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, loaded ? 1 : 0);
}

// a0 object: v0 = the zone byte of the first part of the pair's first item, or -1 when the
// pair is not at hand or its part table does not hold the byte.
GAME_FUNCTION(obj_pair_info_byte) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, 8);
    std::int32_t result = -1;
    if (abi::call(rdram, ctx, res_load_1339, {obj, pair_number(rdram, obj), frame.at(0), frame.at(4)}) != 0) {
        const auto parts = item_chunks::chunk(rdram, load_u32(rdram, frame.at(0)), part_table_chunk);
        if (parts && parts->bytes > part_table_first_entry + zone_byte)
            result = vexo::load_u8(rdram, parts->address + part_table_first_entry + zone_byte);
    }
    vexo::return_s32(ctx, result);
}

// a0 object, a1 wait word for the model item: v0 = what the pose builder returns, or 0 when
// the object has no model or its items are not at hand.
GAME_FUNCTION(obj_pose_load_run) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t wait = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, 8);
    std::uint32_t result = 0;
    if ((load_u32(rdram, obj + object::flags) & object::flag_anim_table) != 0) {
        const std::uint32_t model = request(rdram, ctx, load_u32(rdram, obj + object::model_item),
                                            load_u32(rdram, obj + object::model_item_size), 0, model_tag, wait);
        if (model != 0 &&
            abi::call(rdram, ctx, res_load_1339, {obj, pair_number(rdram, obj), frame.at(0), frame.at(4)}) != 0) {
            const std::uint32_t root = abi::call(rdram, ctx, chunk_ptr, {load_u32(rdram, model + heap::block::mem), 0});
            result = abi::call(rdram, ctx, obj_pose_build, {obj, load_u32(rdram, load_u32(rdram, frame.at(0))), root});
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// Post-load routine: a0 object, a1 the request's slot pair, whose first word holds the
// arrived item. The slot receives the item combined with the object's first pair item, or
// 0 when the pair is not at hand.
GAME_FUNCTION(obj_pair_build_loaded) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    if (abi::call(rdram, ctx, res_fetch, {slot, 1}) == 0) return;
    const std::uint32_t arrived = load_u32(rdram, slot);
    const std::uint32_t pair = pair_number(rdram, obj);
    abi::StackFrame frame(ctx, 8);
    std::uint32_t built = 0;
    if (abi::call(rdram, ctx, res_load_1339, {obj, pair, frame.at(0), frame.at(4)}) != 0)
        built = abi::call(rdram, ctx, block_make_variant_b,
                          {load_u32(rdram, frame.at(0)), load_u32(rdram, arrived + heap::block::mem), pair, 0});
    abi::call(rdram, ctx, mem_pair_release, {slot, built});
    abi::call(rdram, ctx, mem_free_block, {arrived});
}

}  // namespace game
