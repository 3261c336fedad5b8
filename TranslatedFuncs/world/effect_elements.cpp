// Effect elements of an owner record: taken from its free list into its list in use, and
// given back.

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

using abi::call;

// Owner record: two intrusive lists.
constexpr std::uint32_t in_use_list = 0x00;
constexpr std::uint32_t free_list = 0x14;

// Element fields set here.
constexpr std::uint32_t source = 0x08;
constexpr std::uint32_t state = 0x16;  // u16: 1 in use, 0 released
constexpr std::uint32_t value = 0x18;  // f32
constexpr std::uint32_t fresh = 0x1C;  // u8

constexpr std::uint32_t initial_value = 0x800F9E54;  // cartridge f32

std::uint32_t start(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, std::uint32_t src) {
    const std::uint32_t e = vexo::load_u32(rdram, owner + free_list + intrusive_list::head);
    if (e == 0) return 0;
    call(rdram, ctx, list_remove, {owner + free_list, e});
    call(rdram, ctx, list_push_front, {owner + in_use_list, e});
    vexo::store_u32(rdram, e + source, src);
    vexo::store_u16(rdram, e + state, 1);
    vexo::store_u8(rdram, e + fresh, 0);
    vexo::store_u32(rdram, e + value, vexo::load_u32(rdram, initial_value));
    return e;
}

}  // namespace

// a0 owner, a1 source entry: v0 the element, 0 when none is free.
GAME_FUNCTION(fx_element_start) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(start(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))));
}

// a0 owner, a1 index into the world's element table.
GAME_FUNCTION(fx_element_start_indexed) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = call(rdram, ctx, scene_block_a0_elem, {world::record, vexo::arg_u32(ctx, 1)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(start(rdram, ctx, owner, entry)));
}

// a0 owner, a1 an element of its list in use: back to the head of the free list.
GAME_FUNCTION(fx_element_release) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    vexo::store_u16(rdram, e + state, 0);
    call(rdram, ctx, list_remove, {owner + in_use_list, e});
    call(rdram, ctx, list_push_front, {owner + free_list, e});
}

}  // namespace game
