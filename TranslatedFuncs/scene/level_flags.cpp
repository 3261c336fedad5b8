// Per-level bitmaps of the level data's flag blocks (objects gone, markers passed, links
// fired) and the byte counters of the link groups.

#include "../support/abi.hpp"
#include "../world/link_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_u32;

constexpr std::uint32_t secondary_block = 0x88;
constexpr std::uint32_t object_set = 0;
constexpr std::uint32_t pickup_set = 1;
constexpr std::uint32_t link_set = 2;
constexpr std::uint32_t counter_block_entry = 1;
constexpr std::uint32_t counter_keys = 0xB0;  // count at +4, 32-bit keys from +8
constexpr std::uint32_t pickup_bit = 0x1A6;   // u16 of an object or cell object

// Types whose set-0 bit of the current level is never written.
constexpr std::int32_t kept_kind_a = 9;
constexpr std::int32_t kept_kind_b = 10;
constexpr std::uint32_t kept_type_flag = 0x200;

std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t index) {
    return call(rdram, ctx, chunk_ptr, {block, index});
}

// Bitmap of set `set` of level `level` in the primary or secondary block.
std::uint32_t bitmap(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, bool primary, std::uint32_t set,
                     std::uint32_t level) {
    const std::uint32_t block = load_u32(rdram, world + (primary ? world::persistent_block : secondary_block));
    const std::uint32_t levels = chunk(rdram, ctx, block, 0);
    return chunk(rdram, ctx, chunk(rdram, ctx, chunk(rdram, ctx, levels, level), set), 1);
}

// Bit b: bit b & 7 of byte b / 8.
void write_bit(std::uint8_t* rdram, std::uint32_t map, std::int32_t bit, bool set) {
    const std::uint32_t at = map + static_cast<std::uint32_t>(bit / 8);
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    const std::uint8_t byte = vexo::load_u8(rdram, at);
    vexo::store_u8(rdram, at, set ? byte | mask : byte & static_cast<std::uint8_t>(~mask));
}

bool test_bit(const std::uint8_t* rdram, std::uint32_t map, std::int32_t bit) {
    return (vexo::load_u8(rdram, map + static_cast<std::uint32_t>(bit / 8)) >> (bit & 7) & 1) != 0;
}

std::uint32_t current_level(const std::uint8_t* rdram, std::uint32_t world) {
    return load_u32(rdram, world + world::current_area);
}

std::int32_t link_bit(const std::uint8_t* rdram, std::uint32_t r) {
    return vexo::load_u8(rdram, r + link_record::persistent_bit);
}

bool arg_set(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n) != 0; }

void write_level_bit(std::uint8_t* rdram, MipsContext* ctx, bool primary, std::uint32_t set) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t level = vexo::arg_u32(ctx, 1);
    const auto bit = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const bool value = arg_set(ctx, 3);
    write_bit(rdram, bitmap(rdram, ctx, world, primary, set, level), bit, value);
}

void return_level_bit(std::uint8_t* rdram, MipsContext* ctx, bool primary, std::uint32_t set) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t level = vexo::arg_u32(ctx, 1);
    const auto bit = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::return_s32(ctx, test_bit(rdram, bitmap(rdram, ctx, world, primary, set, level), bit) ? 1 : 0);
}

// Objects of kinds 9 and 10 with type flag 0x200 keep their bit in the current level.
bool keeps_object_bit(const std::uint8_t* rdram, std::uint32_t world, std::uint32_t index) {
    const std::uint32_t obj = load_u32(rdram, world + world::object_array) + object::size * index;
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    const std::int32_t kind = vexo::load_s32(rdram, type + type_record::kind);
    return (kind == kept_kind_a || kind == kept_kind_b) &&
           (load_u32(rdram, type + type_record::flags) & kept_type_flag) != 0;
}

std::uint32_t counter_address(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t slot) {
    const std::uint32_t block = load_u32(rdram, world + world::persistent_block);
    return chunk(rdram, ctx, chunk(rdram, ctx, block, counter_block_entry), 1) + slot;
}

}  // namespace

// a0 world, a1 block (non-zero: primary), a2 set, a3 level: v0 the bitmap.
GAME_FUNCTION(scene_flag_bitmap) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const bool primary = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t set = vexo::arg_u32(ctx, 2);
    const std::uint32_t level = vexo::arg_u32(ctx, 3);
    vexo::return_s32(ctx, static_cast<std::int32_t>(bitmap(rdram, ctx, world, primary, set, level)));
}

// a0 world, a1 block, a2 set, a3 level, sp+0x10 bit, sp+0x14 non-zero to set.
GAME_FUNCTION(scene_flag_write) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const bool primary = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t set = vexo::arg_u32(ctx, 2);
    const std::uint32_t level = vexo::arg_u32(ctx, 3);
    const auto bit = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const bool value = vexo::stack_arg_u32(rdram, ctx, 1) != 0;
    write_bit(rdram, bitmap(rdram, ctx, world, primary, set, level), bit, value);
}

// a0 world, a1 block, a2 set, a3 level, sp+0x10 bit: v0 1 when set.
GAME_FUNCTION(scene_flag_test) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const bool primary = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t set = vexo::arg_u32(ctx, 2);
    const std::uint32_t level = vexo::arg_u32(ctx, 3);
    const auto bit = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    vexo::return_s32(ctx, test_bit(rdram, bitmap(rdram, ctx, world, primary, set, level), bit) ? 1 : 0);
}

// a0 world, a1 link record, a2 non-zero to set: the record's bit of the current level.
GAME_FUNCTION(scene_flag2_set_link) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    const bool value = vexo::arg_u32(ctx, 2) != 0;
    write_bit(rdram, bitmap(rdram, ctx, world, true, link_set, current_level(rdram, world)), link_bit(rdram, r), value);
}

GAME_FUNCTION(scene_flag2_test_link) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    const std::uint32_t map = bitmap(rdram, ctx, world, true, link_set, current_level(rdram, world));
    vexo::return_s32(ctx, test_bit(rdram, map, link_bit(rdram, r)) ? 1 : 0);
}

// a0 world, a1 slot: v0 the address of the slot's counter.
GAME_FUNCTION(scene_counter_addr) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(counter_address(rdram, ctx, world, vexo::arg_u32(ctx, 1))));
}

// a0 world, a1 slot: the counter goes down by 1, from 0 to 255.
GAME_FUNCTION(scene_counter_dec) {
    const std::uint32_t at = counter_address(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::store_u8(rdram, at, static_cast<std::uint8_t>(vexo::load_u8(rdram, at) - 1));
}

GAME_FUNCTION(scene_counter_is_zero) {
    const std::uint32_t at = counter_address(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, vexo::load_u8(rdram, at) == 0 ? 1 : 0);
}

// a0 world, a1 level, a2 bit, a3 non-zero to set: the secondary bitmap of that level.
GAME_FUNCTION(scene_flagb_set) { write_level_bit(rdram, ctx, false, 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(scene_empty_a) {}

// a0 world, a1 bit, a2 non-zero to set: the secondary bitmap of the current level.
GAME_FUNCTION(scene_flagb_set_cur) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const auto bit = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const bool value = arg_set(ctx, 2);
    write_bit(rdram, bitmap(rdram, ctx, world, false, 0, current_level(rdram, world)), bit, value);
}

GAME_FUNCTION(scene_flagb_test_cur) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const auto bit = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx,
                     test_bit(rdram, bitmap(rdram, ctx, world, false, 0, current_level(rdram, world)), bit) ? 1 : 0);
}

// a0 world, a1 level, a2 object index, a3 non-zero to set. Nothing is written while the
// world is in state 2.
GAME_FUNCTION(scene_flag0_set) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t level = vexo::arg_u32(ctx, 1);
    const std::uint32_t index = vexo::arg_u32(ctx, 2);
    if (vexo::load_s32(rdram, world + world::play_state) == world::state_blocking) return;
    if (level == current_level(rdram, world) && keeps_object_bit(rdram, world, index)) return;
    write_level_bit(rdram, ctx, true, object_set);
}

GAME_FUNCTION(scene_flag1_set) { write_level_bit(rdram, ctx, true, pickup_set); }

// a0 world, a1 object or cell object, a2 non-zero to set: its pick-up bit of the current level.
GAME_FUNCTION(scene_flag1_set_obj) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::int32_t bit = vexo::load_u16(rdram, vexo::arg_u32(ctx, 1) + pickup_bit);
    const bool value = arg_set(ctx, 2);
    write_bit(rdram, bitmap(rdram, ctx, world, true, pickup_set, current_level(rdram, world)), bit, value);
}

GAME_FUNCTION(scene_flag1_test_obj) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::int32_t bit = vexo::load_u16(rdram, vexo::arg_u32(ctx, 1) + pickup_bit);
    const std::uint32_t map = bitmap(rdram, ctx, world, true, pickup_set, current_level(rdram, world));
    vexo::return_s32(ctx, test_bit(rdram, map, bit) ? 1 : 0);
}

GAME_FUNCTION(scene_flag2_set) { write_level_bit(rdram, ctx, true, link_set); }

GAME_FUNCTION(scene_flagb_test) { return_level_bit(rdram, ctx, false, 0); }
GAME_FUNCTION(scene_flag0_test) { return_level_bit(rdram, ctx, true, object_set); }
GAME_FUNCTION(scene_flag1_test) { return_level_bit(rdram, ctx, true, pickup_set); }
GAME_FUNCTION(scene_flag2_test) { return_level_bit(rdram, ctx, true, link_set); }

// a0 world, a1 key: v0 the counter of the first slot with that key, -1 when none has it.
GAME_FUNCTION(scene_counter_by_key) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    const std::uint32_t table = load_u32(rdram, world + counter_keys);
    const auto count = vexo::load_s32(rdram, table + 4);
    std::int32_t result = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (load_u32(rdram, table + 8 + 4 * static_cast<std::uint32_t>(i)) != key) continue;
        result = vexo::load_u8(rdram, counter_address(rdram, ctx, world, static_cast<std::uint32_t>(i)));
        break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
