// Per-level bitmaps of the level data's flag blocks (objects gone, markers passed, links
// fired) and the byte counters of the link groups.

#include "../support/abi.hpp"
#include "../world/link_records.hpp"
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
constexpr std::uint32_t link_set = 2;
constexpr std::uint32_t counter_block_entry = 1;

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

std::int32_t link_bit(const std::uint8_t* rdram, std::uint32_t r) { return vexo::load_u8(rdram, r + link_record::persistent_bit); }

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

}  // namespace game
