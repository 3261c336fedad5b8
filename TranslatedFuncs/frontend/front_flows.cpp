// The front end's flows: each resets the routine lists, puts the game state in order and
// programs what follows as a call list to walk and a stack of routines to run first, then
// starts the first of them. Flows that start a stage hand over to the game instead, which
// comes back through the deferred stack or another flow when the stage ends.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../screens/pak_screen_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "flow_records.hpp"
#include "flow_routines.hpp"
#include "path_screen_records.hpp"
#include "screen_opener_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace r = ui_routine;
namespace gs = game_state;
namespace ps = player_slot;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// A mask with the four low bits set. Every flow that re-enables input passes it to
// ui_set_enabled_ports; ui_flow_match_start instead narrows input to one port with
// ui_enable_single_port.
constexpr std::uint32_t all_ports = 15;
// game_reset passes this address to viewset_init, and ui_flow_game_menu passes it as the first
// argument of hud_msg_post_timed.
constexpr std::uint32_t camera_set = 0x801647C0;

// Words the game reset clears.
constexpr std::uint32_t play_started = 0x80125224;
constexpr std::uint32_t reset_word_64920 = 0x80164920;
constexpr std::uint32_t reset_word_5ad24 = 0x8015AD24;

// The player record 0: the profile of the player at the controller.
constexpr std::uint32_t profile_active = ps::profile + ps::active;
// The marker byte holds a roster id. ui_flow_after_game reads it to pick a counter, and
// ui_flow_match_prepare overwrites it with name_rules_id.
constexpr std::uint32_t profile_marker = ps::profile + ps::marker;
constexpr std::uint32_t profile_name = ps::profile + ps::name;
// ui_flow_match_start stores the bound port here as a single byte, so only the low eight bits of
// the port survive.
constexpr std::uint32_t profile_port = ps::profile + ps::control_entry;
constexpr std::uint32_t profile_may_control = ps::profile + ps::may_be_controlled;

// Progress tag bytes: the counters of the roster ids 1.. lie just before them, and the
// fourth byte marks a counter advanced since the last stored game.
constexpr std::uint32_t tag_first = gs::state_progress_word;
constexpr std::uint32_t tag_second = gs::state_progress_word + 1;
constexpr std::uint32_t counter_advanced = gs::state_progress_word + 3;
// The base for indexing by roster id: ui_flow_after_game adds the profile marker byte to it to
// find the counter it may advance.
constexpr std::uint32_t counters_before = gs::state_progress_word - 1;
// Counters stop at 255, so a byte counter never wraps back to 0.
constexpr std::uint8_t counter_limit = 255;

// The same bit goes to several state words. ui_flow_after_game sets or clears it and then clears
// it from the flags, and ui_flow_match_prepare tests it in gs::state_active_bits.
constexpr std::uint32_t unlock_bit = 0x20;
// These bits are ORed in on every pass through ui_flow_after_game, on both branches.
constexpr std::uint32_t after_game_bits = 0xC00000;
// The low four bits, cleared from the state flags after each game.
constexpr std::uint32_t mode_bits = 15;
// One id serves two purposes: it is written as the profile's marker and looked up with
// find_record28 to name the profile.
constexpr std::uint32_t name_rules_id = 3;
constexpr std::uint32_t record28_text = 0x08;  // in the 28-byte record's data: its text, 0 none

// Match-record bytes the flows mark.
constexpr std::uint32_t match_byte_31 = match_rec::at(0x031);
// ui_flow_after_game sets byte 0x31 to 1 or 0 depending on its branch. ui_flow_next_stage_b sets
// byte 0x32 to 1.
constexpr std::uint32_t match_byte_32 = match_rec::at(match_rec::flag_32);

// The demo's rules: record 1, a score limit no demo reaches, two to four players.
constexpr std::uint32_t demo_stage_count = 25;
constexpr std::int32_t demo_limit = 10000000;
constexpr std::uint32_t demo_rules = 1;
constexpr std::int32_t demo_min_players = 2;
constexpr std::int32_t demo_max_players = 4;
// The score limit ui_flow_mode3_start stores in place of the demo's.
constexpr std::int32_t mode3_limit = 1000;

// It is passed through an integer argument by bit-casting the float, so the bits arrive unchanged.
constexpr float menu_message_hold = 2.5f;
constexpr std::uint32_t menu_message_text = 0x8015A92C;

using screen_helpers::call;

// Adds each routine as its own deferred entry, one ui_defer_call per routine, in the order listed.
// Reordering a list changes the order the steps run in.
void push(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> routines) {
    for (std::uint32_t routine : routines) call(rdram, ctx, ui_defer_call, {routine});
}

// Appends each routine to the call list with one ui_queue_call per routine, in the order listed.
void queue(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> routines) {
    for (std::uint32_t routine : routines) call(rdram, ctx, ui_queue_call, {routine});
}

// Nothing pushed or queued takes effect until this call starts the deferred routines.
void run(std::uint8_t* rdram, MipsContext* ctx) { call(rdram, ctx, ui_run_deferred); }

// Passes 1 to ui_deferred_reset. ui_flow_match_prepare and ui_flow_match_begin call
// ui_deferred_clear instead, so those two flows do not use this helper.
void reset_lists(std::uint8_t* rdram, MipsContext* ctx) { call(rdram, ctx, ui_deferred_reset, {1}); }

// Each flow copies the float stored at its own constant address into the shared front float. The
// argument is an address, not a value.
void set_front_float(std::uint8_t* rdram, std::uint32_t constant) {
    vexo::store_f32(rdram, ui_flow::front_float, vexo::load_f32(rdram, constant));
}

// Only ui_flow_boot and ui_flow_reset_to_front call this. It zeroes play_started and the game mode
// and marks profile 0 active before the pools, scene and view set are rebuilt and the match is
// stopped.
void game_reset(std::uint8_t* rdram, MipsContext* ctx) {
    store_u32(rdram, play_started, 0);
    store_u8(rdram, profile_active, 1);
    store_u32(rdram, gs::state_mode, 0);
    call(rdram, ctx, game_reset_pools, {ui_flow::game_record, 0});
    call(rdram, ctx, scene_setup, {ui_flow::world_record, 0, 0});
    call(rdram, ctx, viewset_init, {camera_set, 1});
    store_u32(rdram, reset_word_64920, 0);
    call(rdram, ctx, tex_set_palette_mode, {0});
    store_u32(rdram, reset_word_5ad24, 0);
    call(rdram, ctx, match_stop);
}

// Does not reset the lists itself. Both of its callers call reset_lists first, so the three pushed
// routines are the whole stack.
void back_to_intro(std::uint8_t* rdram, MipsContext* ctx) {
    push(rdram, ctx, {r::flow_intro, r::step_fade_preset, r::show_model_view});
    run(rdram, ctx);
}

// The signed bounds travel as raw words, and the result is read back as signed, so a negative
// answer keeps its sign.
std::int32_t random_in(std::uint8_t* rdram, MipsContext* ctx, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(
        call(rdram, ctx, rand_range, {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)}));
}

// Callers reset the lists before calling this. It leaves the call list holding four entries, with
// the walk position set between the first two and the last two.
void next_stage_list(std::uint8_t* rdram, MipsContext* ctx) {
    queue(rdram, ctx, {r::flow_menu, r::open_screen_438d3c});
    // A step back from the first screen of the list returns to the menu.
    call(rdram, ctx, ui_queue_set_pos, {0});
    queue(rdram, ctx, {r::open_screen_42bb60, r::flow_match_begin});
}

}  // namespace

// The only flow that both resets the game and starts the front end. The intro flow is queued after
// one screen, and two steps are pushed to run before the walk begins.
GAME_FUNCTION(ui_flow_boot) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, ui_slots_clear);
    game_reset(rdram, ctx);
    queue(rdram, ctx, {r::open_screen_441050, r::flow_intro});
    push(rdram, ctx, {r::show_model_view, r::step_clear_state_c4});
    run(rdram, ctx);
}

// Ends without running the deferred routines. Instead it stops the music and leaves through
// input_quiesce_and_exit with the game record.
GAME_FUNCTION(ui_flow_reset_to_front) {
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    game_reset(rdram, ctx);
    call(rdram, ctx, snd_req_music_set, {0xFFFFFFFFu});
    call(rdram, ctx, snd_req_music_unduck);
    call(rdram, ctx, snd_req_music_stop);
    call(rdram, ctx, input_quiesce_and_exit, {ui_flow::game_record});
}

// Unlike ui_flow_boot, this flow leaves the game state alone; it only rebuilds the lists and heads
// for the intro.
GAME_FUNCTION(ui_flow_front_a) {
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, ui_slots_clear);
    queue(rdram, ctx, {r::flow_intro});
    push(rdram, ctx, {r::show_model_view, r::step_clear_state_c4});
    run(rdram, ctx);
}

// The same as ui_flow_front_a with one extra step, step_fade_preset, pushed first.
// ui_flow_leave_to_front is the flow that comes back through here.
GAME_FUNCTION(ui_flow_front_b) {
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, ui_slots_clear);
    queue(rdram, ctx, {r::flow_intro});
    push(rdram, ctx, {r::step_fade_preset, r::show_model_view, r::step_clear_state_c4});
    run(rdram, ctx);
}

// Clears path_skipped so the intro's path screen starts afresh. The long queue ends in flow_menu,
// so the menu flow takes over when the intro sequence is done.
GAME_FUNCTION(ui_flow_intro) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, match_stop);
    store_u32(rdram, path_screen::path_skipped, 0);
    set_front_float(rdram, ui_flow::front_float_intro);
    queue(rdram, ctx,
          {r::step_music_none, r::open_screen_435fc8, r::open_screen_43c748, r::open_fade_box_in, r::hide_model_view,
           r::open_fade_box_out, r::step_music_none, r::open_screen_110, r::open_fade_box_out, r::show_model_view,
           r::step_music_1, r::open_template3_102, r::flow_menu});
    run(rdram, ctx);
}

// ui_slots_clear comes between the two pushes, after step_clear_state_c4 has been pushed and
// before step_music_1.
GAME_FUNCTION(ui_flow_menu) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    set_front_float(rdram, ui_flow::front_float_menu);
    call(rdram, ctx, match_stop);
    queue(rdram, ctx, {r::open_screen_437018});
    push(rdram, ctx, {r::step_clear_state_c4});
    call(rdram, ctx, ui_slots_clear);
    push(rdram, ctx, {r::step_music_1});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_after_game) {
    // The player word and the roster marker are read before the lists and screens are cleared.
    const std::uint32_t player = call(rdram, ctx, table_word_at, {0});
    const std::uint32_t roster = load_u8(rdram, profile_marker);
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    store_u32(rdram, pakscreen::saved_flag, 0);
    // With a player whose byte 0x6e1 is set, the only record made of this game is match byte 0x31
    // set to 1; the counters, sync and unlock test are all skipped.
    if (player != 0 && load_u8(rdram, player + bigrec::byte_6e1) != 0) {
        store_u8(rdram, match_byte_31, 1);
    } else {
        const std::uint32_t counter = counters_before + roster;
        // The advanced byte allows at most one increment between stored games. For example, a
        // counter at 254 becomes 255 on the first pass; a second pass leaves it alone because the
        // byte is already 1, and a counter at 255 never moves.
        if (load_u8(rdram, counter_advanced) == 0 && load_u8(rdram, counter) != counter_limit)
            store_u8(rdram, counter, static_cast<std::uint8_t>(load_u8(rdram, counter) + 1));
        store_u8(rdram, counter_advanced, 1);
        call(rdram, ctx, progress_sync_word);
        store_u8(rdram, match_byte_31, 0);
        // The unlock bit is set only when both tag bytes are non-zero; otherwise it is cleared.
        if (load_u8(rdram, tag_first) != 0 && load_u8(rdram, tag_second) != 0)
            call(rdram, ctx, state_or_bits_659c4, {unlock_bit});
        else
            call(rdram, ctx, state_clear_bits, {unlock_bit});
    }
    // These four steps run on both branches and end by storing the progress record.
    call(rdram, ctx, state_flags_clear, {unlock_bit});
    call(rdram, ctx, state_or_bits_659c4, {after_game_bits});
    call(rdram, ctx, state_flags_clear, {mode_bits});
    call(rdram, ctx, progress_rec_store);
    push(rdram, ctx,
         {r::open_screen_eight, r::step_fade_preset, r::show_model_view, r::open_fade_box_in, r::step_pause_game,
          r::open_screen_322, r::hide_model_view, r::step_music_none, r::open_fade_box_in, r::open_screen_pair_0,
          r::step_fade_preset, r::show_model_view, r::step_music_7, r::step_pause_game, r::open_fade_box_in,
          r::open_screen_214, r::step_clear_state_c4, r::open_fade_box_in, r::step_pause_game});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_demo_start) {
    reset_lists(rdram, ctx);
    std::vector<std::uint32_t> stages;
    // Collects stage numbers 1 to 25 in ascending order, keeping only those that have world
    // entries.
    for (std::uint32_t n = 1; n <= demo_stage_count; ++n)
        if (call(rdram, ctx, table24_has_world_entries, {n}) != 0) stages.push_back(n);
    // With no stage to show, the demo is abandoned and the intro runs instead.
    if (stages.empty()) {
        push(rdram, ctx, {r::flow_intro});
        run(rdram, ctx);
        return;
    }
    const auto pick = random_in(rdram, ctx, 0, static_cast<std::int32_t>(stages.size()) - 1);
    // The generator's answer is game data to us: kept within the list.
    const std::uint32_t stage = stages[std::min<std::size_t>(static_cast<std::uint32_t>(std::max(pick, 0)), stages.size() - 1)];
    // The snapshot is taken before state_new_setup so that ui_flow_demo_restore can put the
    // player's game back. front_value_e4 is read before the setup and written back after it, so it
    // survives.
    call(rdram, ctx, state_snapshot_take);
    const std::uint32_t kept = load_u32(rdram, gs::front_value_e4);
    call(rdram, ctx, state_new_setup);
    store_u32(rdram, gs::front_value_e4, kept);
    const std::int32_t players = random_in(rdram, ctx, demo_min_players, demo_max_players);
    // When front_value_e4 is 0, every demo player may be controlled. Otherwise the count is drawn
    // from 2 up to the number of players; for example, with three players it falls between 2 and
    // 3.
    const std::int32_t controllable = kept == 0 ? players : random_in(rdram, ctx, demo_min_players, players);
    for (std::int32_t i = 1; i <= players; ++i) {
        const std::uint32_t record = call(rdram, ctx, rec264_init, {static_cast<std::uint32_t>(i), 0, 0xFFFFFFFFu});
        // A record id that failed to initialise returns 0 and is skipped rather than written
        // through.
        if (i <= controllable && record != 0) store_u8(rdram, record + ps::may_be_controlled, 1);
    }
    call(rdram, ctx, s1_select_record48, {demo_rules, 0});
    store_u32(rdram, gs::state_mode_limit, static_cast<std::uint32_t>(demo_limit));
    store_u32(rdram, gs::state_mode_minutes, 0);
    store_u32(rdram, gs::state_entry_current, stage);
    // play_mode is set last, just before the match flow is pushed.
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_demo);
    push(rdram, ctx, {r::flow_match_begin});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_demo_end) {
    reset_lists(rdram, ctx);
    // The restore runs as its own flow after the fade and pause steps, so the snapshot is put back
    // only after the screen has faded.
    push(rdram, ctx, {r::flow_demo_restore, r::step_clear_state_c4, r::open_fade_box_in, r::step_pause_game});
    run(rdram, ctx);
}

// Puts back the snapshot taken in ui_flow_demo_start and returns play_mode to normal before
// heading to the intro.
GAME_FUNCTION(ui_flow_demo_restore) {
    reset_lists(rdram, ctx);
    call(rdram, ctx, match_stop);
    call(rdram, ctx, state_snapshot_restore);
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_normal);
    back_to_intro(rdram, ctx);
}

// play_mode is reset before the lists, so the intro never starts with a demo or mode-3 play mode
// still set.
GAME_FUNCTION(ui_flow_to_intro) {
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_normal);
    reset_lists(rdram, ctx);
    back_to_intro(rdram, ctx);
}

GAME_FUNCTION(ui_flow_game_menu_open) {
    reset_lists(rdram, ctx);
    queue(rdram, ctx, {r::flow_game_menu});
    // The screen pushed depends on the game mode: mode 0 gets one screen, and every other mode
    // gets another.
    push(rdram, ctx, {load_u32(rdram, gs::state_mode) == 0 ? r::open_screen_443024 : r::open_screen_430c18});
    // The music key is read as signed, so 0 and any negative key both lead to step_music_1; only a
    // positive key keeps the current music and sets the float instead.
    if (static_cast<std::int32_t>(call(rdram, ctx, snd_req_music_key)) < 1)
        push(rdram, ctx, {r::step_music_1});
    else
        set_front_float(rdram, ui_flow::front_float_menu_open);
    push(rdram, ctx,
         {r::step_fade_preset, r::show_model_view, r::step_clear_state_c4, r::open_fade_box_in, r::step_pause_game,
          r::step_music_save});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_game_menu) {
    const std::uint32_t player = call(rdram, ctx, table_word_at, {0});
    // The timed message needs both mode 0 and a player, because its view word is read from the
    // player's record.
    if (load_u32(rdram, gs::state_mode) == 0 && player != 0)
        call(rdram, ctx, hud_msg_post_timed,
             {camera_set, load_u32(rdram, player + bigrec::view), menu_message_text,
              std::bit_cast<std::uint32_t>(menu_message_hold)});
    reset_lists(rdram, ctx);
    set_front_float(rdram, ui_flow::front_float_game_menu);
    push(rdram, ctx,
         {r::step_resume_game, r::step_fade_preset, r::step_set_state_c4, r::store_5_and_continue, r::hide_model_view,
          r::open_fade_box_in, r::step_music_restore, r::open_screen_42bb60});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_next_stage) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, match_stop);
    call(rdram, ctx, ui_slots_clear);
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    // The playlist advances before the next stage's lists are built, so the screens that follow
    // see the new entry.
    call(rdram, ctx, state_playlist_next);
    next_stage_list(rdram, ctx);
    push(rdram, ctx,
         {r::open_screen_43bf2c, r::step_fade_preset, r::step_music_1, r::show_model_view, r::step_stage_setup,
          r::step_clear_state_c4, r::open_fade_box_in, r::stop_sounds_and_continue});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_next_stage_b) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    // Unlike ui_flow_next_stage, this flow marks match byte 0x32, stops the match only after the
    // playlist has advanced, and pushes a shorter stack with no stage setup or fade.
    store_u8(rdram, match_byte_32, 1);
    call(rdram, ctx, ui_slots_clear);
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    call(rdram, ctx, state_playlist_next);
    call(rdram, ctx, match_stop);
    next_stage_list(rdram, ctx);
    push(rdram, ctx, {r::open_screen_43bf2c, r::step_music_1, r::stop_sounds_and_continue});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_start_match_now) {
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    push(rdram, ctx, {r::step_set_state_c4, r::flow_match_start, r::hide_model_view});
    run(rdram, ctx);
}

// This flow neither resets the lists nor clears the input screens before pushing; it returns
// through ui_flow_front_b.
GAME_FUNCTION(ui_flow_leave_to_front) {
    call(rdram, ctx, ui_set_enabled_ports, {all_ports});
    call(rdram, ctx, ui_slots_clear);
    call(rdram, ctx, match_stop);
    push(rdram, ctx,
         {r::flow_front_b, r::step_stage_setup, r::hide_model_view, r::stop_sounds_and_continue, r::open_fade_box_in});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_leave_game_mode1) {
    call(rdram, ctx, ui_clear_input_screens);
    reset_lists(rdram, ctx);
    // ui_flow_match_start reads this play mode to start the game with only the first stage
    // parameter. ui_flow_leave_game is then entered directly through util_call_routine, not
    // through the deferred stack.
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_left_mode1);
    call(rdram, ctx, util_call_routine, {r::flow_leave_game});
}

GAME_FUNCTION(ui_flow_leave_game) {
    reset_lists(rdram, ctx);
    push(rdram, ctx,
         {r::flow_to_intro, r::step_stage_setup, r::step_clear_state_c4, r::open_fade_box_in, r::step_pause_game});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_match_prepare) {
    call(rdram, ctx, ui_clear_input_screens);
    // This flow clears the deferred lists with ui_deferred_clear rather than reset_lists.
    call(rdram, ctx, ui_deferred_clear);
    push(rdram, ctx, {r::step_set_state_c4, r::flow_match_start});
    if ((load_u32(rdram, gs::state_active_bits) & unlock_bit) == 0) {
        bool any_param = false;
        // Parameter 0 is left out of the test, so only parameters 1 onward decide whether the
        // three extra screens are pushed.
        for (std::uint32_t i = 1; i < ui_flow::stage_param_count; ++i)
            any_param = any_param || load_u32(rdram, ui_flow::stage_params + 4 * i) != 0;
        if (!any_param) push(rdram, ctx, {r::open_screen_437068, r::open_screen_140, r::open_fade_box_out});
    } else {
        store_u8(rdram, profile_marker, static_cast<std::uint8_t>(name_rules_id));
        // A record without a text of its own names the default text.
        const std::uint32_t record = call(rdram, ctx, find_record28, {name_rules_id});
        const std::uint32_t text = call(rdram, ctx, ptr_or_default, {load_u32(rdram, record + record28_text)});
        // The text pointer comes from ptr_or_default and is copied into the name field of profile
        // 0.
        call(rdram, ctx, strcpy, {profile_name, text});
    }
    push(rdram, ctx, {r::hide_model_view, r::step_clear_state_c4, r::open_fade_box_in});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_match_begin) {
    call(rdram, ctx, ui_clear_input_screens);
    call(rdram, ctx, ui_deferred_clear);
    push(rdram, ctx, {r::step_fade_preset, r::step_set_state_c4, r::flow_match_go, r::hide_model_view, r::open_fade_box_in});
    run(rdram, ctx);
}

// There is no run here. The game takes over with the default start request, and
// step_rumble_off_timer waits on the stack for the stage's return.
GAME_FUNCTION(ui_flow_match_go) {
    call(rdram, ctx, state_enter_mode);
    reset_lists(rdram, ctx);
    push(rdram, ctx, {r::step_rumble_off_timer});
    call(rdram, ctx, game_start_request_default, {ui_flow::game_record});
}

GAME_FUNCTION(ui_flow_match_start) {
    store_u32(rdram, gs::state_mode, 0);
    call(rdram, ctx, match_setup);
    call(rdram, ctx, match_clear_flag_2d);
    set_front_float(rdram, ui_flow::front_float_match);
    const auto port = static_cast<std::int32_t>(load_u32(rdram, opener::chosen_port));
    // A chosen port of -1 means none was chosen and binds port 0. For example, -1 gives 0 and 2
    // gives 2.
    const std::uint32_t bound = port == -1 ? 0 : static_cast<std::uint32_t>(port);
    store_u8(rdram, profile_active, 1);
    store_u8(rdram, profile_may_control, 1);
    store_u8(rdram, profile_port, static_cast<std::uint8_t>(bound));
    call(rdram, ctx, ui_enable_single_port, {bound});
    push(rdram, ctx, {r::step_rumble_off});
    const std::uint32_t p = ui_flow::stage_params;
    // Three start requests are possible. The left-mode1 play mode passes parameter 0 with zeros;
    // otherwise any non-zero among parameters 1 to 3 passes all four parameters; and with none
    // set, the default request is used.
    if (static_cast<std::int32_t>(load_u32(rdram, ui_flow::play_mode)) == ui_flow::play_left_mode1) {
        call(rdram, ctx, game_start_request, {ui_flow::game_record, load_u32(rdram, p), 0, 0, 0});
    } else if (load_u32(rdram, p + 4) != 0 || load_u32(rdram, p + 8) != 0 || load_u32(rdram, p + 12) != 0) {
        call(rdram, ctx, game_start_request,
             {ui_flow::game_record, load_u32(rdram, p), load_u32(rdram, p + 4), load_u32(rdram, p + 8),
              load_u32(rdram, p + 12)});
    } else {
        call(rdram, ctx, game_start_request_default, {ui_flow::game_record});
    }
}

// Pairs with ui_flow_stage_back: the stage starts here, and its return runs the stage-back flow
// pushed just before.
GAME_FUNCTION(ui_flow_stage_go) {
    reset_lists(rdram, ctx);
    push(rdram, ctx, {r::flow_stage_back});
    call(rdram, ctx, game_start_request_default, {ui_flow::game_record});
}

GAME_FUNCTION(ui_flow_stage_back) {
    reset_lists(rdram, ctx);
    push(rdram, ctx, {r::open_screen_434fb0});
    run(rdram, ctx);
}

GAME_FUNCTION(ui_flow_mode3_start) {
    // The chosen entry is read before the snapshot and setup. It is then written back as both the
    // chosen and the current entry, so the mode-3 game plays the entry that was picked.
    const std::uint32_t chosen = load_u32(rdram, gs::state_entry_chosen);
    call(rdram, ctx, state_snapshot_take);
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_mode3);
    call(rdram, ctx, state_new_setup);
    store_u32(rdram, gs::state_entry_chosen, chosen);
    // A single player record with id 1 is created, and it may be controlled if it was created.
    const std::uint32_t record = call(rdram, ctx, rec264_init, {1, 0, 0xFFFFFFFFu});
    if (record != 0) store_u8(rdram, record + ps::may_be_controlled, 1);
    store_u32(rdram, gs::state_mode_limit, static_cast<std::uint32_t>(mode3_limit));
    store_u32(rdram, gs::state_mode_minutes, 0);
    call(rdram, ctx, s1_select_record48, {1, 0});
    store_u32(rdram, gs::state_entry_current, chosen);
    call(rdram, ctx, state_enter_mode);
    push(rdram, ctx, {r::step_after_mode3});
    call(rdram, ctx, game_start_request_default, {ui_flow::game_record});
}

GAME_FUNCTION(ui_flow_mode3_end) {
    // The confirmed entry is read before the snapshot taken in ui_flow_mode3_start is restored,
    // then written back afterwards, so the choice made during mode 3 is kept.
    const std::uint32_t confirmed = load_u32(rdram, gs::state_entry_confirmed);
    call(rdram, ctx, state_snapshot_restore);
    call(rdram, ctx, match_stop);
    store_u32(rdram, ui_flow::play_mode, ui_flow::play_normal);
    store_u32(rdram, gs::state_entry_confirmed, confirmed);
    push(rdram, ctx, {r::step_clear_state_c4});
    run(rdram, ctx);
}

}  // namespace game
