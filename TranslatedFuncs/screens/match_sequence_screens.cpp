// The four screens that frame a match: the intro that enters the selected mode and counts down,
// the ready screen that counts down again before play, the results after play and the winner.
// Each closes by deferring the front-end action that opens the next one, so the sequence runs
// through the deferred-call stack; in the attract demo (world state 2) any of them leaves the
// sequence for the demo's end action.

#include <cstdint>

#include "../behaviour/fx_system_records.hpp"
#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../math/game_math.hpp"
#include "../player/player_globals.hpp"
#include "../scene/camera_hud_records.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_calls.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ps = player_slot;
namespace ob = uiobj;
using math::bits;

// Handler address for the play screen made by scr_match_play_create; the other four create
// functions pass their handler addresses as literals.
constexpr std::uint32_t in_match_screen_handler = 0x00224AB8;

// Front-end actions the screens defer.
constexpr std::uint32_t open_ready = 0x00418CC0;
// Deferred by the ready screen's changed case on every close, including when it closed at once
// outside bouts.
constexpr std::uint32_t open_in_match = 0x00418D18;
// Deferred before after_results when the results screen goes and no further bout follows.
constexpr std::uint32_t open_winner = 0x00418C94;
// Deferred by every screen when an action button comes in the demo, and at activation by the
// results and winner screens in the demo.
constexpr std::uint32_t demo_end = 0x00418A94;
// The only action the winner screen defers when it goes.
constexpr std::uint32_t after_winner = 0x004184A8;
// Deferred right after open_winner in the results screen's changed case.
constexpr std::uint32_t after_results = 0x00419BA4;
// These three are deferred in the order a, b, c when bouts are on and state_check_and_reset
// returns 0.
constexpr std::uint32_t bout_next_a = 0x004190B0;
constexpr std::uint32_t bout_next_b = 0x00419B80;
constexpr std::uint32_t bout_next_c = 0x00419990;

// Compared with player::world_state by Screen::in_demo.
constexpr std::int32_t demo_world_state = 2;
// In this camera mode draw_clock draws no slot badges and the winner screen draws no icons.
constexpr std::int32_t camera_mode_no_hud = 1;

// Sound ids passed to snd_req_stream_start together with a volume of 1.0 and all_sounds.
constexpr std::uint32_t results_sound = 11209;
constexpr std::uint32_t winner_sound = 11208;
// Passed as the third argument of every stream start and as the only argument of
// snd_req_music_set.
constexpr std::uint32_t all_sounds = 0xFFFFFFFFu;

// Texts.
constexpr std::uint32_t label_format = 0x800F6FC8;
// Every text address below goes through ptr_or_default by way of Screen::text before use.
constexpr std::uint32_t computer_label = 0x800F35B4;
// Chosen by scr_show_player_labels from the contestant's side byte: nonzero picks team_one_text.
constexpr std::uint32_t team_one_text = 0x800F44F0;
constexpr std::uint32_t team_zero_text = 0x800F4504;
// Shown for as long as the intro countdown, since the timer value is passed as its display time.
constexpr std::uint32_t intro_text = 0x800F3BD0;
// Composed with the match's restart_count on the ready screen.
constexpr std::uint32_t ready_format = 0x800F3BE4;
// Filled in with the text_format_value result for each contestant on the results screen.
constexpr std::uint32_t result_value_format = 0x800F3BFC;
// Used when the match's word_1fc holds -1; otherwise winner_format is composed with that slot's
// name.
constexpr std::uint32_t no_winner_text = 0x800F3BBC;
constexpr std::uint32_t winner_format = 0x800F3B14;
// Size of each stack frame a line is composed in: strcpy puts the format in, then text_compose or
// text_compose_fmt fills it.
constexpr std::uint32_t text_buffer_bytes = 104;

// Display times go to hud_show_message as raw float bits through Screen::show.
constexpr float default_display_time = 0.0f;
constexpr float team_display_time = 4.0f;
// Used for each contestant's value line on the results screen.
constexpr float result_display_time = -1.0f;
// Used for the single winner or no-winner line.
constexpr float winner_line_display_time = 100.0f;

// The clock each counting screen draws: scale by video mode, the y factor and the digit size.
struct Clock {
    // Addresses of game floats: the x factor used depends on whether video_mode_word is nonzero,
    // and size goes into all three size arguments.
    std::uint32_t x_factor_high, x_factor_low, y_factor, size;
};
// Read by the intro screen's draw case.
constexpr Clock intro_clock{0x800F7024, 0x800F7028, 0x800F702C, 0x800F7030};
// Read by the ready screen's draw case.
constexpr Clock ready_clock{0x800F70F4, 0x800F70F8, 0x800F70FC, 0x800F7100};

// The countdowns are copied into the object's timer at activation; the draw cases show its whole
// seconds.
constexpr std::uint32_t intro_countdown = 0x800F7020;    // f32
constexpr std::uint32_t winner_countdown = 0x800F7080;   // f32
// The *_min_age doubles are the least object age at which an action button closes the winner or
// results screen.
constexpr std::uint32_t winner_min_age = 0x800F7088;     // f64
constexpr std::uint32_t ready_countdown = 0x800F70D8;    // f32
// Bounds for the ready pulse: at or below the floor it resets to 0, at or above the top it holds
// at ready_ramp_hold.
constexpr std::uint32_t ready_ramp_floor = 0x800F70E0;   // f64
constexpr std::uint32_t ready_ramp_top = 0x800F70E8;     // f64
constexpr std::uint32_t ready_ramp_hold = 0x800F70F0;    // f32
constexpr std::uint32_t results_countdown = 0x800F7150;  // f32
constexpr std::uint32_t results_min_age = 0x800F7158;    // f64

// The ready screen's pulse value.
constexpr std::uint32_t ramp = ob::opacity;

// Bundles memory, context and the screen object so the handlers share one set of helpers; obj is 0
// where no object is needed.
struct Screen {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t obj;

    // Forwards to abi::call with this screen's memory and context.
    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args = {}) const {
        return abi::call(rdram, ctx, f, args);
    }
    // Resolves a game text address through ptr_or_default.
    std::uint32_t text(std::uint32_t address) const { return call(ptr_or_default, {address}); }
    // True when rec48_flag14 returns nonzero; all four screens branch on it.
    bool bouts() const { return call(rec48_flag14) != 0; }
    bool in_demo() const { return vexo::load_s32(rdram, player::world_state) == demo_world_state; }
    // Sends obj_send_message3 to the object and leaves its removal to the changed case.
    void close() const { call(obj_send_message3, {obj}); }
    // Unlike close, removes the object and runs the deferred calls right away, so the deferred
    // action takes effect during this message.
    void finish_with(std::uint32_t action) const {
        call(ui_defer_call, {action});
        call(ui_obj_mark_removed, {obj});
        call(ui_run_deferred);
    }
    // Zeroes the match byte flag_2e; the intro and ready screens both do this at activation.
    void clear_match_byte() const { vexo::store_u8(rdram, mr::at(mr::flag_2e), 0); }
    // The seconds go across as raw float bits, not as a converted integer.
    void show(std::uint32_t hud, std::uint32_t message, float seconds) const {
        call(hud_show_message, {hud, message, bits(seconds)});
    }
    // The f32 age is widened to double and compared with >=, so an age exactly equal to the limit
    // already counts.
    bool older_than(std::uint32_t limit) const {
        return static_cast<double>(vexo::load_f32(rdram, obj + ob::age)) >= vexo::load_f64(rdram, limit);
    }

    // x is frame width times the chosen factor and y is frame height times the y factor; for
    // example, a width of 320 and a factor of 0.5 put x at 160.
    void draw_clock(const Clock& c) const {
        const bool high = call(video_mode_word) != 0;
        const float f = vexo::load_f32(rdram, high ? c.x_factor_high : c.x_factor_low);
        const float x = static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_width)) * f;
        const float y =
            static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_height)) * vexo::load_f32(rdram, c.y_factor);
        const float s = vexo::load_f32(rdram, c.size);
        // The timer is truncated, so 2.7 seconds left draws as 2.
        const auto seconds = abi::truncate_to_s32(vexo::load_f32(rdram, obj + ob::timer));
        call(hud_draw_formatted, {static_cast<std::uint32_t>(seconds), bits(x), bits(y), bits(s), bits(s), bits(s)});
        if (vexo::load_s32(rdram, effect::globals::camera_mode) == camera_mode_no_hud) return;
        // The size goes to hud_draw_slot_badges in float register 12 along with its integer
        // arguments.
        vexo::set_fpr_f32(ctx, 12, s);
        call(hud_draw_slot_badges, {0, 1, 1});
    }
};

// Record of slot k; the loops here walk k from 1 through ps::count.
std::uint32_t contestant(std::uint32_t k) { return ps::record(k); }

// Activation enters the mode and clears the match flags; in bouts the countdown and labels are
// skipped by handling timer_expired at once, which opens the ready screen.
void handle_intro(const Screen& s, std::uint32_t msg) {
    switch (msg) {
        case uimsg::activate:
            s.call(state_enter_mode);
            s.call(match_clear_flag_2d);
            s.clear_match_byte();
            s.call(snd_req_music_set, {all_sounds});
            if (s.bouts()) {
                handle_intro(s, uimsg::timer_expired);
                return;
            }
            // The timer must be set before the show call, which reads it back as the intro text's
            // display time.
            vexo::store_f32(s.rdram, s.obj + ob::timer, vexo::load_f32(s.rdram, intro_countdown));
            vexo::store_u32(s.rdram, mr::restart_word, 1);
            s.show(0, s.text(intro_text), vexo::load_f32(s.rdram, s.obj + ob::timer));
            s.call(scr_show_player_labels);
            return;
        // Only removes and runs the deferred calls: the action to follow was deferred by
        // timer_expired or by the demo buttons.
        case uimsg::changed:
            s.call(ui_obj_mark_removed, {s.obj});
            s.call(ui_run_deferred);
            return;
        case uimsg::draw:
            s.draw_clock(intro_clock);
            return;
        case uimsg::timer_expired:
            s.call(ui_defer_call, {open_ready});
            s.close();
            return;
        // Outside the demo the action buttons are ignored, so only the countdown ends the intro.
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            if (!s.in_demo()) return;
            s.call(ui_defer_call, {demo_end});
            s.close();
            return;
        default:
            return;
    }
}

// For tick, a2 is the address of a float that is read and added twice over to the pulse.
void handle_ready(const Screen& s, std::uint32_t msg, std::uint32_t a2) {
    switch (msg) {
        case uimsg::activate: {
            s.call(match_clear_flag_2d);
            s.clear_match_byte();
            // Outside bouts the screen closes with no countdown, and its changed case still defers
            // open_in_match.
            if (!s.bouts()) {
                s.close();
                return;
            }
            // Flag 2d and byte 2e are cleared again after match_restart, before the countdown
            // starts.
            match_restart(s.rdram, s.ctx);
            s.call(match_clear_flag_2d);
            vexo::store_f32(s.rdram, s.obj + ob::timer, vexo::load_f32(s.rdram, ready_countdown));
            s.clear_match_byte();
            vexo::store_u32(s.rdram, mr::restart_word, 1);
            s.call(scr_show_player_labels);
            abi::StackFrame buffer(s.ctx, text_buffer_bytes);
            s.call(strcpy, {buffer.at(0), s.text(ready_format)});
            // Composes the restart count into the copied format inside the 104-byte frame.
            s.call(text_compose_fmt, {buffer.at(0), vexo::load_u32(s.rdram, mr::at(mr::restart_count)), 0});
            s.show(0, buffer.at(0), default_display_time);
            // The pulse starts from 0 on each activation.
            vexo::store_f32(s.rdram, s.obj + ramp, 0.0f);
            return;
        }
        case uimsg::changed:
            s.call(ui_obj_mark_removed, {s.obj});
            s.call(ui_defer_call, {open_in_match});
            s.call(ui_run_deferred);
            return;
        case uimsg::tick: {
            // v is the pulse plus twice the float at a2; a pulse of 0.3 and a float of 0.1 give
            // 0.5, kept if it lies between floor and top.
            const double v = static_cast<double>(vexo::load_f32(s.rdram, s.obj + ramp)) +
                             2.0 * static_cast<double>(vexo::load_f32(s.rdram, a2));
            float next = static_cast<float>(v);
            // The floor check comes first, so a v at or below the floor gives 0 even if it also
            // reaches the top.
            if (vexo::load_f64(s.rdram, ready_ramp_floor) >= v)
                next = 0.0f;
            else if (v >= vexo::load_f64(s.rdram, ready_ramp_top))
                next = vexo::load_f32(s.rdram, ready_ramp_hold);
            vexo::store_f32(s.rdram, s.obj + ramp, next);
            return;
        }
        case uimsg::draw:
            s.draw_clock(ready_clock);
            return;
        case uimsg::timer_expired:
            s.close();
            return;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // In the demo the deferred demo_end runs during this message; outside it the buttons
            // do nothing.
            if (s.in_demo()) s.finish_with(demo_end);
            return;
        default:
            return;
    }
}

// In the unmarked mode, each active contestant still in the match gets a value line on its own
// HUD; the winner line follows in every mode.
void show_results(const Screen& s) {
    const std::int32_t mode = vexo::load_s32(s.rdram, gs::state_mode);
    if (mode == gs::mode_unmarked) {
        for (std::uint32_t k = 1; k <= ps::count; ++k) {
            const std::uint32_t r = contestant(k);
            // Skips inactive contestants and those whose out_of_match byte is set.
            if (vexo::load_u8(s.rdram, r + ps::active) == 0 || vexo::load_u8(s.rdram, r + ps::out_of_match) != 0)
                continue;
            // The value text is made from the mode and the record's stat_28 word.
            const std::uint32_t value =
                s.call(text_format_value, {static_cast<std::uint32_t>(mode), vexo::load_u32(s.rdram, r + ps::stat_28)});
            abi::StackFrame buffer(s.ctx, text_buffer_bytes);
            s.call(strcpy, {buffer.at(0), s.text(result_value_format)});
            s.call(text_compose, {buffer.at(0), value, 0});
            s.show(s.call(table_word_at, {k}), buffer.at(0), result_display_time);
        }
    }
    abi::StackFrame line(s.ctx, text_buffer_bytes);
    // -1 means no winner; otherwise the value is passed straight to ps::record to find the name.
    const std::int32_t winner = vexo::load_s32(s.rdram, mr::at(mr::word_1fc));
    if (winner == -1) {
        s.call(strcpy, {line.at(0), s.text(no_winner_text)});
    } else {
        s.call(strcpy, {line.at(0), s.text(winner_format)});
        s.call(text_compose, {line.at(0), ps::record(static_cast<std::uint32_t>(winner)) + ps::name, 0});
    }
    s.show(0, line.at(0), winner_line_display_time);
}

void handle_results(const Screen& s, std::uint32_t msg) {
    switch (msg) {
        case uimsg::activate: {
            // The results sound plays only in bouts, and plays even when the demo then ends the
            // screen.
            const bool bouts = s.bouts();
            if (bouts) s.call(snd_req_stream_start, {results_sound, bits(1.0f), all_sounds});
            if (s.in_demo()) {
                s.finish_with(demo_end);
                return;
            }
            const bool time_left = vexo::load_f32(s.rdram, mr::at(mr::time_left)) > 0.0f;
            // Closes at once outside bouts, and in bouts when the mode is unmarked and time_left
            // is not above 0; otherwise the countdown and results are shown.
            if (!(bouts && (vexo::load_s32(s.rdram, gs::state_mode) != gs::mode_unmarked || time_left))) {
                s.close();
                return;
            }
            // Flag 2d is set here and by the winner screen, and cleared by the intro and ready
            // screens.
            s.call(match_set_flag_2d);
            vexo::store_f32(s.rdram, s.obj + ob::timer, vexo::load_f32(s.rdram, results_countdown));
            vexo::store_u32(s.rdram, mr::restart_word, 1);
            show_results(s);
            return;
        }
        case uimsg::changed:
            s.call(ui_obj_mark_removed, {s.obj});
            // state_check_and_reset is called only in bouts, because && stops on false first.
            if (s.bouts() && s.call(state_check_and_reset) == 0) {
                for (std::uint32_t action : {bout_next_a, bout_next_b, bout_next_c}) s.call(ui_defer_call, {action});
            } else {
                for (std::uint32_t action : {open_winner, after_results}) s.call(ui_defer_call, {action});
            }
            s.call(ui_run_deferred);
            return;
        case uimsg::timer_expired:
            s.close();
            return;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // Early presses are ignored, so the results stay up for at least results_min_age.
            if (s.older_than(results_min_age)) s.close();
            return;
        default:
            return;
    }
}

void handle_winner(const Screen& s, std::uint32_t msg) {
    switch (msg) {
        case uimsg::activate:
            s.call(match_set_flag_2d);
            vexo::store_u32(s.rdram, mr::restart_word, 1);
            vexo::store_f32(s.rdram, s.obj + ob::timer, vexo::load_f32(s.rdram, winner_countdown));
            // The winner sound, the music request and the setup happen even when the demo then
            // ends the screen.
            s.call(snd_req_stream_start, {winner_sound, bits(1.0f), all_sounds});
            s.call(snd_req_music_set, {all_sounds});
            if (s.in_demo())
                s.finish_with(demo_end);
            else
                s.call(ui_show_winner_text);
            return;
        case uimsg::changed:
            s.call(ui_obj_mark_removed, {s.obj});
            s.call(ui_defer_call, {after_winner});
            s.call(ui_run_deferred);
            return;
        case uimsg::draw: {
            // A leader of 0 draws nothing; otherwise each active contestant whose second_group
            // byte equals it gets an icon box on its HUD.
            const std::uint32_t leader = s.call(state_reset_get_slot);
            if (vexo::load_s32(s.rdram, effect::globals::camera_mode) == camera_mode_no_hud || leader == 0) return;
            for (std::uint32_t k = 1; k <= ps::count; ++k) {
                const std::uint32_t r = contestant(k);
                if (vexo::load_u8(s.rdram, r + ps::active) == 0 ||
                    vexo::load_u8(s.rdram, r + ps::second_group) != leader)
                    continue;
                s.call(hud_draw_icon_box, {s.call(table_word_at, {k}), bits(1.0f)});
            }
            return;
        }
        case uimsg::timer_expired:
            s.close();
            return;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // As on the results screen, presses before winner_min_age do nothing.
            if (s.older_than(winner_min_age)) s.close();
            return;
        default:
            return;
    }
}

// Creates a UI object run by the given handler and returns it for the create functions to hand
// back.
std::uint32_t create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler) {
    return abi::call(rdram, ctx, ui_obj_create_handler0, {0, handler});
}

}  // namespace

// One line per contestant that may be controlled, on that contestant's HUD view: the port
// number or the computer label before the name, and in the team mode the team's text.
GAME_FUNCTION(scr_show_player_labels) {
    // No screen object is used: only call, text and show are needed.
    const Screen s{rdram, ctx, 0};
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        const std::uint32_t r = contestant(k);
        // Contestants whose may_be_controlled byte is 0 get no label.
        if (vexo::load_u8(rdram, r + ps::may_be_controlled) == 0) continue;
        const std::uint32_t hud = s.call(table_word_at, {k});
        abi::StackFrame buffer(ctx, text_buffer_bytes);
        s.call(strcpy, {buffer.at(0), s.text(label_format)});
        if (vexo::load_u8(rdram, r + ps::controlled) != 0) {
            // The control entry is read signed and shown plus one, so entry 0 reads as port 1.
            const std::int32_t port = vexo::load_s8(rdram, r + ps::control_entry);
            s.call(text_compose_fmt, {buffer.at(0), static_cast<std::uint32_t>(port + 1), 0});
        } else {
            s.call(text_compose, {buffer.at(0), s.text(computer_label), 0});
        }
        // The name is appended after the port number or the computer label.
        s.call(strcat, {buffer.at(0), r + ps::name});
        s.show(hud, buffer.at(0), default_display_time);
        // Only in the team mode does a second message with the team text follow on the same HUD,
        // shown for 4 seconds.
        if (vexo::load_s32(rdram, gs::state_mode) == gs::mode_teams) {
            const bool team = vexo::load_u8(rdram, r + ps::side) != 0;
            s.show(hud, s.text(team ? team_one_text : team_zero_text), team_display_time);
        }
    }
}

// The handlers return 0 for every message, so the default object handling always follows.
GAME_FUNCTION(scr_match_intro_handler) {
    // Argument 0 is the screen object and argument 1 the message.
    handle_intro({rdram, ctx, vexo::arg_u32(ctx, 0)}, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_match_ready_handler) {
    // The ready handler also passes argument 2 through for its tick case.
    handle_ready({rdram, ctx, vexo::arg_u32(ctx, 0)}, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_match_results_handler) {
    handle_results({rdram, ctx, vexo::arg_u32(ctx, 0)}, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_match_winner_handler) {
    handle_winner({rdram, ctx, vexo::arg_u32(ctx, 0)}, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_match_intro_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, 0x004346D0)));
}
GAME_FUNCTION(scr_match_winner_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, 0x00434884)));
}
GAME_FUNCTION(scr_match_ready_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, 0x00434A28)));
}
GAME_FUNCTION(scr_match_results_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, 0x00434C88)));
}
GAME_FUNCTION(scr_match_play_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, in_match_screen_handler)));
}

}  // namespace game
