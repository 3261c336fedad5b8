// The region record of a floor triangle (or of any record whose first halfword is a
// region index) in the level's collision block.

#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 world record, a1 triangle or 0: v0 = the region record its area names; 0 for no
// triangle, and for an area whose record is not inside the records' chunk (the area and
// the chunk come from level data).
GAME_FUNCTION(scene_rec136_get) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t tri = vexo::arg_u32(ctx, 1);
    if (tri == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const level::Extent records = level::world_block_chunk(rdram, world, level::world::collision_block,
                                                           level::collision_block::region_records);
    const std::uint32_t area = vexo::load_u16(rdram, tri);
    const std::uint64_t record = level::collision_block::chunk_header + std::uint64_t{level::region::size} * area;
    if (!records.holds(0, level::collision_block::chunk_header) ||
        static_cast<std::int32_t>(area) >= vexo::load_s32(rdram, records.at + level::counted::count) ||
        !records.holds(record, level::region::size)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(records.at + static_cast<std::uint32_t>(record)));
}

}  // namespace game
