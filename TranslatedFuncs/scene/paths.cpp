// Readers of the level's path block: one chunked entry per path, holding its step list and
// its node table. Nothing is range-checked: level data is trusted.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

std::uint32_t path_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world_record, std::uint32_t path,
                         std::uint32_t part) {
    const std::uint32_t entry =
        abi::call(rdram, ctx, chunk_ptr, {vexo::load_u32(rdram, world_record + level::world::path_block), path});
    return abi::call(rdram, ctx, chunk_ptr, {entry, part});
}

}  // namespace

// a0 world record, a1 path index: v0 = the path's step list (its halfword +2 counts the nodes).
GAME_FUNCTION(scene_block80_entry_chunk0) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              path_entry(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), level::path::steps)));
}

// a0 world record, a1 path index, a2 node index: v0 = the node's address.
GAME_FUNCTION(scene_block80_entry_elem) {
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    const std::uint32_t table =
        path_entry(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), level::path::nodes);
    const std::uint32_t size = vexo::load_u32(rdram, table + level::path::node_size);
    vexo::return_s32(ctx, static_cast<std::int32_t>(table + level::path::first_node + size * node));
}

}  // namespace game
