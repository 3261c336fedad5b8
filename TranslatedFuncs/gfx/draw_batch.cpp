// The draw batch: instances of one model with one frame selector, queued until the
// model or selector changes or the batch is full, then sorted by material (the flush).

#include <initializer_list>

#include "../support/abi.hpp"
#include "draw_batch_records.hpp"
#include "game/functions.hpp"
#include "model_draw_parts.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::load_u32;
using vexo::store_u32;

GAME_FUNCTION(gfx_state_clear) {
    for (const std::uint32_t word :
         {draw_batch::model, draw_batch::count, draw_batch::node_count, draw_batch::item_count, draw_batch::opaque_root,
          draw_batch::blended_root, draw_batch::opaque_list, draw_batch::blended_list}) {
        store_u32(rdram, word, 0);
    }
}

// a0 model-source handle, a1 model handle, a2 matrix word, a3 segment-1 flag; stack:
// lights record, segment-2 base (0: chunk 0 of the source block), selector word.
GAME_FUNCTION(gfx_batch_add) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    const std::uint32_t model = vexo::arg_u32(ctx, 1);
    const std::uint32_t matrix = vexo::arg_u32(ctx, 2);
    const std::uint32_t segment1_flag = vexo::arg_u32(ctx, 3);
    const std::uint32_t lights = vexo::stack_arg_u32(rdram, ctx, 0);
    std::uint32_t segment2_base = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t selector = vexo::stack_arg_u32(rdram, ctx, 2);

    if (segment2_base == 0) segment2_base = model_parts::default_segment2_base(rdram, ctx, source);

    if (load_u32(rdram, draw_batch::model) != model || load_u32(rdram, draw_batch::selector) != selector ||
        vexo::load_s32(rdram, draw_batch::count) == draw_batch::capacity) {
        abi::call(rdram, ctx, game::gfx_batch_flush, {});
    }
    store_u32(rdram, draw_batch::model, model);
    store_u32(rdram, draw_batch::selector, selector);

    const std::uint32_t index = load_u32(rdram, draw_batch::count);
    store_u32(rdram, draw_batch::count, index + 1);
    const std::uint32_t entry = draw_batch::entries + draw_batch::entry::size * index;
    store_u32(rdram, entry + draw_batch::entry::matrix, matrix);
    store_u32(rdram, entry + draw_batch::entry::lights, lights);
    store_u32(rdram, entry + draw_batch::entry::segment2_base, segment2_base);
    store_u32(rdram, entry + draw_batch::entry::segment1_flag, segment1_flag);
}

// a0 address: the end marker pair {0xFFFFFFFF, 0}; v0 = -1.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_write_end_pair) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    store_u32(rdram, at, 0xFFFFFFFF);
    store_u32(rdram, at + 4, 0);
    vexo::return_s32(ctx, -1);
}

}  // namespace game
