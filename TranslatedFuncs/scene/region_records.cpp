// The region record of a floor triangle (or of any record whose first halfword is a
// region index) in the level's collision block.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 world record, a1 triangle or 0: v0 = the region record its area names, 0 for no
// triangle and for an area past the table's records (the area comes from level data).
GAME_FUNCTION(scene_rec136_get) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t tri = vexo::arg_u32(ctx, 1);
    if (tri == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t records = abi::call(rdram, ctx, game::chunk_ptr,
                                            {vexo::load_u32(rdram, world + level::world::collision_block),
                                             level::collision_block::region_records});
    const std::uint32_t area = vexo::load_u16(rdram, tri);
    if (static_cast<std::int32_t>(area) >= vexo::load_s32(rdram, records + level::counted::count)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t r = records + level::collision_block::chunk_header + level::region::size * area;
    vexo::return_s32(ctx, static_cast<std::int32_t>(r));
}

}  // namespace game
