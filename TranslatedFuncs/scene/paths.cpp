// Readers of the level's path block: one chunked entry per path, holding its step list and
// its node table. A path, step list or node table that does not lie inside the block that
// holds it is absent (0); the nearest-node search walks only the nodes that lie inside the
// node table's chunk, whatever its count word claims.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t nearest_start = 0x800FAFA4;  // f32, the index before any node
constexpr std::uint32_t node_stride = 56;
constexpr std::uint32_t node_count = 4;

level::Extent path_chunk(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t path) {
    return level::world_block_chunk(rdram, world_record, level::world::path_block, path);
}

level::Extent path_entry(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t path, std::uint32_t part) {
    return level::chunk(rdram, path_chunk(rdram, world_record, path), part);
}

// The node table of a path when its header lies inside its chunk.
level::Extent node_table(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t path) {
    const level::Extent table = path_entry(rdram, world_record, path, level::path::nodes);
    return table.holds(0, level::path::first_node) ? table : level::Extent{};
}

// The node table's count, cut to the whole nodes between its header and the chunk's end.
std::int32_t nodes_held(const std::uint8_t* rdram, level::Extent table) {
    if (!table.present()) return 0;
    const std::int64_t fit = (std::int64_t{table.size} - level::path::first_node) / node_stride;
    return static_cast<std::int32_t>(std::min<std::int64_t>(vexo::load_s32(rdram, table.at + node_count), fit));
}

}  // namespace

// a0 world record, a1 path index: v0 = the path's step list (its halfword +2 counts the nodes).
GAME_FUNCTION(scene_block80_entry_chunk0) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(path_entry(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), level::path::steps).at));
}

// a0 world record, a1 path index, a2 node index: v0 = the node's address (the node index
// is the caller's), 0 when the path has no node table.
GAME_FUNCTION(scene_block80_entry_elem) {
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    const level::Extent table = node_table(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    if (!table.present()) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t size = vexo::load_u32(rdram, table.at + level::path::node_size);
    vexo::return_s32(ctx, static_cast<std::int32_t>(table.at + level::path::first_node + size * node));
}

// a0 world record, a1 path index, a2 point: v0 the index of the path's node nearest to
// the point, the earlier one on ties.
GAME_FUNCTION(scene_block80_nearest) {
    const level::Extent table = node_table(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    const std::uint32_t point = vexo::arg_u32(ctx, 2);
    const float px = vexo::load_f32(rdram, point);
    const float py = vexo::load_f32(rdram, point + 4);
    const float pz = vexo::load_f32(rdram, point + 8);
    float best_distance = 0.0f;
    float best_index = vexo::load_f32(rdram, nearest_start);
    const std::int32_t count = nodes_held(rdram, table);
    for (std::int32_t j = 0; j < count; ++j) {
        const std::uint32_t node = table.at + level::path::first_node + node_stride * static_cast<std::uint32_t>(j);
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
