// The per-frame driver of all players: input blocks, the player update and the view of each
// player, Start presses turned into front-end calls, and the mode-5 special-type timer.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;
namespace pg = player;

// Player-list record words.
constexpr std::uint32_t list_angle = 0x4C;  // s32 degrees
// The list angle advances by angle_step each frame and wraps to 0 once it reaches full_turn. For
// example, 355 + 5 = 360 is stored as 0, while 350 + 5 = 355 is kept.
constexpr std::int32_t angle_step = 5;
constexpr std::int32_t full_turn = 360;

// Front-end routines started from the frame.
constexpr std::uint32_t demo_end_routine = 0x00418BF4;
constexpr std::uint32_t start_menu_routine = 0x0041876C;
// In the demo world state, any held button bit inside this mask ends the frame through
// demo_end_routine.
constexpr std::uint32_t demo_end_buttons = 0xFF1F;
constexpr std::uint32_t start_button = 0x1000;

// These values are compared with pg::world_state. The demo state allows the demo-ending press. The
// no-start and spin states suppress Start requests, and the spin state also overrides headings
// while drawing.
constexpr std::int32_t world_state_demo = 1;
constexpr std::int32_t world_state_no_start = 2;
constexpr std::int32_t world_state_spin = 3;
// Controller input goes through ctl_map_input only in these two play states. Any other play state
// masks the input by type instead.
constexpr std::int32_t play_state_idle = 0;
constexpr std::int32_t play_state_play = 4;

// The spin override needs both the spin world state and this bit set in spin_enable_word.
constexpr std::uint32_t spin_enable_word = 0x80131F80;
constexpr std::uint32_t spin_enable_bit = 0x10;
constexpr std::uint32_t spin_angle = 0x8010A9F4;  // f32
constexpr std::uint32_t spin_rate = 0x800FE0B8;   // f64
// When a player's own pad shows no Start press, this pad is checked as well, unless start_pressed
// rules it out.
constexpr std::uint32_t shared_pad = 0x80132760;
// Receives -1, or the signed control entry of the player who opened the start menu.
constexpr std::uint32_t start_player = 0x801027B4;  // s32

// Player record words the driver alone reads.
constexpr std::uint32_t source_record = 0xED8;   // observed record, 0 none
// Set to all ones when the start menu is opened for this player.
constexpr std::uint32_t counter_shown = 0x1298;  // s32
constexpr std::uint32_t view_angles = 0xDD0;     // three words copied from the source
constexpr std::uint32_t view_angle_words = 3;

// Mode-5 timer constants.
constexpr std::uint32_t wait_low = 0x800FE0D4;     // f32
constexpr std::uint32_t wait_high = 0x800FE0D8;    // f32
constexpr std::uint32_t timer_rate = 0x800FE0DC;   // f32
constexpr std::uint32_t retry_delay = 0x800FE0E0;  // f32
constexpr std::uint32_t special_moved_text = 0x800F45E4;
// The mask is applied to the first word of the selection record. A record with either masked byte
// nonzero is not a candidate.
constexpr std::uint32_t special_candidate_mask = 0xFFFF00;  // bytes +1 and +2 of the selection record

// Blocked while the record's no_hit_time is positive, or while the play state is anything other
// than idle (0) or play (4). For example, play state 2 sends the input through ctl_mask_by_type.
bool controller_reads_blocked(const std::uint8_t* rdram, std::uint32_t record) {
    const std::int32_t play = load_s32(rdram, pg::world_play_state);
    return load_f32(rdram, record + bigrec::no_hit_time) > 0.0f || (play != play_state_idle && play != play_state_play);
}

// The sel pointer is checked for zero before its observing byte is read.
bool observes(const std::uint8_t* rdram, std::uint32_t record) {
    const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);
    return sel != 0 && load_u8(rdram, sel + pg::sel::observing) != 0;
}

// While the player observes another record, it takes that record's place and view angles.
void copy_observed(std::uint8_t* rdram, std::uint32_t record) {
    // Nothing is copied unless the record observes and has a nonzero source. Position, heading and
    // the view-angle words are copied as raw 32-bit words, so the float bit patterns carry over
    // unchanged.
    const std::uint32_t source = load_u32(rdram, record + source_record);
    if (!observes(rdram, record) || source == 0) return;
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, record + bigrec::pos + 4 * i, load_u32(rdram, source + bigrec::pos + 4 * i));
    store_u32(rdram, record + bigrec::heading, load_u32(rdram, source + bigrec::heading));
    for (std::uint32_t i = 0; i < view_angle_words; ++i)
        store_u32(rdram, record + view_angles + 4 * i, load_u32(rdram, source + view_angles + 4 * i));
}

// The first pass; false when a demo-ending press ended the frame.
bool update_and_draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    // Walks the player list from holder_list_head through next_player until a zero link.
    for (std::uint32_t r = load_u32(rdram, list + bigrec::holder_list_head); r != 0;
         r = load_u32(rdram, r + bigrec::next_player)) {
        call(rdram, ctx, controller_reads_blocked(rdram, r) ? ctl_mask_by_type : ctl_map_input, {r + bigrec::input, r});
        // A demo-ending press runs the deferred routine at once and abandons the frame. Players
        // later in the list are neither updated nor drawn, and the caller skips its remaining
        // steps, including restoring frame_time.
        if (load_s32(rdram, pg::world_state) == world_state_demo &&
            (load_u32(rdram, r + bigrec::buttons_held) & demo_end_buttons) != 0) {
            call(rdram, ctx, ui_defer_call, {demo_end_routine});
            call(rdram, ctx, ui_run_deferred, {});
            return false;
        }
        // The update is skipped while paused, not running or with flag f set, but the player's
        // view is still drawn below.
        if (load_u8(rdram, pg::match_paused) == 0 && load_u8(rdram, pg::match_running) != 0 &&
            load_u8(rdram, pg::match_flag_f) == 0)
            call(rdram, ctx, player_update, {r});

        // The heading is saved so that the spin override changes it only for the draw call.
        const std::uint32_t heading = load_u32(rdram, r + bigrec::heading);
        const bool spin = load_s32(rdram, pg::world_state) == world_state_spin &&
                          (load_u32(rdram, spin_enable_word) & spin_enable_bit) != 0;
        // The angle is computed in double as angle + rate * frame_time. Because the shared spin
        // angle advances once per record, each later player in the list is drawn at a further
        // angle in the same frame.
        if (spin) {
            const float angle = static_cast<float>(static_cast<double>(load_f32(rdram, spin_angle)) +
                                                   vexo::load_f64(rdram, spin_rate) *
                                                       static_cast<double>(load_f32(rdram, pg::frame_time)));
            store_f32(rdram, spin_angle, angle);
            store_f32(rdram, r + bigrec::heading, angle);
        }
        copy_observed(rdram, r);
        call(rdram, ctx, view_frame_draw, {r, r});
        if (spin) store_u32(rdram, r + bigrec::heading, heading);
    }
    return true;
}

// The player's own pad is tried first. In single mode, or while rec264_count_active is nonzero,
// the shared pad is ignored.
bool start_pressed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    if (call(rdram, ctx, input_pressed_start, {load_u32(rdram, record + bigrec::pad)}) != 0) return true;
    if (load_s32(rdram, pg::mode_word) == pg::mode_single || call(rdram, ctx, rec264_count_active, {}) != 0)
        return false;
    return call(rdram, ctx, input_pressed_start, {shared_pad}) != 0;
}

void start_requests(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    for (std::uint32_t r = load_u32(rdram, list + bigrec::holder_list_head); r != 0;
         r = load_u32(rdram, r + bigrec::next_player)) {
        // When current_rec_field38 is nonzero, a new Start press on this record only calls
        // current_rec_skip and moves to the next record.
        if (call(rdram, ctx, current_rec_field38, {}) != 0 &&
            (load_u32(rdram, r + bigrec::buttons_new) & start_button)) {
            call(rdram, ctx, current_rec_skip, {});
            continue;
        }
        if (load_f32(rdram, r + bigrec::no_hit_time) > 0.0f) continue;
        const std::int32_t world_state = load_s32(rdram, pg::world_state);
        if (world_state == world_state_no_start || world_state == world_state_spin) continue;
        if (!start_pressed(rdram, ctx, r)) continue;
        // field38 is tested again because a Start press found through input_pressed_start or the
        // shared pad passes the first test when buttons_new lacks the start bit.
        if (call(rdram, ctx, current_rec_field38, {}) != 0) {
            call(rdram, ctx, current_rec_skip, {});
        } else if (load_u8(rdram, pg::match_flag_c) != 0 && load_u8(rdram, pg::match_paused) == 0 &&
                   load_u8(rdram, pg::match_running) != 0) {
            call(rdram, ctx, snd_req_ambient_off, {});
            call(rdram, ctx, obj_reset_slot, {r + bigrec::ring});
            store_u32(rdram, r + counter_shown, 0xFFFFFFFFu);
            // The control entry is read as a signed byte. An entry of 0xFF therefore becomes -1
            // and is stored as 0xFFFFFFFF, the same value used when no entry applies.
            std::int32_t starter = -1;
            const std::uint32_t sel = load_u32(rdram, r + bigrec::sel);
            if (call(rdram, ctx, rec264_count_active, {}) != 0 && sel != 0)
                starter = static_cast<std::int8_t>(load_u8(rdram, sel + pg::sel::control_entry));
            store_u32(rdram, start_player, static_cast<std::uint32_t>(starter));
            call(rdram, ctx, util_call_routine, {start_menu_routine});
        }
    }
}

// Passes the bounds in float registers 12 and 14 and returns the helper's float result from
// register 0.
float call_random_float(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    call(rdram, ctx, util_float_helper, {});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace

GAME_FUNCTION(player_frame_driver) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    // frame_time is saved here and written back at the end. A callee may therefore change it only
    // for the rest of this frame, and only when the frame is not abandoned.
    const std::uint32_t saved_frame_time = load_u32(rdram, pg::frame_time);
    std::int32_t angle = load_s32(rdram, list + list_angle) + angle_step;
    if (angle >= full_turn) angle = 0;
    store_u32(rdram, list + list_angle, static_cast<std::uint32_t>(angle));

    // Order matters: update and draw, then Start requests, then the pause check, then the mode-5
    // timer.
    if (!update_and_draw(rdram, ctx, list)) return;
    start_requests(rdram, ctx, list);
    call(rdram, ctx, bigrec_list_pause_check, {list});
    call(rdram, ctx, player_mode5_timer, {list});
    store_u32(rdram, pg::frame_time, saved_frame_time);
}

// Does nothing if field38 or float_helper_1257 is nonzero, the mode is not the special type, the
// match is not running, or a special holder is already set (anything but -1).
GAME_FUNCTION(player_mode5_timer) {
    if (call(rdram, ctx, current_rec_field38, {}) != 0 || call(rdram, ctx, float_helper_1257, {}) != 0) return;
    if (load_s32(rdram, pg::mode_word) != pg::mode_special_type || load_u8(rdram, pg::match_running) == 0 ||
        load_s32(rdram, pg::special_holder) != -1)
        return;

    float timer = load_f32(rdram, pg::special_timer);
    // An expired timer is re-armed with a value from util_float_helper between wait_low and
    // wait_high. That call returns without counting down.
    if (timer <= 0.0f) {
        call(rdram, ctx, rec264_apply_pending, {});
        if (call(rdram, ctx, rec264_count_not_b1, {}) == 0) call(rdram, ctx, rec264_clear_b1, {});
        store_f32(rdram, pg::special_timer,
                  call_random_float(rdram, ctx, load_f32(rdram, wait_low), load_f32(rdram, wait_high)));
        return;
    }
    // Counts down by frame_time * timer_rate. For example, 1.0 - 0.5 * 1.0 leaves 0.5 and returns.
    timer -= load_f32(rdram, pg::frame_time) * load_f32(rdram, timer_rate);
    store_f32(rdram, pg::special_timer, timer);
    if (timer > 0.0f) return;
    // Clamped to exactly 0, so the next call that passes the early checks takes the re-arm branch.
    store_f32(rdram, pg::special_timer, 0.0f);

    std::uint32_t candidates[4];
    std::int32_t count = 0;
    // Candidate indices are 1-based, from 1 to 4. Index i reads the selection record at
    // selection_first + selection_size * (i - 1), and the record must be active with both masked
    // bytes zero.
    for (std::uint32_t i = 1; i <= 4; ++i) {
        const std::uint32_t sel = pg::selection_first + pg::selection_size * (i - 1);
        if (load_u8(rdram, sel + pg::sel::slot_active) != 0 && (load_u32(rdram, sel) & special_candidate_mask) == 0)
            candidates[count++] = i;
    }
    // With no candidate, b1 is cleared and the timer is reloaded from retry_delay as a raw word.
    if (count == 0) {
        call(rdram, ctx, rec264_clear_b1, {});
        store_u32(rdram, pg::special_timer, load_u32(rdram, retry_delay));
        return;
    }
    // For example, three candidates ask rand_range for a value from 0 to 2.
    const std::uint32_t k = call(rdram, ctx, rand_range, {0, static_cast<std::uint32_t>(count - 1)});
    // A redirected rand_range may answer outside the range it was given.
    if (k >= static_cast<std::uint32_t>(count)) return;
    // The chosen 1-based index is turned into a player record, which is retyped and shown the
    // message.
    const std::uint32_t player = call(rdram, ctx, table_word_at, {candidates[k]});
    call(rdram, ctx, bigrec_retype_full, {player});
    call(rdram, ctx, hud_show_message, {player, call(rdram, ctx, ptr_or_default, {special_moved_text}), 0});
}

}  // namespace game
