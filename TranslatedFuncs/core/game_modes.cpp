// The game-mode handlers: making the next mode current, requesting mode changes, the
// small enter, update and draw handlers of the mode table, and a text-list drawer.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_fade.hpp"
#include "game_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include <bit>

#include "../state/game_state_records.hpp"

namespace game {

namespace {

using abi::call;
using abi::call_at;
namespace R = game_record;
namespace fw = frame_words;

constexpr std::uint32_t pressed_events = 0x80132814;  // combined controller, latched presses
constexpr std::uint32_t start_button = 0x1000;
constexpr std::uint32_t front_end_started = 0x80104EBC;
constexpr std::uint32_t play_flag = 0x80125224;
constexpr std::uint32_t play_word_a = 0x80104E60;
constexpr std::uint32_t play_floats[] = {0x80104E84, 0x80104E7C, 0x80104E80};
constexpr std::uint32_t front_end_mode = game_state::state_mode;
constexpr std::uint32_t play_enter_hook_flag = 0x801660FC;
constexpr std::uint32_t scene_entry_flags[] = {0x80165B5D, 0x80165B79};
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t front_end_routine = 0x00417FF8;
constexpr std::uint32_t world_effects = 0x80131CB0;
constexpr std::uint32_t player_list = 0x80164770;
constexpr std::uint32_t player_record_flag = 0x6E1;
constexpr std::uint32_t scale_x = 0x801149E8;
constexpr std::uint32_t scale_y = 0x801149EC;
constexpr std::uint32_t text_state_a = 0x8015B160;
constexpr std::uint32_t text_state_b = 0x8015B164;
// Y positions given in lines are scaled by screen height over this count: y 111 on a 240-line
// screen gives 111 x 240 / 222 = 120.
constexpr std::int32_t text_lines = 222;

constexpr std::uint32_t text_scale_low = 0x800FB130;   // double
constexpr std::uint32_t text_scale_high = 0x800FB138;  // double
constexpr std::uint32_t text_scale_y = 0x800FB140;     // double
constexpr std::uint32_t text_unit = 0x800FB148;
constexpr std::uint32_t time_scale = 0x800FB14C;
constexpr std::uint32_t play_float_start = 0x800FB154;
constexpr std::uint32_t play_blank_time = 0x800FB158;
constexpr std::uint32_t reset_y_scale = 0x800FB15C;
constexpr std::uint32_t vi_mode_plain = 0x8010BE20;
constexpr std::uint32_t vi_mode_other = 0x8010C0A0;
constexpr std::uint32_t gamma_off = 2;
constexpr std::uint32_t text_font = 2;
// mode_switch_pending acts only when the frame credit equals this.
constexpr std::uint32_t switch_credit = 2;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Same as game_fade_out_to: the level is kept, and frame_fade_update performs the switch to the
// transition mode once the fade-out ends.
void fade_out_to(std::uint8_t* rdram, std::uint32_t r, std::uint32_t mode) {
    vexo::store_u8(rdram, r + R::fade_state, R::fade_out);
    vexo::store_u32(rdram, r + R::next_mode, mode);
}

}  // namespace

// a0 game record: leaves the transition mode for the next mode and runs its enter handler,
// once the frame credit is full and no reset is pending.
GAME_FUNCTION(mode_switch_pending) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // Both conditions must hold; otherwise nothing changes.
    if (word(rdram, r + R::frame_credit) != switch_credit || word(rdram, r + R::reset_pending) != 0) return;
    const std::uint32_t mode = word(rdram, r + R::next_mode);
    // The clock restarts so that time requests of the new mode count from its start.
    vexo::store_f32(rdram, r + R::clock, 0.0f);
    vexo::store_u32(rdram, r + R::mode, mode);
    call(rdram, ctx, current_rec_release, {});
    call(rdram, ctx, snd_req_stop_all_except, {0xFFFFFFFF});
    call(rdram, ctx, input_rumble_req_a, {0});
    // The entry for mode m starts at 0x80104EC0 + 12 x m; for mode 2 the enter word is at
    // 0x80104ED8. A zero word means the mode has no enter handler.
    const std::uint32_t enter = word(rdram, mode_table::address + mode_table::entry_size * mode + mode_table::enter);
    if (enter != 0) call_at(rdram, ctx, enter, {r});
}

// a0 game record, a1 time (float bits), a2 mode after the time, a3 mode on a press (0 =
// none); v0 = 1 when a fade-out was started.
GAME_FUNCTION(mode_request_after_time) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const float time = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const std::uint32_t on_press = vexo::arg_u32(ctx, 3);
    // Any latched press counts here, not only Start; clearing pressed_events consumes it, so later
    // checks see none until new presses are latched.
    if (word(rdram, pressed_events) != 0 && on_press != 0) {
        fade_out_to(rdram, r, on_press);
        vexo::store_u32(rdram, pressed_events, 0);
        vexo::return_s32(ctx, 1);
    } else if (vexo::load_f32(rdram, r + R::clock) > time * vexo::load_f32(rdram, time_scale)) {
        fade_out_to(rdram, r, vexo::arg_u32(ctx, 2));
        vexo::return_s32(ctx, 1);
    } else {
        vexo::return_s32(ctx, 0);
    }
}

// a0 game record, a1 next mode, a2 mode on Start (0 = none); v0 = 2 fading out towards
// a2, 1 the current record is not ready, 0 the transition mode was entered.
GAME_FUNCTION(mode_enter_checked) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t on_start = vexo::arg_u32(ctx, 2);
    // Start takes priority over the readiness check, and the whole pressed word is cleared, not
    // only Start's bit.
    if ((word(rdram, pressed_events) & start_button) != 0 && on_start != 0) {
        fade_out_to(rdram, r, on_start);
        vexo::store_u32(rdram, pressed_events, 0);
        vexo::return_s32(ctx, 2);
        return;
    }
    // A zero result leaves the mode and fade untouched.
    if (call(rdram, ctx, current_rec_check_dc, {}) == 0) {
        vexo::return_s32(ctx, 1);
        return;
    }
    fade::begin_transition(rdram, r, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, 0);
}

// a0 game record, a1 entry key; v0 = 1 when a scene entry was selected.
GAME_FUNCTION(mode_enter_scene_entry) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, front_end_mode, 0);
    for (std::uint32_t flag : scene_entry_flags) vexo::store_u8(rdram, flag, 1);
    call(rdram, ctx, viewset_init, {r + R::pool_a, 1});
    call(rdram, ctx, plist_build, {r + R::pool_b, 1});
    call(rdram, ctx, scene_setup, {world, 0, 0});
    // Negative means no entry; the pools and scene set-up above have already run by then.
    const auto entry = static_cast<std::int32_t>(call(rdram, ctx, current_rec_select_entry, {key}));
    if (entry < 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    call(rdram, ctx, world_reload_buffers, {world, word(rdram, r + R::cartridge_word)});
    // The entry goes in bitwise inverted: entry 0 becomes 0xFFFFFFFF, entry 2 becomes 0xFFFFFFFD.
    call(rdram, ctx, world_set_state_1ce3c, {world, ~static_cast<std::uint32_t>(entry), 0});
    call(rdram, ctx, world_load_buffer_a, {world});
    call(rdram, ctx, world_load_buffer_b, {world});
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(mode_frame_plain) { call(rdram, ctx, main_frame_begin, {vexo::arg_u32(ctx, 0)}); }

GAME_FUNCTION(mode_reset_world) {
    call(rdram, ctx, game_reset_pools, {vexo::arg_u32(ctx, 0), 0});
    call(rdram, ctx, scene_setup, {world, 0, 0});
    vexo::store_u32(rdram, front_end_started, 0);
}

GAME_FUNCTION(mode_start_front_end) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The routine runs only after the fade has finished, and only once until mode_reset_world
    // clears front_end_started.
    if (vexo::load_u8(rdram, r + R::fade_state) != R::fade_none || word(rdram, front_end_started) != 0) return;
    vexo::store_u32(rdram, front_end_started, 1);
    call(rdram, ctx, util_call_routine, {front_end_routine});
}

GAME_FUNCTION(mode_frame_clear) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, frame_clear_dl, {r, word(rdram, fw::screen_width), word(rdram, fw::screen_height)});
    // Once the routine has started, the plain frame is begun on top of the cleared list.
    if (word(rdram, front_end_started) != 0) call(rdram, ctx, main_frame_begin, {r});
}

// a0 game record: the enter handler of play.
GAME_FUNCTION(mode_enter_game) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, play_flag, 0);
    vexo::store_u32(rdram, fw::frames_submitted, 0);
    call(rdram, ctx, frame_input_step, {});
    // Its result is used as the pool index for both pools.
    const std::uint32_t front_end_idle = call(rdram, ctx, mode_flag_test, {});
    call(rdram, ctx, game_reset_pools, {r, front_end_idle});
    call(rdram, ctx, s0_entries_reset, {});
    call(rdram, ctx, texview_reset, {});
    vexo::store_u32(rdram, play_word_a, 0);
    // The start value is copied as raw bits into each of the three words.
    for (std::uint32_t f : play_floats) vexo::store_u32(rdram, f, word(rdram, play_float_start));
    call(rdram, ctx, world_reload_buffers, {world, word(rdram, r + R::cartridge_word)});
    call(rdram, ctx, world_set_state_1ce3c, {world, word(rdram, r + R::params), 0});
    // Only outside the front-end mode does play start with the blank timer running.
    if (word(rdram, front_end_mode) == 0) vexo::store_u32(rdram, r + R::blank_timer, word(rdram, play_blank_time));
    if (word(rdram, play_enter_hook_flag) != 0) call(rdram, ctx, progress_apply, {});
    // The third play parameter decides whether the player record found at table index 0 gets its
    // flag byte set; a zero player is skipped.
    if (word(rdram, front_end_mode) == 0 && word(rdram, r + R::params + 8) != 0) {
        const std::uint32_t player = call(rdram, ctx, table_word_at, {0});
        if (player != 0) vexo::store_u8(rdram, player + player_record_flag, 1);
    }
    // The parameters are consumed here: they are reset to 0xFFFFFFFF, 0, 0, 0, with the last
    // passed on the stack.
    call(rdram, ctx, game_store_params_28840, {r, 0xFFFFFFFF, 0, 0, 0});
    call(rdram, ctx, ui_run_deferred, {});
}

GAME_FUNCTION(mode_handler_empty) {}
GAME_FUNCTION(mode_handler_empty_b) {}

// a0 game record: while a reset is pending, the video mode, scale and features of the
// reset screen.
GAME_FUNCTION(mode_set_video) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // Nothing changes unless a reset is pending.
    if (word(rdram, r + R::reset_pending) == 0) return;
    const bool other = call(rdram, ctx, video_mode_word, {}) != 0;
    call(rdram, ctx, osViSetMode, {other ? vi_mode_other : vi_mode_plain});
    // osViSetYScale takes its float in f12, so the register is set before a call with no integer
    // arguments.
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, reset_y_scale));
    call(rdram, ctx, osViSetYScale, {});
    call(rdram, ctx, osViSetSpecialFeatures, {gamma_off});
}

GAME_FUNCTION(mode_current_rec_ready) {
    // While play_flag is 0, the record is reported not ready without being asked.
    if (word(rdram, play_flag) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, call(rdram, ctx, current_rec_field3c, {}) != 0 ? 1 : 0);
}

GAME_FUNCTION(mode_release_requests) {
    call(rdram, ctx, req_list_c, {world_effects});
    call(rdram, ctx, bigrec_list_release_requests, {player_list});
}

// a0 game record, a1 clear first, a2 zero-terminated list of texts, a3 x; stack: y in
// lines of a 222-line screen, line step, x scale and y scale (floats).
GAME_FUNCTION(mode_draw_text_list) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t list = vexo::arg_u32(ctx, 2);
    const std::uint32_t x = vexo::arg_u32(ctx, 3);
    const auto line_step = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 1));
    const float x_scale = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 2));
    const float y_scale = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 3));
    const auto height = static_cast<std::int32_t>(word(rdram, fw::screen_height));
    // Integer division truncates: y 100 on a 240-line screen gives 24000 / 222 = 108.
    auto y = abi::div_s32_unguarded(static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0)) * height,
                                    text_lines).quotient;

    if (vexo::arg_u32(ctx, 1) != 0) {
        call(rdram, ctx, frame_clear_dl, {r, word(rdram, fw::screen_width), word(rdram, fw::screen_height)});
    }
    call(rdram, ctx, gfx2d_load_texture, {text_font});
    const double sx = static_cast<double>(vexo::load_f32(rdram, scale_x) * x_scale);
    const double sy = static_cast<double>(vexo::load_f32(rdram, scale_y) * y_scale);
    // Screens taller than 222 lines use the high scale factor for x; y always uses text_scale_y.
    const double d = vexo::load_f64(rdram, height > text_lines ? text_scale_high : text_scale_low);
    const float text_x_scale = static_cast<float>(sx * d);
    const float text_y_scale = static_cast<float>(sy * vexo::load_f64(rdram, text_scale_y));
    // The two scales reach gfx2d_set_pair_b8 in f12 and f14, the float argument registers.
    vexo::set_fpr_f32(ctx, 12, text_x_scale);
    vexo::set_fpr_f32(ctx, 14, text_y_scale);
    call(rdram, ctx, gfx2d_set_pair_b8, {});
    const std::uint32_t unit = word(rdram, text_unit);
    // Both text state words get the same unit word, which is also passed with each string.
    vexo::store_u32(rdram, text_state_a, unit);
    vexo::store_u32(rdram, text_state_b, unit);

    // Each list word is a text address, and the first zero word ends the list; an empty list draws
    // nothing, but the clear and set-up still run.
    for (std::uint32_t at = list; word(rdram, at) != 0; at += 4) {
        call(rdram, ctx, gfx2d_draw_string,
             {word(rdram, at), x, static_cast<std::uint32_t>(y), 0xFF, 1, 1, unit, unit});
        // The advance is added in float and truncated on each line, so fractions are lost: y 120
        // with step 10 and scale 0.95 gives 129.5, kept as 129.
        y = abi::truncate_to_s32(static_cast<float>(y) + static_cast<float>(line_step) * text_y_scale);
    }
}

}  // namespace game
