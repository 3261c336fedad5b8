// The current camera sequence record: its reset, the per-frame clock and the questions the
// rest of the game asks about the running sequence.

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "sequence_access.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include "../support/abi.hpp"

namespace game {
namespace {

namespace seq = sequence;

constexpr std::uint32_t no_override_b = 0x800F8D60;  // f32, stored at reset
constexpr std::uint32_t clock_rate = 0x800F8D68;     // f64
constexpr std::uint32_t min_time = 0x800F8DAC;       // f32
constexpr std::uint32_t idle_value_a = 0x800F8DB0;   // f32
constexpr std::uint32_t override_a_floor = 0x800F8DB4;
constexpr std::uint32_t track_b_marker = 0x800F8DB8;
constexpr std::uint32_t cleared_override_b = 0x800F8DBC;
constexpr std::uint32_t a0_scale = 0x800F8DC0;

using seq::field;
using seq::field_f32;
using seq::record;
using seq::set_field;
using seq::set_field_f32;

// Writes value into every word from offset first through offset last inclusive, stepping 4 bytes,
// so the field named as the end of a range is written too.
void fill_words(std::uint8_t* rdram, std::uint32_t first, std::uint32_t last, std::uint32_t value) {
    for (std::uint32_t offset = first; offset <= last; offset += 4) set_field(rdram, offset, value);
}

// False whenever the record is inactive; otherwise true while window_start <= time <= window_end,
// inclusive at both ends.
bool in_window(const std::uint8_t* rdram) {
    if (!seq::is_active(rdram)) return false;
    const float time = field_f32(rdram, seq::time);
    return field_f32(rdram, seq::window_start) <= time && time <= field_f32(rdram, seq::window_end);
}

void return_bool(MipsContext* ctx, bool value) { vexo::return_s32(ctx, value ? 1 : 0); }

void return_field(const std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(field(rdram, offset)));
}

// Returns 0 while the record is inactive, which callers cannot tell apart from a stored 0.
void return_field_while_active(const std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset) {
    vexo::return_s32(ctx, seq::is_active(rdram) ? static_cast<std::int32_t>(field(rdram, offset)) : 0);
}

// f12 = the clock's time; f0 of the section-1 track routine.
float track_at_time(std::uint8_t* rdram, MipsContext* ctx, MipsFunction track) {
    return math::call_f32(rdram, ctx, track, field_f32(rdram, seq::time));
}

}  // namespace

// Clears the record in ranges: data_handle through fade_level (active and held included) and
// hold_at_end through return_player go to 0. saved_word..saved_scene and
// switch_scene..selected_entry go to 0xFFFFFFFF, the -1 "none" value, which also sets pending_id
// so current_rec_pending then reports false. completion_routines through override_a, anchor
// included, go to 0.
GAME_FUNCTION(current_rec_reset) {
    constexpr std::uint32_t none = 0xFFFFFFFF;
    fill_words(rdram, seq::data_handle, seq::fade_level, 0);
    fill_words(rdram, seq::hold_at_end, seq::return_player, 0);
    fill_words(rdram, seq::saved_word, seq::saved_scene, none);
    fill_words(rdram, seq::saved_position, seq::saved_area_entry, 0);
    fill_words(rdram, seq::switch_scene, seq::selected_entry, none);
    fill_words(rdram, seq::completion_routines, seq::override_a, 0);
    // override_b is not zeroed like its neighbours; it receives the raw word stored at
    // no_override_b.
    set_field(rdram, seq::override_b, vexo::load_u32(rdram, no_override_b));
    set_field(rdram, seq::loops, 0);
    // Runs after the field clears, so the view rectangle ends up as the screen-sized default
    // rather than the zeros left by any range.
    abi::call(rdram, ctx, current_rec_view_default, {});
    abi::call(rdram, ctx, caption_clear, {});
}

// View word 0 gets the screen width and word 1 the height, in the same order current_rec_view_set
// uses for a0 and a1; words 2 and 3 become 0.
GAME_FUNCTION(current_rec_view_default) {
    set_field(rdram, seq::view_rect + 4, vexo::load_u32(rdram, seq::screen_height));
    set_field(rdram, seq::view_rect, vexo::load_u32(rdram, seq::screen_width));
    set_field(rdram, seq::view_rect + 8, 0);
    set_field(rdram, seq::view_rect + 12, 0);
}

GAME_FUNCTION(current_rec_clock) {
    if (!seq::is_active(rdram)) return;
    const float now = field_f32(rdram, seq::time);
    // previous_time is recorded before the pause and hold checks, so on a paused or held frame it
    // equals time.
    set_field_f32(rdram, seq::previous_time, now);
    // Either the clock_paused byte or the held field stops the advance; held stays set until
    // current_rec_hold_clear.
    if (vexo::load_u8(rdram, seq::clock_paused) != 0 || field(rdram, seq::held) != 0) return;

    // The step is the f64 clock_rate times the f32 frame factor, multiplied in double and then
    // rounded to float.
    const auto step = static_cast<float>(vexo::load_f64(rdram, clock_rate) *
                                         static_cast<double>(vexo::load_f32(rdram, math::frame_time_factor)));
    set_field_f32(rdram, seq::time, now + step);
    // current_rec_trigger is called on every advancing frame once time has reached window_start;
    // nothing here remembers an earlier call.
    if (field_f32(rdram, seq::time) >= field_f32(rdram, seq::window_start)) {
        abi::call(rdram, ctx, current_rec_trigger, {});
    }

    const float time = field_f32(rdram, seq::time);
    const float end = field_f32(rdram, seq::end_time);
    // Only a loops value of exactly 1 wraps; any other value falls through to the clamp.
    if (time < end) return;
    if (field(rdram, seq::loops) == 1) {
        // Wraps by one period, for example end 10.0 and time 10.5 gives 0.5; a step longer than
        // end still leaves time at or past end for the next frame.
        set_field_f32(rdram, seq::time, time - end);
        return;
    }
    // Clamps time to end. A set hold_at_end turns into held once and is then cleared, so the next
    // frame's clock stops at the held check.
    set_field_f32(rdram, seq::time, end);
    if (field(rdram, seq::hold_at_end) != 0) {
        set_field(rdram, seq::held, 1);
        set_field(rdram, seq::hold_at_end, 0);
    }
}

GAME_FUNCTION(current_rec_field38) { return_field(rdram, ctx, seq::active); }
GAME_FUNCTION(current_rec_active_b) { return_field(rdram, ctx, seq::active); }
GAME_FUNCTION(current_rec_field3c) { return_field(rdram, ctx, seq::held); }
// Lets the clock run again; with time already at end and hold_at_end cleared, a non-looping record
// clamps without holding again.
GAME_FUNCTION(current_rec_hold_clear) { set_field(rdram, seq::held, 0); }

// Compares time even when the record is inactive.
GAME_FUNCTION(current_rec_min_time_passed) {
    return_bool(ctx, vexo::load_f32(rdram, min_time) <= field_f32(rdram, seq::time));
}

GAME_FUNCTION(current_rec_pending) { return_bool(ctx, vexo::load_s32(rdram, record(rdram) + seq::pending_id) != -1); }

// Same test as current_rec_follows_player without the follow bit.
GAME_FUNCTION(float_helper_1257) { return_bool(ctx, in_window(rdram)); }

// True when inactive or strictly past window_end; a time equal to window_end still counts as
// inside.
GAME_FUNCTION(current_rec_window_over) {
    return_bool(ctx, !seq::is_active(rdram) || field_f32(rdram, seq::time) > field_f32(rdram, seq::window_end));
}

// True only when the record is inactive and pending_id holds -1.
GAME_FUNCTION(current_rec_check_dc) {
    return_bool(ctx, !seq::is_active(rdram) && vexo::load_s32(rdram, record(rdram) + seq::pending_id) == -1);
}

GAME_FUNCTION(current_rec_follows_player) {
    return_bool(ctx, in_window(rdram) && (field(rdram, seq::follow_flags) & seq::follow_player_bit) != 0);
}

GAME_FUNCTION(current_rec_run_359) {
    if (seq::is_active(rdram)) abi::call(rdram, ctx, current_rec_camera_update, {});
}

// Active records draw the overlay; inactive ones draw the bars only while idle_draw_enabled is
// nonzero; otherwise nothing is drawn.
GAME_FUNCTION(current_rec_draw_s1) {
    if (seq::is_active(rdram)) {
        abi::call(rdram, ctx, current_rec_draw_overlay, {});
    } else if (vexo::load_u32(rdram, seq::idle_draw_enabled) != 0) {
        abi::call(rdram, ctx, current_rec_draw_bars, {});
    }
}

GAME_FUNCTION(current_rec_value_a) {
    float value = vexo::load_f32(rdram, idle_value_a);
    if (seq::is_active(rdram)) {
        const float override_a = field_f32(rdram, seq::override_a);
        // The override wins only when it is strictly greater than the floor word; otherwise track
        // 3 is sampled at the current time.
        value = override_a > vexo::load_f32(rdram, override_a_floor) ? override_a
                                                                     : track_at_time(rdram, ctx, current_rec_track3_at);
    }
    // The result goes to f0; an inactive record yields the idle_value_a word.
    vexo::set_fpr_f32(ctx, 0, value);
}

GAME_FUNCTION(current_rec_value_b) {
    float value = 0.0f;
    if (seq::is_active(rdram)) {
        const float override_b = field_f32(rdram, seq::override_b);
        // override_b equal to the marker word means "use track 4 at the current time"; any other
        // value is returned as is, and an inactive record yields 0.
        value = override_b == vexo::load_f32(rdram, track_b_marker) ? track_at_time(rdram, ctx, current_rec_track4_at)
                                                                    : override_b;
    }
    vexo::set_fpr_f32(ctx, 0, value);
}

GAME_FUNCTION(current_rec_value_a_set) { set_field_f32(rdram, seq::override_a, vexo::fpr_f32(ctx, 12)); }
GAME_FUNCTION(current_rec_value_a_clear) { set_field(rdram, seq::override_a, 0); }
GAME_FUNCTION(current_rec_value_b_set) { set_field_f32(rdram, seq::override_b, vexo::fpr_f32(ctx, 12)); }
// Clearing writes the word at cleared_override_b, a different global from the no_override_b word
// used by reset.
GAME_FUNCTION(current_rec_value_b_clear) {
    set_field(rdram, seq::override_b, vexo::load_u32(rdram, cleared_override_b));
}
// a0 is stored unchecked; only 1 makes current_rec_clock wrap.
GAME_FUNCTION(current_rec_loop_set) { set_field(rdram, seq::loops, vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(current_rec_view_set) {
    // a0 through a3 go to the four view words in order.
    for (unsigned i = 0; i < 4; ++i) set_field(rdram, seq::view_rect + 4 * i, vexo::arg_u32(ctx, i));
}

GAME_FUNCTION(current_rec_a0_scaled) {
    // No active check: value_a0 is scaled even for an inactive record.
    vexo::set_fpr_f32(ctx, 0, field_f32(rdram, seq::value_a0) * vexo::load_f32(rdram, a0_scale));
}

GAME_FUNCTION(current_rec_b0) { return_field(rdram, ctx, seq::value_b0); }
GAME_FUNCTION(current_rec_fielde0) { return_field(rdram, ctx, seq::selected_entry); }

// Returns 1 after enabling; the off setter leaves v0 untouched.
GAME_FUNCTION(current_rec_select_on) {
    vexo::store_u32(rdram, seq::selection_enabled, 1);
    vexo::return_s32(ctx, 1);
}
GAME_FUNCTION(current_rec_select_off) { vexo::store_u32(rdram, seq::selection_enabled, 0); }
GAME_FUNCTION(current_rec_select_state) { vexo::return_s32(ctx, vexo::load_s32(rdram, seq::selection_enabled)); }
GAME_FUNCTION(current_rec_idle_draw_set) { vexo::store_u32(rdram, seq::idle_draw_enabled, vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(current_rec_ac) { return_field_while_active(rdram, ctx, seq::value_ac); }
GAME_FUNCTION(current_rec_a8) { return_field_while_active(rdram, ctx, seq::value_a8); }

}  // namespace game
