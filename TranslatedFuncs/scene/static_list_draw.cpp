// The prebuilt form of the world pass: every camera calls the level's prebuilt static list
// and the models that could not be baked, which the first camera of a frame draws into two
// sub-lists (unsorted, sorted) that the frame's list steps over.

#include "../gfx/chunk_calls.hpp"
#include "../gfx/dl_count.hpp"
#include "../gfx/dl_words.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "cell_block_records.hpp"
#include "world_pass_records.hpp"

namespace game {

namespace {

namespace wp = world_pass;
using abi::call;
using vexo::load_u32;

constexpr std::uint32_t branch_dl = 0xDE010000;  // G_DL without return
constexpr std::uint32_t sync_load_frames = 8;

void call_counted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    gbi::append(rdram, gbi::call_dl, list);
    gfx_counting::count_drawn_list(rdram, ctx, list);
}

// Sub-list `sorted` (0 or 1) of the deferred models, branched over by the frame's list.
void build_sublist(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t camera,
                   std::uint32_t deferred, bool sorted) {
    const std::uint32_t start_word = world + (sorted ? wp::world::sorted_sublist : wp::world::solid_sublist);
    const std::uint32_t branch = load_u32(rdram, variables::display_list_pointer);
    vexo::store_u32(rdram, start_word, branch);
    gbi::append(rdram, branch_dl, 0);
    call(rdram, ctx, gfx_state_clear, {});
    for (std::uint32_t at = deferred;; at += 4) {
        const std::uint32_t model = load_u32(rdram, at);
        if (model == 0) break;
        const bool is_sorted = (vexo::load_u16(rdram, model + cells::model::flags) & cells::model::flag_sorted) != 0;
        if (is_sorted == sorted) call(rdram, ctx, obj_model_draw_type, {model, camera});
    }
    call(rdram, ctx, gfx_draw_model_pair, {});
    gbi::append(rdram, gbi::end_dl, 0);
    vexo::store_u32(rdram, start_word, branch + 8);
    vexo::store_u32(rdram, branch + 4, load_u32(rdram, variables::display_list_pointer));
}

}  // namespace

// a0 world record, a1 camera record. Builds the prebuilt static list when there is none;
// without one (the build could not get its block) nothing is drawn this frame.
GAME_FUNCTION(scene_draw_static_dl) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    if (load_u32(rdram, world + wp::world::static_list_handle) == 0) {
        call(rdram, ctx, mem_purge_all, {});
        call(rdram, ctx, res_set_sync_frames, {sync_load_frames});
        call(rdram, ctx, scene_static_dl_build, {world});
        if (load_u32(rdram, world + wp::world::static_list_handle) == 0) return;
    }
    const std::uint32_t prebuilt = load_u32(rdram, world + wp::world::static_list_data);
    call_counted(rdram, ctx, chunks::entry(rdram, ctx, prebuilt, wp::static_list::commands_chunk));
    if (load_u32(rdram, world + wp::world::solid_sublist) == 0) {
        const std::uint32_t deferred = chunks::entry(rdram, ctx, prebuilt, wp::static_list::deferred_chunk);
        build_sublist(rdram, ctx, world, camera, deferred, false);
        build_sublist(rdram, ctx, world, camera, deferred, true);
    }
    call_counted(rdram, ctx, load_u32(rdram, world + wp::world::solid_sublist));
}

}  // namespace game
