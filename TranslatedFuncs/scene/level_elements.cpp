// The indexed and the keyed element tables of the level data: counted tables whose word
// +0 is the element size. The keyed table is parallel to a sorted key table in which a
// key may repeat; every element of a key is run in table order.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

std::uint32_t element(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t index) {
    return table + level::counted::first + vexo::load_u32(rdram, table + level::counted::element_size) * index;
}

std::uint32_t element_of(const std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header_word) {
    return element(rdram, vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + header_word), vexo::arg_u32(ctx, 1));
}

}  // namespace

// a0 world record, a1 index: v0 the element of the indexed table (not range-checked).
GAME_FUNCTION(scene_indexed_elem) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(element_of(rdram, ctx, level::world::indexed_elements)));
}

// a0 world record, a1 index: v0 the element of the keyed table (not range-checked).
GAME_FUNCTION(scene_keyed_elem) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(element_of(rdram, ctx, level::world::keyed_elements)));
}

// a0 world record, a1 record, a2 key, a3 and four stack words passed on: runs each element
// of the key with (a1, element, a3, the four words, 0).
GAME_FUNCTION(obj_find_keyed_entry) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 1);
    const std::uint32_t key = vexo::arg_u32(ctx, 2);
    const std::uint32_t passed = vexo::arg_u32(ctx, 3);
    const std::uint32_t w5 = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t w6 = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t w7 = vexo::stack_arg_u32(rdram, ctx, 2);
    const std::uint32_t w8 = vexo::stack_arg_u32(rdram, ctx, 3);
    const std::uint32_t keys = vexo::load_u32(rdram, world + level::world::element_keys);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t first_out = frame.at(0);
    const std::uint32_t last_out = frame.at(4);
    const std::uint32_t found =
        abi::call(rdram, ctx, util_bsearch_int,
                  {keys + level::counted::first, vexo::load_u32(rdram, keys + level::counted::count), key, first_out,
                   last_out});
    if (found == 0) return;
    const std::uint32_t table = vexo::load_u32(rdram, world + level::world::keyed_elements);
    const auto last = static_cast<std::int32_t>(vexo::load_u32(rdram, last_out));
    for (auto p = static_cast<std::int32_t>(vexo::load_u32(rdram, first_out)); p <= last; ++p) {
        abi::call(rdram, ctx, req_start,
                  {record, element(rdram, table, static_cast<std::uint32_t>(p)), passed, w5, w6, w7, w8, 0});
    }
}

}  // namespace game
