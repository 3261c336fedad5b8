// The small action routines the front end reaches only by game address: they open a path
// screen, start a game from a progress value, keep or release a player's data between games,
// stop the sounds, and then continue the flow.

#include <cstdint>
#include <initializer_list>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../screens/setup_screen_records.hpp"
#include "flow_records.hpp"
#include "flow_routines.hpp"
#include "path_screen_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t game_mode = 0x801659C0;
constexpr std::uint32_t resource_word_value = 5;
constexpr std::int32_t all_sounds = -1;

std::uint32_t call_v0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function,
                      std::initializer_list<std::uint32_t> args = {}) {
    return abi::call(rdram, ctx, function, args);
}

void push_path_screen(std::uint8_t* rdram, MipsContext* ctx, MipsFunction creator, std::uint32_t which) {
    const std::uint32_t root = call_v0(rdram, ctx, creator, {which});
    abi::call(rdram, ctx, ui_push_screen, {root, 12, 15});
}

// The intro's path screens are passed over once the player skipped the intro's path.
void push_scene_screen_unless_skipped(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t which) {
    if (load_u32(rdram, path_screen::path_skipped) != 0) {
        abi::call(rdram, ctx, ui_run_deferred, {});
        return;
    }
    push_path_screen(rdram, ctx, ui_path_scene_screen_create, which);
}

void restart_for_match(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, ui_defer_call, {ui_routine::flow_match_prepare});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

}  // namespace

GAME_FUNCTION(ui_action_drop_and_go) {
    abi::call(rdram, ctx, ui_defer_and_drop, {1});
    abi::call(rdram, ctx, ui_defer_call, {ui_routine::open_screen_pair_1});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

GAME_FUNCTION(ui_action_sequence) {
    abi::call(rdram, ctx, ui_deferred_reset, {1});
    for (std::uint32_t step : {ui_routine::flow_menu, ui_routine::open_fade_box_out, ui_routine::show_model_view,
                               ui_routine::step_clear_state_c4})
        abi::call(rdram, ctx, ui_defer_call, {step});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

GAME_FUNCTION(ui_open_screen_322) { push_path_screen(rdram, ctx, ui_path_screen_create, 322); }
GAME_FUNCTION(ui_open_screen_100) { push_scene_screen_unless_skipped(rdram, ctx, 100); }
GAME_FUNCTION(ui_open_screen_120) { push_scene_screen_unless_skipped(rdram, ctx, 120); }
GAME_FUNCTION(ui_open_screen_140) { push_path_screen(rdram, ctx, ui_path_scene_screen_create, 140); }
GAME_FUNCTION(ui_open_screen_150) { push_path_screen(rdram, ctx, ui_path_scene_screen_create, 150); }
GAME_FUNCTION(ui_open_screen_160) { push_path_screen(rdram, ctx, ui_path_scene_screen_create, 160); }

// A screen record without an object: the next update pass reaps it again.
GAME_FUNCTION(ui_open_empty_screen) {
    const std::uint32_t none = call_v0(rdram, ctx, obj_handler_none);
    abi::call(rdram, ctx, ui_push_screen, {none, 12, 15});
}

// Outside a match, with a match still running and a player object, the player's data is kept
// for the next game; otherwise a kept block is given back. A heap without room for the block
// keeps nothing: the game state reads 0 as no kept data.
GAME_FUNCTION(ui_keep_player_block) {
    abi::call(rdram, ctx, ui_clear_input_screens, {});
    abi::call(rdram, ctx, ui_deferred_reset, {1});
    store_u32(rdram, setup_screen::ui_gate_flag, 0);
    const std::uint32_t player = call_v0(rdram, ctx, table_word_at, {0});
    const bool keep = load_u32(rdram, game_mode) == 0 &&
                      vexo::load_u8(rdram, match_rec::at(match_rec::match_running)) != 0 && player != 0;
    std::uint32_t block = load_u32(rdram, ui_flow::kept_block);
    if (keep) {
        if (block == 0) {
            block = call_v0(rdram, ctx, mem_alloc, {ui_flow::kept_bytes});
            store_u32(rdram, ui_flow::kept_block, block);
        }
        if (block != 0)
            for (std::uint32_t i = 0; i < ui_flow::kept_bytes; i += 4)
                store_u32(rdram, block + i, load_u32(rdram, player + ui_flow::kept_offset + i));
    } else if (block != 0) {
        abi::call(rdram, ctx, mem_free, {block});
        store_u32(rdram, ui_flow::kept_block, 0);
    }
    restart_for_match(rdram, ctx);
}

GAME_FUNCTION(ui_start_with_progress) {
    const std::uint32_t value = call_v0(rdram, ctx, progress_rec_get, {vexo::arg_u32(ctx, 0)});
    abi::call(rdram, ctx, ui_clear_input_screens, {});
    abi::call(rdram, ctx, ui_deferred_reset, {1});
    abi::call(rdram, ctx, game_store_params_28840, {ui_flow::game_record, value, 1, 0, 0});
    restart_for_match(rdram, ctx);
}

GAME_FUNCTION(ui_start_by_progress_band) {
    const std::uint32_t value = call_v0(rdram, ctx, progress_rec_get, {vexo::arg_u32(ctx, 0)});
    const std::uint32_t band = call_v0(rdram, ctx, util_band_by_thousand, {value});
    if (band == 0) return;
    const std::uint32_t entry = call_v0(rdram, ctx, table28_entry, {band});
    const std::uint32_t stage = load_u32(rdram, entry);
    abi::call(rdram, ctx, ui_clear_input_screens, {});
    abi::call(rdram, ctx, ui_deferred_reset, {1});
    abi::call(rdram, ctx, bigrec_copy_bcc_pair, {call_v0(rdram, ctx, table_word_at, {0})});
    abi::call(rdram, ctx, game_store_params_28840, {ui_flow::game_record, stage, 0, 0, 1});
    restart_for_match(rdram, ctx);
}

GAME_FUNCTION(ui_store_5_and_continue) {
    abi::call(rdram, ctx, res_set_sync_frames, {resource_word_value});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

GAME_FUNCTION(ui_stop_sounds_and_continue) {
    abi::call(rdram, ctx, snd_list_stop_all, {call_v0(rdram, ctx, snd_state_addr)});
    abi::call(rdram, ctx, snd_req_stop_all_except, {static_cast<std::uint32_t>(all_sounds)});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

// An answer of 0 and empty routines that the game's data names.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_return_zero_e) { vexo::return_s32(ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_nothing_a) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_nothing_b) {}

}  // namespace game
