// The match timer object (the on-screen countdown with its warning sounds, overtime and the
// end of the bout), three screen builders, the winner announcement and the pick of the best
// saved entry on the controller pak.

#include <bit>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../screens/screen_helpers.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "match_rules.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ct = player_slot;
namespace ob = uiobj;

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;

// The match record's seconds-left float. Every handler below reads or writes it here, and a value
// of 0 or below means the countdown neither ticks nor draws.
constexpr std::uint32_t time_left = mr::base + mr::time_left;

constexpr std::uint32_t bout_start_sound = 11075;
constexpr std::uint32_t match_start_sound = 11076;
constexpr std::uint32_t two_minutes_sound = 11086;
constexpr std::uint32_t one_minute_sound = 11087;
constexpr std::uint32_t overtime_sound = 11064;
// Indexed by the whole seconds left after the tick. At 3 seconds left the word at offset 4 * (3 -
// 1) = 8 is played.
constexpr std::uint32_t last_seconds_sounds = 0x800F7160;  // 10 words, entry s - 1 for s seconds
constexpr std::uint32_t last_seconds_below = 0x800F71D0;   // f32
// Caps the countdown sounds at the table's ten entries. warning_sound also requires at least 1
// second, so reaching 0 plays nothing from the table.
constexpr std::int32_t last_seconds = 10;
constexpr std::uint32_t overtime_text = 0x800F35FC;

// The front end's mode word; 2 runs the timer as a timed demonstration that actions end.
constexpr std::uint32_t frontend_mode = 0x801660F4;
constexpr std::uint32_t demo_frontend_mode = 2;
// Queued through ui_defer_call by end_demo. The two below are queued in order, a then b, by
// on_changed.
constexpr std::uint32_t demo_end_routine = 0x00418A94;
constexpr std::uint32_t bout_end_routine_a = 0x00418CEC;
constexpr std::uint32_t bout_end_routine_b = 0x00419BA4;

constexpr std::uint32_t draw_scale_high = 0x800F71D4;  // f32, in the high video mode
constexpr std::uint32_t draw_scale_low = 0x800F71D8;   // f32
constexpr std::uint32_t screen_base_x = 0x801149E0;    // words
constexpr std::uint32_t screen_base_y = 0x801149E4;
constexpr std::uint32_t pulse_below = 0x800F71DC;      // f32
constexpr std::uint32_t steady_size = 0x800F71E0;      // f32
constexpr std::uint32_t pulse_rate = 0x800F71F0;       // f32
constexpr std::uint32_t pulse_amplitude = 0x800F71F8;  // f64
constexpr std::uint32_t pulse_base = 0x800F7200;       // f64
// Multiplied with pulse_rate and the frame counter, so sinf receives rate * 25 * frame.
constexpr float pulse_frames = 25.0f;
constexpr std::uint32_t draw_format = 0x800F7208;
constexpr std::uint32_t game_frame_counter = 0x80104E70;

constexpr std::uint32_t pair_templates = 0x0042FBB4;
constexpr std::uint32_t eight_templates = 0x00434108;
// Each template table is passed to ui_obj_create together with the matching count below.
constexpr std::uint32_t pak_templates = 0x00440A68;
constexpr std::uint32_t pair_count = 2;
constexpr std::uint32_t eight_count = 8;
constexpr std::uint32_t pak_count = 18;
// Ids searched by obj_find_by_id under the pak screen's root.
constexpr std::uint32_t pak_ports_id = 3;
constexpr std::uint32_t pak_list_id = 26;
constexpr std::uint32_t pak_first_port_item = 6;

// Bytes reserved for the winner text at the start of the stack frame. The player list used by
// rec264_list_side follows it.
constexpr std::uint32_t winner_buffer_size = 100;
constexpr std::uint32_t no_winner_text = 0x800F3BA8;
constexpr std::uint32_t side_winner_format = 0x800F3B80;
constexpr std::uint32_t player_winner_format = 0x800F3B60;
constexpr std::uint32_t side_record_name = 0x04;    // word of find_record8's record
constexpr std::uint32_t roster_record_name = 0x08;  // word of find_record28's record
// Passed as hud_show_message's float argument, as raw bits.
constexpr float winner_display_time = 100.0f;

// The controller pak's directory: 16 entries of 60 bytes from +8; an entry in use has a
// non-zero word +8 and keeps four progress bytes at +20, the first three of which rank it.
constexpr std::uint32_t pak_dir = 0x80102AD4;
// Entry i starts at dir + 8 + 60 * i, so the last entry (i = 15) starts at dir + 908.
constexpr std::uint32_t pak_entries = 0x08;
constexpr std::uint32_t pak_entry_size = 60;
constexpr std::uint32_t pak_entry_count = 16;
constexpr std::uint32_t pak_entry_used = 0x08;
constexpr std::uint32_t pak_entry_progress = 20;
constexpr std::uint32_t pick_done = 0x04;  // word of the picking record
// Handed to state_or_bits_659c4 when the game's first two progress bytes are both non-zero.
constexpr std::uint32_t progress_bit = 32;

using screen_helpers::bits;

void play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t sound) {
    // Float arguments travel as their raw bits through bits(). The stream is started at 1.0f.
    abi::call(rdram, ctx, snd_req_stream_start, {sound, bits(1.0f), 0xFFFFFFFF});
}

// Leaves the demonstration: the timer goes and the front end's routine runs.
void end_demo(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // The routine is only queued here. It runs in ui_run_deferred, which comes after the timer has
    // been marked removed.
    abi::call(rdram, ctx, ui_defer_call, {demo_end_routine});
    abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

// Without bouts (rec48_flag14 zero), the track is reset and the match-start sound plays. With
// bouts, the track is reset only when restart_count is 1, and the bout sound plays either way.
// Afterwards flag_2e is set to 1.
void on_activate(std::uint8_t* rdram, MipsContext* ctx) {
    const bool bouts = abi::call(rdram, ctx, rec48_flag14, {}) != 0;
    std::uint32_t sound = bout_start_sound;
    if (!bouts || vexo::load_s32(rdram, mr::base + mr::restart_count) == 1) {
        abi::call(rdram, ctx, snd_req_music_set, {abi::call(rdram, ctx, state_pick_track, {1})});
        sound = bouts ? bout_start_sound : match_start_sound;
    }
    play(rdram, ctx, sound);
    abi::call(rdram, ctx, match_clear_flag_2d, {});
    vexo::store_u8(rdram, mr::base + mr::flag_2e, 1);
}

void on_changed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // Reached through obj_send_message3 when time is up or the bout ends. The order is: rumble
    // off, timer marked removed, then the two routines queued and run together.
    abi::call(rdram, ctx, bigrec_list_rumble_off, {bigrec::holder});
    abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
    abi::call(rdram, ctx, ui_defer_call, {bout_end_routine_a});
    abi::call(rdram, ctx, ui_defer_call, {bout_end_routine_b});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

// The warning sound for a tick from t to t2 seconds left, 0 for none.
std::uint32_t warning_sound(const std::uint8_t* rdram, float t, float t2) {
    // A sound plays only when a whole second is crossed. For example, t = 120.3 and t2 = 119.9
    // give s = 120 and s2 = 119, which selects the two-minute sound. Likewise, t = 3.02 and t2 =
    // 2.98 give s = 3 and s2 = 2, which selects table entry 1 once t2 is below last_seconds_below.
    const std::int32_t s = abi::truncate_to_s32(t);
    const std::int32_t s2 = abi::truncate_to_s32(t2);
    if (s == 120 && s2 <= 119) return two_minutes_sound;
    if (s == 60 && s2 < 60) return one_minute_sound;
    if (t2 < load_f32(rdram, last_seconds_below) && s2 < s && s2 >= 1 && s2 <= last_seconds)
        return load_u32(rdram, last_seconds_sounds + 4 * static_cast<std::uint32_t>(s2 - 1));
    return 0;
}

void on_tick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float dt) {
    // The clock counts down only while match_flag_2d is zero. The demonstration check and the end
    // checks below run on every tick regardless.
    if (load_u8(rdram, mr::base + mr::match_flag_2d) == 0) {
        // dt reaches state_update_mode_timers in float register 12, because its word argument list
        // is empty.
        vexo::set_fpr_f32(ctx, 12, dt);
        abi::call(rdram, ctx, state_update_mode_timers, {});
        const float t = load_f32(rdram, time_left);
        if (t > 0.0f) {
            const float t2 = t - dt;
            vexo::store_f32(rdram, time_left, t2);
            // Going below zero clamps the clock to 0 and sends timer_expired. Such a tick skips
            // the warning sounds.
            if (t2 < 0.0f) {
                vexo::store_f32(rdram, time_left, 0.0f);
                abi::call(rdram, ctx, obj_send_message, {obj, uimsg::timer_expired, 0, 0});
            } else if (const std::uint32_t sound = warning_sound(rdram, t, t2); sound != 0) {
                play(rdram, ctx, sound);
            }
        }
    }
    // In the demonstration mode the object's age accumulates dt. With front_value_e4 at 30, the
    // timer ends on the first tick where the age reaches 30.0. A value of 0 or below never ends it
    // this way.
    if (load_u32(rdram, frontend_mode) == demo_frontend_mode) {
        const float age = load_f32(rdram, obj + ob::age) + dt;
        vexo::store_f32(rdram, obj + ob::age, age);
        const std::int32_t lifetime = vexo::load_s32(rdram, gs::front_value_e4);
        if (lifetime > 0 && static_cast<float>(lifetime) <= age) end_demo(rdram, ctx, obj);
    }
    // Either check returning non-zero sends changed to the timer, which on_changed handles by
    // removing it. The second check is skipped when the first returns non-zero.
    if (abi::call(rdram, ctx, state_check_and_reset, {}) != 0 || abi::call(rdram, ctx, state_check_bout_end, {}) != 0)
        abi::call(rdram, ctx, obj_send_message3, {obj});
}

void on_draw(std::uint8_t* rdram, MipsContext* ctx) {
    const float t = load_f32(rdram, time_left);
    if (!(t > 0.0f)) return;
    // The scale applies to both base coordinates. video_mode_word decides which of the two scales
    // is used.
    const float k = load_f32(rdram, abi::call(rdram, ctx, video_mode_word, {}) != 0 ? draw_scale_high : draw_scale_low);
    const float x = static_cast<float>(vexo::load_s32(rdram, screen_base_x)) * k;
    const float y = static_cast<float>(vexo::load_s32(rdram, screen_base_y)) * k;
    float size = load_f32(rdram, steady_size);
    // At or below pulse_below, the size swings as amplitude * sin(rate * 25 * frame) + base,
    // worked out in double and then narrowed to float.
    if (t <= load_f32(rdram, pulse_below)) {
        const auto frame = static_cast<float>(vexo::load_s32(rdram, game_frame_counter));
        const float wave = math::call_sinf(rdram, ctx, load_f32(rdram, pulse_rate) * pulse_frames * frame);
        size = static_cast<float>(vexo::load_f64(rdram, pulse_amplitude) * static_cast<double>(wave) +
                                  vexo::load_f64(rdram, pulse_base));
    }
    const std::uint32_t format = load_u32(rdram, draw_format);
    // The whole seconds are truncated, so 9.7 shows 9. The same format word fills two of the
    // arguments.
    abi::call(rdram, ctx, hud_draw_formatted,
              {static_cast<std::uint32_t>(abi::truncate_to_s32(t)), bits(x), bits(y), format, format, bits(size)});
}

void on_time_up(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // The clock is pinned at 0 before any return, so even the flag_2f early exit leaves the timer
    // hidden and stopped.
    vexo::store_f32(rdram, time_left, 0.0f);
    if (load_u8(rdram, mr::base + mr::flag_2f) != 0) return;
    // A non-zero match_check_end means overtime: the text is shown with time 0.0, the overtime
    // sound plays, and the timer object stays. Otherwise the match stops and changed removes the
    // timer.
    if (abi::call(rdram, ctx, match_check_end, {}) != 0) {
        const std::uint32_t text = abi::call(rdram, ctx, ptr_or_default, {overtime_text});
        abi::call(rdram, ctx, hud_show_message, {0, text, bits(0.0f)});
        play(rdram, ctx, overtime_sound);
        return;
    }
    abi::call(rdram, ctx, match_stop_checked, {});
    abi::call(rdram, ctx, obj_send_message3, {obj});
}

}  // namespace

// a0 object, a1 message, a2 param, a3 extra.
GAME_FUNCTION(ui_match_timer_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::activate:
            on_activate(rdram, ctx);
            break;
        case uimsg::changed:
            on_changed(rdram, ctx, obj);
            break;
        case uimsg::tick:
            // For tick, param is the address of the float dt, not dt itself.
            on_tick(rdram, ctx, obj, load_f32(rdram, param));
            // Only tick reports 1. Every other message reports 0, even one that was acted on.
            result = 1;
            break;
        case uimsg::draw:
            on_draw(rdram, ctx);
            break;
        case uimsg::timer_expired:
            on_time_up(rdram, ctx, obj);
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // Action messages end the timer only in the demonstration mode; in any other mode they
            // are ignored.
            if (load_u32(rdram, frontend_mode) == demo_frontend_mode) end_demo(rdram, ctx, obj);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

// a0 passed to the first template's creation: v0 the root.
GAME_FUNCTION(ui_screen_pair_build) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, ui_obj_create, {pair_templates, pair_count, arg_u32(ctx, 0)})));
}

GAME_FUNCTION(ui_screen_eight_build) {
    // Works the same way as the pair builder, but with eight templates and 0 in place of a0.
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create, {eight_templates, eight_count, 0})));
}

// v0 the controller pak's save screen: port items, the slot grid and the two cursors.
GAME_FUNCTION(ui_screen_cursor_build) {
    const std::uint32_t root = abi::call(rdram, ctx, ui_obj_create, {pak_templates, pak_count, 0});
    // A lookup that fails gives 0. That object's cursor word is then not stored, but its selector
    // or grid call and its attach call still run.
    const std::uint32_t ports = abi::call(rdram, ctx, obj_find_by_id, {root, pak_ports_id});
    const std::uint32_t list = abi::call(rdram, ctx, obj_find_by_id, {root, pak_list_id});
    abi::call(rdram, ctx, ui_add_port_selector, {ports, pak_first_port_item});
    abi::call(rdram, ctx, pak_build_slot_grid, {list});
    // The box attaches to the root and the brackets attach to the slot list. Each is also stored
    // in its parent's cursor word.
    const std::uint32_t box = abi::call(rdram, ctx, ui_cursor_box_create, {});
    abi::call(rdram, ctx, ui_obj_attach, {root, box});
    if (root != 0) vexo::store_u32(rdram, root + ob::cursor, box);
    const std::uint32_t brackets = abi::call(rdram, ctx, ui_cursor_brackets_create, {});
    abi::call(rdram, ctx, ui_obj_attach, {list, brackets});
    if (list != 0) vexo::store_u32(rdram, list + ob::cursor, brackets);
    vexo::return_s32(ctx, static_cast<std::int32_t>(root));
}

// a0 passed to the standings: announces the winning side, its only player, or that nobody
// won. A single-player side whose player is not found is not announced.
GAME_FUNCTION(ui_show_winner_text) {
    // A side of 0 from state_reset_get_slot means nobody won.
    const std::uint32_t side = abi::call(rdram, ctx, state_reset_get_slot, {arg_u32(ctx, 0)});
    // The frame holds the 100-byte text followed by one word per player slot.
    abi::StackFrame frame(ctx, winner_buffer_size + 4 * player_slot::count);
    const std::uint32_t buffer = frame.at(0);
    const std::uint32_t players = frame.at(winner_buffer_size);
    if (side == 0) {
        abi::call(rdram, ctx, strcpy, {buffer, abi::call(rdram, ctx, ptr_or_default, {no_winner_text})});
    } else {
        // An invalid side returns without showing anything.
        if (!match_rules::valid_side(side)) return;
        std::uint32_t name = 0;
        std::uint32_t format = 0;
        // side_sizes is indexed from side 1, so side 2 reads its byte at +1. Two or more players
        // on the side name the side record; fewer name the one player's roster record.
        if (load_u8(rdram, mr::base + mr::side_sizes + side - 1) >= 2) {
            name = load_u32(rdram, abi::call(rdram, ctx, find_record8, {side}) + side_record_name);
            format = side_winner_format;
        } else {
            // Exactly one player must be listed for the side. Any other count shows nothing.
            if (abi::call(rdram, ctx, rec264_list_side, {side, players}) != 1) return;
            const std::uint32_t p = load_u32(rdram, players);
            if (!match_rules::valid_player(static_cast<std::int32_t>(p))) return;
            const std::uint32_t roster =
                abi::call(rdram, ctx, find_record28, {load_u8(rdram, ct::record(p) + ct::marker)});
            name = load_u32(rdram, roster + roster_record_name);
            format = player_winner_format;
        }
        const std::uint32_t shown_name = abi::call(rdram, ctx, ptr_or_default, {name});
        // The chosen format is copied into the buffer, then text_compose combines it with the
        // name.
        abi::call(rdram, ctx, strcpy, {buffer, abi::call(rdram, ctx, ptr_or_default, {format})});
        abi::call(rdram, ctx, text_compose, {buffer, shown_name, 0});
    }
    // Shown for 100.0 in all three cases that reach this line.
    abi::call(rdram, ctx, hud_show_message, {0, buffer, bits(winner_display_time)});
}

// a0 picking record: once, the progress bytes of the pak's best entry become the game's.
GAME_FUNCTION(ui_pick_highest_entry) {
    const std::uint32_t rec = arg_u32(ctx, 0);
    // pick_done is set only once a used entry has been seen. An empty pak therefore lets later
    // calls try again.
    if (load_u32(rdram, rec + pick_done) != 0) return;
    // A non-zero result from the directory read leaves the game's progress bytes untouched.
    if (abi::call(rdram, ctx, pak_read_directory, {}) != 0) return;
    const std::uint32_t dir = load_u32(rdram, pak_dir);
    if (dir != 0) {
        std::uint32_t best = 0;
        bool seen = false;
        for (std::uint32_t i = 0; i < pak_entry_count; ++i) {
            const std::uint32_t e = dir + pak_entries + pak_entry_size * i;
            if (load_u32(rdram, e + pak_entry_used) == 0) continue;
            // The game's progress bytes are zeroed once, on the first used entry. If no entry is
            // used, they keep their earlier values.
            if (!seen) {
                seen = true;
                vexo::store_u32(rdram, rec + pick_done, 1);
                for (std::uint32_t b = 0; b < 4; ++b) vexo::store_u8(rdram, gs::state_progress_word + b, 0);
            }
            const std::uint32_t sum = load_u8(rdram, e + pak_entry_progress) +
                                      load_u8(rdram, e + pak_entry_progress + 1) +
                                      load_u8(rdram, e + pak_entry_progress + 2);
            // Only a strictly larger sum wins, so ties keep the earlier entry. Because best starts
            // at 0, an entry whose three bytes are all zero is never copied.
            if (sum <= best) continue;
            best = sum;
            for (std::uint32_t b = 0; b < 4; ++b)
                vexo::store_u8(rdram, gs::state_progress_word + b, load_u8(rdram, e + pak_entry_progress + b));
        }
    }
    // This runs even when nothing was picked. The bit is set whenever the first two progress bytes
    // are both non-zero, whatever their source.
    if (load_u8(rdram, gs::state_progress_word) != 0 && load_u8(rdram, gs::state_progress_word + 1) != 0)
        abi::call(rdram, ctx, state_or_bits_659c4, {progress_bit});
}

}  // namespace game
