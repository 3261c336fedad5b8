// The steps of the front-end flows: each does one thing to the game (pause, sound, music, rumble,
// a state word, a fade, the stage's set-up) and hands over at once to the next routine, so that
// a run of steps executes in one call chain until an opener pushes a screen.

#include <cstdint>

#include "../core/game_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_opener_records.hpp"
#include "section0_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace op = opener;

void run_deferred(std::uint8_t* rdram, MipsContext* ctx) { abi::call(rdram, ctx, ui_run_deferred, {}); }

void rumble_off(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, input_rumble_stop_ports, {});
    abi::call(rdram, ctx, input_rumble_req_a, {0});
}

void request_music(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    abi::call(rdram, ctx, snd_req_music_set, {id});
}

// Both fades start at once and take their default duration.
void fade(std::uint8_t* rdram, MipsContext* ctx, MipsFunction start) {
    vexo::set_fpr_f32(ctx, 12, 0.0f);
    vexo::set_fpr_f32(ctx, 14, 0.0f);
    abi::call(rdram, ctx, start, {});
    run_deferred(rdram, ctx);
    abi::call(rdram, ctx, ui_slots_clear, {});
}

}  // namespace

GAME_FUNCTION(ui_hide_model_view) {
    abi::call(rdram, ctx, ui_drop_screen_by_tag, {op::model_view_tag});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_fade_zero) { fade(rdram, ctx, ui_fade_start_zero); }
GAME_FUNCTION(ui_step_fade_preset) { fade(rdram, ctx, ui_fade_start_preset); }

GAME_FUNCTION(ui_step_set_state_c4) {
    vexo::store_u32(rdram, match_rec::restart_word, 1);
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_clear_state_c4) {
    vexo::store_u32(rdram, match_rec::restart_word, 0);
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_pause_game) {
    abi::call(rdram, ctx, match_set_flag_2d, {});
    abi::call(rdram, ctx, input_rumble_pause, {});
    abi::call(rdram, ctx, snd_list_pause_all, {abi::call(rdram, ctx, snd_state_addr, {})});
    abi::call(rdram, ctx, snd_req_stop_all_except, {op::all_sounds});
    abi::call(rdram, ctx, snd_req_ambient_off, {});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_resume_game) {
    abi::call(rdram, ctx, match_clear_flag_2d, {});
    abi::call(rdram, ctx, snd_list_resume_all, {abi::call(rdram, ctx, snd_state_addr, {})});
    abi::call(rdram, ctx, snd_req_music_unduck, {});
    abi::call(rdram, ctx, snd_req_ambient_on, {});
    abi::call(rdram, ctx, input_rumble_resume, {});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_stage_setup) {
    abi::call(rdram, ctx, game_reset_pools, {game_record::address, 0});
    abi::call(rdram, ctx, scene_setup, {s0table::world_record, 0, 0});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_music_save) {
    vexo::store_u32(rdram, op::saved_music, abi::call(rdram, ctx, snd_req_music_key, {}));
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_music_restore) {
    const std::uint32_t saved = vexo::load_u32(rdram, op::saved_music);
    if (abi::call(rdram, ctx, snd_req_music_key, {}) != saved) request_music(rdram, ctx, saved);
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_music_none) {
    request_music(rdram, ctx, op::no_music);
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_music_1) {
    request_music(rdram, ctx, op::music_1);
    abi::call(rdram, ctx, snd_req_music_unduck, {});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_music_7) {
    request_music(rdram, ctx, op::music_7);
    abi::call(rdram, ctx, snd_req_music_unduck, {});
    run_deferred(rdram, ctx);
}

GAME_FUNCTION(ui_step_rumble_off) {
    rumble_off(rdram, ctx);
    run_deferred(rdram, ctx);
}

// Opens the match's intro screen itself, which continues the flow when it is done.
GAME_FUNCTION(ui_step_rumble_off_timer) {
    rumble_off(rdram, ctx);
    abi::call(rdram, ctx, ui_open_screen_434f68, {});
}

GAME_FUNCTION(ui_step_after_mode3) {
    rumble_off(rdram, ctx);
    abi::call(rdram, ctx, ui_defer_call, {op::step_resume_game});
    abi::call(rdram, ctx, ui_defer_call, {op::step_set_state_c4});
    run_deferred(rdram, ctx);
}

}  // namespace game
