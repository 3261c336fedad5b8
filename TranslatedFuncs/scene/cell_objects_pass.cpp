// A pass over the cell objects of the visible cells alone, reached through a game address
// held in data.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_pass.hpp"
#include "cell_block_records.hpp"
#include "world_pass_records.hpp"

namespace game {

// a0 world record, a1 camera record. The first kind mask alone decides; the model list is
// appended to, not cleared.
GAME_FUNCTION(scene_draw_cell_objects) {
    namespace wp = world_pass;
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    const std::uint32_t first_mask = wp::kind_masks(rdram).first;
    const wp::KindMasks masks{first_mask, first_mask};
    const wp::FrustumBox view = wp::frustum_box(rdram, camera);
    wp::write_pass_start(rdram);
    abi::call(rdram, ctx, gfx_state_clear, {});
    for (std::uint32_t i = 0, cells = wp::loaded_cell_count(rdram, world); i < cells; ++i) {
        const std::uint32_t cell = wp::loaded_cell_at(world, i);
        if (!wp::cell_overlaps(rdram, vexo::load_u32(rdram, cell + cells::loaded::cell_entry), view)) continue;
        wp::draw_cell_objects(rdram, ctx, world, camera, cell, masks, view);
    }
    abi::call(rdram, ctx, gfx_draw_model_pair, {});
}

}  // namespace game
