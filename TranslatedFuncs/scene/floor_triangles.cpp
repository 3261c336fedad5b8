// Floor triangles of the level's collision block by index and back: 32-byte records after
// the chunk's header (count at +4).

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t triangle_size = 32;
constexpr unsigned triangle_shift = 5;
constexpr std::uint32_t triangle_count = 4;  // s32 in the chunk's header

std::uint32_t triangles(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world) {
    return abi::call(rdram, ctx, chunk_ptr,
                     {vexo::load_u32(rdram, world + level::world::collision_block), level::collision_block::triangles});
}

}  // namespace

// a0 world record, a1 triangle or 0: v0 its index, -1 for no triangle.
GAME_FUNCTION(scene_floor_tri_index) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t tri = vexo::arg_u32(ctx, 1);
    if (tri == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t first = triangles(rdram, ctx, world) + level::collision_block::chunk_header;
    vexo::return_s32(ctx, static_cast<std::int32_t>((tri - first) >> triangle_shift));
}

// a0 world record, a1 index: v0 the triangle; 0 for an index outside the table, and for a
// triangle that is not inside the triangles' chunk (the count and the chunk come from
// level data).
GAME_FUNCTION(scene_rec32_get) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const level::Extent chunk =
        level::world_block_chunk(rdram, world, level::world::collision_block, level::collision_block::triangles);
    const std::uint64_t triangle =
        level::collision_block::chunk_header + std::uint64_t{triangle_size} * static_cast<std::uint32_t>(index);
    if (index < 0 || !chunk.holds(0, level::collision_block::chunk_header) ||
        index >= vexo::load_s32(rdram, chunk.at + triangle_count) || !chunk.holds(triangle, triangle_size)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(chunk.at + static_cast<std::uint32_t>(triangle)));
}

}  // namespace game
