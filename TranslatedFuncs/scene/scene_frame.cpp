// The scene's frame: the order in which one frame of the playing screen runs, and the
// clearing of the per-frame lists around it.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "frame_driver_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fd = frame_driver;
using abi::call;

// Only the counts are zeroed; the lists' contents stay in memory and count as empty.
constexpr std::uint32_t cleared_counts[] = {
    world::list_a_count, world::list_b_count, fd::world::emitter_count, world::active_count,
    world::kind1_count,  world::flag2_count,  world::kind5_count,       world::type1615_count,
    world::type1613_count, fd::world::model_count, fd::world::cell_count,
};

// Compares the state word with the value saved on the previous call. Any change sets
// state_changed, which makes collect_objects relight cell objects, and sets request_mode.
void note_state_change(std::uint8_t* rdram) {
    const std::uint32_t now = vexo::load_u32(rdram, fd::state_word);
    const std::uint32_t before = vexo::load_u32(rdram, fd::state_word_copy);
    vexo::store_u32(rdram, fd::state_word_copy, now);
    const bool changed = now != before;
    vexo::store_u32(rdram, fd::state_changed, changed ? 1 : 0);
    if (changed) vexo::store_u32(rdram, fd::request_mode, fd::request_mode_state_change);
}

// States 1 and 2 hold the world still while the screen fades around a load.
bool world_runs(const std::uint8_t* rdram, std::uint32_t w) {
    const std::int32_t state = vexo::load_s32(rdram, w + fd::world::transition_state);
    // Every other transition state lets the world update.
    return state != fd::fade_out_held && state != fd::fade_in_held;
}

bool paused(const std::uint8_t* rdram) { return vexo::load_u8(rdram, fd::pause) != 0; }

void advance_clock(std::uint8_t* rdram, std::uint32_t w) {
    // The clock advances by clock_rate × frame_time_factor each running frame.
    const float step = vexo::load_f32(rdram, fd::clock_rate) * vexo::load_f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, w + fd::world::clock, vexo::load_f32(rdram, w + fd::world::clock) + step);
}

}  // namespace

// a0 world record.
GAME_FUNCTION(scene_frame) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    // Must come before scene_cells_collect, which reads state_changed.
    note_state_change(rdram);
    call(rdram, ctx, scene_transition_step, {w});
    // The lists are emptied before classification and streaming refill them this frame.
    call(rdram, ctx, scene_lists_clear, {w});
    vexo::store_u32(rdram, w + fd::world::deferred_start_a, 0);
    vexo::store_u32(rdram, w + fd::world::deferred_start_b, 0);
    call(rdram, ctx, scene_advance_counter, {w + fd::world::matrix_pool});
    call(rdram, ctx, draw3d_vtx_reset, {fd::vertex_pool});
    call(rdram, ctx, players_frame_clear, {bigrec::holder});
    call(rdram, ctx, scene_objects_classify, {w});
    call(rdram, ctx, scene_cells_stream, {w});
    call(rdram, ctx, scene_cells_collect, {w});

    // The transition state is read once, after scene_transition_step has run.
    const bool runs = world_runs(rdram, w);
    if (runs && !paused(rdram)) {
        call(rdram, ctx, warp_slots_update, {});
        call(rdram, ctx, draw3d_trail_frame_update, {fd::vertex_pool});
        call(rdram, ctx, scene_objects_update, {w});
        call(rdram, ctx, objpool_update, {w + fd::world::placed_objects});
        advance_clock(rdram, w);
        call(rdram, ctx, scene_timers_update, {w});
    }
    // Effects update even while the world is held or paused.
    call(rdram, ctx, fx_list_update, {w + fd::world::effect_pool});
    if (runs) call(rdram, ctx, players_update_submodels, {bigrec::holder});
    // Nothing is drawn while overlay_hold is above zero.
    if (vexo::load_f32(rdram, fd::overlay_hold) <= 0.0f) call(rdram, ctx, view_draw_all, {fd::camera_set, w});
    // The pause byte is read again here, so a pause set by the calls above skips the emitter tick.
    if (runs && !paused(rdram)) call(rdram, ctx, scene_emitters_tick, {w});
    call(rdram, ctx, scene_lists_end_frame, {w});
    call(rdram, ctx, scene_fade_draw, {w});
}

// a0 world record.
GAME_FUNCTION(scene_lists_clear) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    for (const std::uint32_t count : cleared_counts) vexo::store_u32(rdram, w + count, 0);
}

// a0 world record.
GAME_FUNCTION(scene_models_list_clear) { vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + fd::world::model_count, 0); }

// a0 world record: the loaded cells become the previous frame's; the lists filled while
// drawing start empty.
GAME_FUNCTION(scene_lists_end_frame) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    // The previous count is taken before cell_count is zeroed.
    vexo::store_u32(rdram, w + fd::world::previous_cell_count, vexo::load_u32(rdram, w + fd::world::cell_count));
    vexo::store_u32(rdram, w + world::list_a_count, 0);
    vexo::store_u32(rdram, w + fd::world::emitter_count, 0);
    vexo::store_u32(rdram, w + fd::world::model_count, 0);
    vexo::store_u32(rdram, w + fd::world::cell_count, 0);
}

}  // namespace game
