// Element addressing in the navigation graph's arrays and its node-pair table.

#include <cstdint>

#include "game/functions.hpp"
#include "nav_graph_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;

std::uint32_t element(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t index) {
    return array + ng::elements + vexo::load_u32(rdram, array + ng::element_size) * index;
}

}  // namespace

// a0 address of the array's header word, a1 index: v0 the element.
GAME_FUNCTION(objb_array_elem) {
    const std::uint32_t array = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, static_cast<std::int32_t>(element(rdram, array, vexo::arg_u32(ctx, 1))));
}

// The same for the array named by the holder's word +8.
GAME_FUNCTION(objb_array_elem_at8) {
    const std::uint32_t array = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + ng::links);
    vexo::return_s32(ctx, static_cast<std::int32_t>(element(rdram, array, vexo::arg_u32(ctx, 1))));
}

// a0 holder, a1 row node, a2 column node: v0 the first byte of that pair's element.
GAME_FUNCTION(objb_table_byte) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t table = vexo::load_u32(rdram, holder + ng::sight_table);
    const std::uint32_t pair = vexo::arg_u32(ctx, 1) * vexo::load_u32(rdram, holder + ng::node_count) + vexo::arg_u32(ctx, 2);
    vexo::return_s32(ctx, vexo::load_u8(rdram, element(rdram, table, pair)));
}

}  // namespace game
