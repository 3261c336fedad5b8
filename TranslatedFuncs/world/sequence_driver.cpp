// The per-frame driver of the current camera sequence and the one-time steps of its life:
// the trigger, the window close with the player's return, and the end.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "rdram_copies.hpp"
#include "sequence_access.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;
namespace seq = sequence;

// Marks an unset pending_id, saved_word or saved_scene. It is also passed to
// snd_req_stop_all_except.
constexpr std::uint32_t none = 0xFFFFFFFF;
// Holds the frame_counter value of the last driver run, so current_rec_frame does its work at most
// once per counter value.
constexpr std::uint32_t last_frame_run = 0x80102B94;
constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t ending_checks_off = 0x80125224;
constexpr std::uint32_t video_mode_changed = 0x80102B90;
constexpr std::uint32_t ending_value = 0x801660D0;  // each ending path leaves its own constant

// Constants of the ending paths (copied into ending_value).
constexpr std::uint32_t fade_end_value = 0x800F8D88;
constexpr std::uint32_t timed_close_value = 0x800F8D8C;
constexpr std::uint32_t timed_end_value = 0x800F8D90;
constexpr std::uint32_t release_value = 0x800F8DA4;
constexpr std::uint32_t load_value = 0x800F8DC4;
constexpr std::uint32_t close_value = 0x800F8DC8;
constexpr std::uint32_t end_value = 0x800F8DCC;

constexpr std::uint32_t fade_rate = 0x800F8D78;     // f64
constexpr std::uint32_t fade_floor = 0x800F8D80;    // f64
constexpr std::uint32_t fade_start = 0x800F8DA8;    // f32
constexpr std::uint32_t return_lift = 0x800F8D70;   // f32

constexpr std::uint32_t scene_id = 0x8015AAA8;
constexpr std::uint32_t scene_entry = 0x8015AAD0;   // and its second word at +4
constexpr std::uint32_t scene_cleared = 0x8015AAAC; // 8 bytes, then the word at +8
constexpr std::uint32_t scene_entry_found = 0x8015AAB8;
constexpr std::uint32_t scene_search_record = 0x8015AABC;
constexpr std::uint32_t first_view = 0x801647E0;
// Offset in the view record of four f32 values, which are filled from the sequence's s32
// view_rect.
constexpr std::uint32_t view_rect_floats = 0x29C;
constexpr std::uint32_t rumble_requests = 0x80131CB0;

// Only a switch to this scene while the video mode word is 2 requests mode 1. video_mode_changed
// then makes the player's return request mode 2 again.
constexpr std::int32_t wide_scene = 87;
constexpr std::uint32_t wide_video_mode = 2;
constexpr std::uint32_t narrow_video_mode = 1;
// Passed to res_set_sync_frames: 10 on each frame a sequence stays active, and 20 once at the
// player's return.
constexpr std::uint32_t sync_frames_running = 10;
constexpr std::uint32_t sync_frames_return = 20;

constexpr std::uint32_t player_facing = bigrec::heading;

// Copies the word stored at the constant's address, not the address itself.
void set_ending_value(std::uint8_t* rdram, std::uint32_t constant) {
    store_u32(rdram, ending_value, load_u32(rdram, constant));
}

// Frees the data and marks the sequence stopped.
void stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t constant) {
    // The data block is freed only when a handle is set. Zeroing active makes is_active false from
    // here on.
    const std::uint32_t handle = seq::field(rdram, seq::data_handle);
    if (handle != 0) call(rdram, ctx, mem_free_block, {handle});
    set_ending_value(rdram, constant);
    for (std::uint32_t offset : {seq::data_handle, seq::data, seq::active, seq::held, seq::fade_running})
        seq::set_field(rdram, offset, 0);
}

// Runs the routine a field names once: the field is cleared before the call.
void run_once(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset) {
    // The field is cleared before the call, so a routine that re-enters the same step finds 0 and
    // is not run twice.
    const std::uint32_t routine = seq::field(rdram, offset);
    if (routine == 0) return;
    seq::set_field(rdram, offset, 0);
    abi::call_at(rdram, ctx, routine, {});
}

void window_close(std::uint8_t* rdram, MipsContext* ctx, bool force, std::uint32_t constant) {
    // window_close_done guards the whole step. Sound stop, ending value, player return and routine
    // happen at most once per sequence, however many callers reach it.
    if (seq::field(rdram, seq::window_close_done) != 0) return;
    call(rdram, ctx, snd_req_stop_all_except, {none});
    set_ending_value(rdram, constant);
    // The player returns when the trigger recorded return_at_window_close, or when force is set by
    // the skip fade, by a release, or by a non-zero a0.
    if (seq::field(rdram, seq::return_at_window_close) != 0 || force) call(rdram, ctx, current_rec_player_return, {});
    run_once(rdram, ctx, seq::window_close_routine);
    seq::set_field(rdram, seq::window_close_done, 1);
}

void end(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t constant) {
    // end_done guards this step in the same way. stop runs before clear_routine, so that routine
    // runs with the sequence already inactive.
    if (seq::field(rdram, seq::end_done) != 0) return;
    stop(rdram, ctx, constant);
    run_once(rdram, ctx, seq::clear_routine);
    seq::set_field(rdram, seq::end_done, 1);
}

// Loads the selected sequence, if any.
bool load_pending(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t pending = seq::field(rdram, seq::pending_id);
    // A pending_id of none means nothing is selected. The id is reset after
    // current_rec_start_entry, so each selection loads once.
    if (pending == none) return false;
    call(rdram, ctx, current_rec_start_entry, {pending});
    seq::set_field(rdram, seq::pending_id, none);
    return true;
}

// One clock step is current_rec_clock followed by current_rec_run_events.
void clock_step(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, current_rec_clock, {});
    call(rdram, ctx, current_rec_run_events, {});
}

// Starts the selected sequence, if any, with one clock step.
bool start_pending(std::uint8_t* rdram, MipsContext* ctx) {
    if (!load_pending(rdram, ctx)) return false;
    clock_step(rdram, ctx);
    return true;
}

// The skip's fade runs down; at its end the sequence closes and ends at once.
bool fade_ended_sequence(std::uint8_t* rdram, MipsContext* ctx) {
    if (seq::field(rdram, seq::fade_running) == 0) return false;
    // With fade_rate 0.5 and a frame factor of 1, the step is 0.5, and a level of 3 becomes 2 this
    // frame.
    const auto step = static_cast<float>(vexo::load_f64(rdram, fade_rate) *
                                         static_cast<double>(vexo::load_f32(rdram, math::frame_time_factor)));
    const float level = seq::field_f32(rdram, seq::fade_level) - 2.0f * step;
    seq::set_field_f32(rdram, seq::fade_level, level);
    // The negated comparison keeps the fade going while the level is not below fade_floor, and
    // also when the level is NaN.
    if (!(static_cast<double>(level) < vexo::load_f64(rdram, fade_floor))) return false;
    seq::set_field(rdram, seq::fade_running, 0);
    seq::set_field(rdram, seq::fade_level, 0);
    // The fade state is reset even with no active sequence. Only an active one is closed, ended
    // and stopped.
    if (!seq::is_active(rdram)) return false;
    window_close(rdram, ctx, true, close_value);
    end(rdram, ctx, end_value);
    // stop runs again after end so that ending_value finishes as the fade's constant.
    stop(rdram, ctx, fade_end_value);
    return true;
}

// The player's place before the sequence, kept for the return.
void save_player_place(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    // Saves the scene entry word, the scene id, 12 bytes of position from player+8, the facing
    // word and the floor index. player_return_done is reset so the next return uses them.
    seq::set_field(rdram, seq::saved_word, load_u32(rdram, scene_entry));
    seq::set_field(rdram, seq::saved_scene, load_u32(rdram, scene_id));
    seq::set_field(rdram, seq::player_return_done, 0);
    rdram_copy::words(rdram, seq::record(rdram) + seq::saved_position, player + 8, 12);
    seq::set_field(rdram, seq::saved_facing, load_u32(rdram, player + player_facing));
    seq::set_field(rdram, seq::saved_area_entry,
                   call(rdram, ctx, scene_floor_tri_index, {world::record, load_u32(rdram, player + bigrec::floor_tri)}));
}

void hold_player(std::uint8_t* rdram, MipsContext* ctx, std::int32_t target) {
    const std::uint32_t player = load_u32(rdram, bigrec::list_head);
    if (player != 0) {
        call(rdram, ctx, bigrec_motion_reset, {player});
        // The place is saved only when a return is asked for and both saved words are still none.
        // A second hold therefore keeps the first place.
        if (seq::field(rdram, seq::return_player) != 0 && seq::field(rdram, seq::saved_word) == none &&
            seq::field(rdram, seq::saved_scene) == none)
            save_player_place(rdram, ctx, player);
        for (std::uint32_t offset : {bigrec::word_648, bigrec::word_64c, bigrec::word_65c}) store_u32(rdram, player + offset, 0);
    }
    // Every rumble request goes back to the free list and rumble input is paused while the
    // sequence holds the player.
    call(rdram, ctx, req_list_c, {rumble_requests});
    call(rdram, ctx, input_rumble_pause, {});
    if (target == wide_scene && call(rdram, ctx, video_mode_word, {}) == wide_video_mode) {
        call(rdram, ctx, vmode_request, {narrow_video_mode});
        store_u32(rdram, video_mode_changed, 1);
    }
}

void switch_scene(std::uint8_t* rdram, MipsContext* ctx, std::int32_t target) {
    // Reserves 16 stack bytes for a zeroed 12-byte origin, which is passed by address to the
    // nearest-entry search.
    abi::StackFrame frame(ctx, 16);
    const std::uint32_t origin = frame.at(0);
    for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, origin + i, 0);
    const std::uint32_t entry = call(rdram, ctx, world_nearest_index_entry,
                                     {world::record, origin, static_cast<std::uint32_t>(target), scene_search_record});
    store_u32(rdram, scene_entry, entry);
    // The found flag and scene_setup's third argument are 1 only when the search returned an
    // entry.
    store_u32(rdram, scene_entry_found, entry != 0 ? 1 : 0);
    call(rdram, ctx, scene_setup, {world::record, static_cast<std::uint32_t>(target), entry != 0 ? 1u : 0u});
}

void restore_player(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    // The position comes back first. Its second float at player+12 is then raised by return_lift
    // before facing and floor are restored.
    rdram_copy::words(rdram, player + 8, seq::record(rdram) + seq::saved_position, 12);
    vexo::store_f32(rdram, player + 12, vexo::load_f32(rdram, player + 12) + vexo::load_f32(rdram, return_lift));
    store_u32(rdram, player + player_facing, seq::field(rdram, seq::saved_facing));
    store_u32(rdram, player + bigrec::floor_tri,
              call(rdram, ctx, scene_rec32_get, {world::record, seq::field(rdram, seq::saved_area_entry)}));
    // A link flag that the trigger moved into link_flag_seen is set again, and its sound loop
    // restarted.
    if (load_u32(rdram, player + bigrec::link_flag_seen) != 0) {
        store_u32(rdram, player + bigrec::link_flag, 1);
        store_u32(rdram, player + bigrec::link_flag_seen, 0);
        call(rdram, ctx, bigrec_snd_loop_c, {player});
    }
    call(rdram, ctx, view_frame_draw, {player, player});
}

void forget_player_place(std::uint8_t* rdram) {
    // Clears the return request and resets both saved words to none, so the next hold saves
    // afresh.
    seq::set_field(rdram, seq::return_player, 0);
    seq::set_field(rdram, seq::saved_word, none);
    seq::set_field(rdram, seq::saved_scene, none);
}

}  // namespace

GAME_FUNCTION(current_rec_frame) {
    const std::uint32_t frame = load_u32(rdram, frame_counter);
    // A second call within the same frame counter value returns here.
    if (load_u32(rdram, last_frame_run) == frame) return;
    store_u32(rdram, last_frame_run, frame);

    // After the clock step, start_pending runs again after the fade check and after the timed
    // checks, so a selection made by any of those steps starts in this same frame.
    load_pending(rdram, ctx);
    clock_step(rdram, ctx);
    start_pending(rdram, ctx);
    // A fade that ended the sequence skips the timed checks and the sync-frame call.
    if (fade_ended_sequence(rdram, ctx)) return;
    start_pending(rdram, ctx);

    // Timed ending is suspended while the sequence is held, while ending_checks_off is set, or
    // while it loops.
    const bool running = seq::is_active(rdram) && seq::field(rdram, seq::held) == 0 &&
                         load_u32(rdram, ending_checks_off) == 0 && seq::field(rdram, seq::loops) == 0;
    if (running) {
        // Both timed steps can fire in the same frame, and each one's own guard keeps it to once.
        if (seq::field_f32(rdram, seq::time) >= seq::field_f32(rdram, seq::window_end))
            window_close(rdram, ctx, false, timed_close_value);
        if (seq::field_f32(rdram, seq::time) >= seq::field_f32(rdram, seq::end_time)) end(rdram, ctx, timed_end_value);
    }
    start_pending(rdram, ctx);
    // Runs only when a sequence is still active after all the steps above.
    if (seq::is_active(rdram)) call(rdram, ctx, res_set_sync_frames, {sync_frames_running});
}

// Once per sequence, at the start of its window.
GAME_FUNCTION(current_rec_trigger) {
    // trigger_done makes the whole trigger run once per sequence.
    if (seq::field(rdram, seq::trigger_done) != 0) return;
    if (play_mode::one_player(rdram)) {
        // In one-player play, a set link_flag on the holder's player moves into link_flag_seen and
        // its sound is released. restore_player moves it back.
        const std::uint32_t player = call(rdram, ctx, obj_get_34, {bigrec::holder});
        if (player != 0 && load_u32(rdram, player + bigrec::link_flag) != 0 &&
            load_u32(rdram, player + bigrec::link_flag_seen) == 0) {
            store_u32(rdram, player + bigrec::link_flag, 0);
            store_u32(rdram, player + bigrec::link_flag_seen, 1);
            call(rdram, ctx, rec_release_snd_1364, {player});
        }
    }
    const std::int32_t target = seq::field_s32(rdram, seq::switch_scene);
    // The hold runs before the scene switch, so the place saved is the one in the old scene.
    if (seq::field(rdram, seq::save_player_place) != 0) hold_player(rdram, ctx, target);
    // A target of -1 means stay, and a target equal to the current scene is skipped too.
    if (target != -1 && target != vexo::load_s32(rdram, scene_id)) switch_scene(rdram, ctx, target);

    // This result decides whether a window close that is not forced returns the player.
    seq::set_field(rdram, seq::return_at_window_close, call(rdram, ctx, current_rec_no_chain_event, {}));
    seq::set_field(rdram, seq::triggered, 1);
    // Resetting to none, which reads as -1 when taken as s32, stops a later read from switching
    // again.
    seq::set_field(rdram, seq::switch_scene, none);
    seq::set_field(rdram, seq::trigger_done, 1);
    const std::uint32_t view = load_u32(rdram, first_view);
    if (view == 0) return;
    // Copies four s32 view_rect values into the first view as floats, so 320 becomes 320.0f.
    for (std::uint32_t i = 0; i < 16; i += 4)
        vexo::store_f32(rdram, view + view_rect_floats + i, static_cast<float>(seq::field_s32(rdram, seq::view_rect + i)));
}

GAME_FUNCTION(current_rec_player_return) {
    const std::uint32_t saved_word = seq::field(rdram, seq::saved_word);
    const std::int32_t saved_scene = seq::field_s32(rdram, seq::saved_scene);
    // When game_mode_is_one returns 0, nothing is restored: the return is marked done and the
    // saved place is dropped.
    if (call(rdram, ctx, game_mode_is_one, {}) == 0) {
        seq::set_field(rdram, seq::player_return_done, 1);
        forget_player_place(rdram);
        return;
    }
    // The scene is put back only once, and only when there is a saved word, a saved scene and a
    // return request.
    if (seq::field(rdram, seq::player_return_done) == 0 && saved_word != none && saved_scene != -1 &&
        seq::field(rdram, seq::return_player) != 0) {
        seq::set_field(rdram, seq::player_return_done, 1);
        if (saved_scene != vexo::load_s32(rdram, scene_id))
            call(rdram, ctx, scene_setup, {world::record, static_cast<std::uint32_t>(saved_scene), 1});
        // The three words at scene_cleared are zeroed, and both words of scene_entry get the saved
        // word.
        for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, scene_cleared + i, 0);
        store_u32(rdram, scene_entry, saved_word);
        store_u32(rdram, scene_entry + 4, saved_word);
    }
    const std::uint32_t player = load_u32(rdram, bigrec::list_head);
    // The player's place is restored whenever a player exists, even when the scene was not
    // switched back.
    if (player != 0) restore_player(rdram, ctx, player);
    forget_player_place(rdram);
    // Undoes the narrow video mode that hold_player requested.
    if (load_u32(rdram, video_mode_changed) != 0) {
        call(rdram, ctx, vmode_request, {wide_video_mode});
        store_u32(rdram, video_mode_changed, 0);
    }
    call(rdram, ctx, res_set_sync_frames, {sync_frames_return});
}

// a0 non-zero: the player returns whatever the sequence asked.
GAME_FUNCTION(current_rec_window_close) { window_close(rdram, ctx, vexo::arg_u32(ctx, 0) != 0, close_value); }

// Sets end_value as the ending value, once per sequence.
GAME_FUNCTION(current_rec_end) { end(rdram, ctx, end_value); }

// Both ending steps at once, whatever the time.
GAME_FUNCTION(current_rec_release) {
    // With no active sequence this does nothing. Otherwise stop runs last so that ending_value
    // finishes as release_value.
    if (!seq::is_active(rdram)) return;
    window_close(rdram, ctx, true, close_value);
    end(rdram, ctx, end_value);
    stop(rdram, ctx, release_value);
}

// Frees the data and stops without running either routine or the player return.
GAME_FUNCTION(current_rec_clear_for_load) { stop(rdram, ctx, load_value); }

// v0 1 when a skip is allowed; the fade starts once.
GAME_FUNCTION(current_rec_skip) {
    // No skip is allowed without an active sequence or before the minimum time has passed. A skip
    // while a fade is already running returns 1 without restarting the fade.
    if (!seq::is_active(rdram) || call(rdram, ctx, current_rec_min_time_passed, {}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (seq::field(rdram, seq::fade_running) == 0) {
        seq::set_field(rdram, seq::fade_running, 1);
        // fade_level gets fade_start's raw bits, and current_rec_frame then runs it down.
        seq::set_field(rdram, seq::fade_level, load_u32(rdram, fade_start));
    }
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(current_rec_start_pending) { vexo::return_s32(ctx, start_pending(rdram, ctx) ? 1 : 0); }

// a0 key, a1 routine for the end, a2 routine for the window close: kept for the selected
// entry, or both run at once when the selection did not take.
GAME_FUNCTION(current_rec_select_with_done) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    const std::uint32_t at_end = vexo::arg_u32(ctx, 1);
    const std::uint32_t at_close = vexo::arg_u32(ctx, 2);
    const std::uint32_t scene = call(rdram, ctx, current_rec_select_entry, {key});
    // The selection took when selected_entry now equals key. Otherwise the routines run at once,
    // and null ones are skipped.
    if (seq::field(rdram, seq::selected_entry) == key) {
        // The end routine goes in the first word and the window-close routine in the word at +4.
        seq::set_field(rdram, seq::completion_routines, at_end);
        seq::set_field(rdram, seq::completion_routines + 4, at_close);
    } else {
        if (at_end != 0) abi::call_at(rdram, ctx, at_end, {});
        if (at_close != 0) abi::call_at(rdram, ctx, at_close, {});
    }
    // v0 is current_rec_select_entry's result in both cases.
    vexo::return_s32(ctx, static_cast<std::int32_t>(scene));
}

}  // namespace game
