// The light record at a point: blended from the light volumes of the loaded cell under it,
// or the level's default light when no loaded cell has light volumes.

#include <cstdint>

#include "../support/abi.hpp"
#include "cell_block_records.hpp"
#include "loaded_cells.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t default_light = 0x80103310;

bool has_light_volumes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::int32_t i) {
    const std::uint32_t volumes =
        cells::block_chunk(rdram, ctx, cells::loaded_block(rdram, world, i), cells::block::volumes);
    return cells::table_count(rdram, volumes) != 0;
}

bool any_light_volumes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world) {
    for (std::int32_t i = 0; i < cells::loaded_count(rdram, world); ++i) {
        if (has_light_volumes(rdram, ctx, world, i)) return true;
    }
    return false;
}

}  // namespace

// a0 world, a1 point, a2 light record to fill.
GAME_FUNCTION(scene_helper_c) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    if (any_light_volumes(rdram, ctx, world)) {
        abi::StackFrame frame(ctx, 4 * cells::volumes_at_point + 4);
        const std::uint32_t list = frame.at(0);
        const std::uint32_t count = frame.at(4 * cells::volumes_at_point);
        abi::call(rdram, ctx, scene_region_at_point, {world, point, list, count});
        abi::call(rdram, ctx, scene_light_blend, {list, vexo::load_u32(rdram, count), point, out});
        return;
    }
    for (std::uint32_t at = 0; at < cells::light::size; at += 4)
        vexo::store_u32(rdram, out + at, vexo::load_u32(rdram, default_light + at));
}

// a0 world: v0 1 when a loaded cell has light volumes.
GAME_FUNCTION(cells_have_light_volumes) {
    vexo::return_s32(ctx, any_light_volumes(rdram, ctx, vexo::arg_u32(ctx, 0)) ? 1 : 0);
}

}  // namespace game
