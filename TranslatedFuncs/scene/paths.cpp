// Readers of the level's path block: one chunked entry per path, holding its step list and
// its node table. The nearest-node search walks only the nodes that lie inside the node
// table's chunk, whatever its count word claims.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t nearest_start = 0x800FAFA4;  // f32, the index before any node
constexpr std::uint32_t node_stride = 56;
constexpr std::uint32_t node_count = 4;

std::uint32_t path_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world_record, std::uint32_t path) {
    return abi::call(rdram, ctx, chunk_ptr, {vexo::load_u32(rdram, world_record + level::world::path_block), path});
}

std::uint32_t path_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world_record, std::uint32_t path,
                         std::uint32_t part) {
    return abi::call(rdram, ctx, chunk_ptr, {path_chunk(rdram, ctx, world_record, path), part});
}

// The node table's count, cut to the whole nodes between its header and the chunk's end; a
// chunk shorter than the header, or ending before it starts, holds none.
std::int32_t nodes_held(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t path, std::uint32_t table) {
    const auto bytes = static_cast<std::int32_t>(abi::call(rdram, ctx, chunk_size, {path, level::path::nodes}));
    const std::int64_t fit = bytes < static_cast<std::int32_t>(level::path::first_node)
                                 ? 0
                                 : (std::int64_t{bytes} - level::path::first_node) / node_stride;
    return static_cast<std::int32_t>(std::min<std::int64_t>(vexo::load_s32(rdram, table + node_count), fit));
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

// a0 world record, a1 path index, a2 point: v0 the index of the path's node nearest to
// the point, the earlier one on ties.
GAME_FUNCTION(scene_block80_nearest) {
    const std::uint32_t path = path_chunk(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    const std::uint32_t table = abi::call(rdram, ctx, chunk_ptr, {path, level::path::nodes});
    const std::uint32_t point = vexo::arg_u32(ctx, 2);
    const float px = vexo::load_f32(rdram, point);
    const float py = vexo::load_f32(rdram, point + 4);
    const float pz = vexo::load_f32(rdram, point + 8);
    float best_distance = 0.0f;
    float best_index = vexo::load_f32(rdram, nearest_start);
    const std::int32_t count = nodes_held(rdram, ctx, path, table);
    for (std::int32_t j = 0; j < count; ++j) {
        const std::uint32_t node = table + level::path::first_node + node_stride * static_cast<std::uint32_t>(j);
        const float dx = px - vexo::load_f32(rdram, node);
        const float dy = py - vexo::load_f32(rdram, node + 4);
        const float dz = pz - vexo::load_f32(rdram, node + 8);
        const float d = dx * dx + dy * dy + dz * dz;
        if (best_index < 0.0f || d < best_distance) {
            best_index = static_cast<float>(j);
            best_distance = d;
        }
    }
    vexo::return_s32(ctx, abi::truncate_to_s32(best_index));
}

}  // namespace game
