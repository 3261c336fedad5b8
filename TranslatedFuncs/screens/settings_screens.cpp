// The root handlers of the sound, preset, timed and item screens. They share one skeleton:
// opening and closing through the framework, passing direction moves to the focused row, the
// control widget's help-text query, and the finish that runs the next deferred action. The sound
// screen also starts and stops the preview music; the preset and item screens turn their record
// into the custom preset when the player changed it away from its preset's defaults.

#include <bit>
#include <cstdint>
#include <optional>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "settings_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ss = settings_screen;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t msg_finish = 30;
constexpr std::uint32_t msg_help_text = 24;
constexpr std::uint32_t flag_aborted = 0x20000000;

// What the four screens hand the framework; `widget` is absent on the timed screen.
struct Screen {
    std::uint32_t open_arg;    // sixth argument of ui_handler_common_a
    std::uint32_t mark_child;  // ui_handler_common_c's child id and second id
    std::uint32_t mark_second;
    std::optional<std::uint32_t> widget;  // the control widget's id
    std::uint32_t widget_kind;
    std::uint32_t close_arg;   // fifth argument of ui_handler_common_b
    std::uint32_t help_texts;  // (id, text) list, 0 none
    std::uint32_t default_sounds;
    bool moves_sideways;  // whether 22 and 23 move the focus too
};

constexpr Screen sound_screen{2, 3, 2, 4, 0, 2, 0x800F82D4, 0, false};
constexpr Screen preset_screen{1, 3, 1, 4, 3, 1, 0x800F8394, 1, true};
constexpr Screen timed_screen{2, 3, 2, std::nullopt, 0, 2, 0, 1, false};
constexpr Screen item_screen{10, 11, 10, 12, 11, 10, 0x800F8940, 1, true};

// Game data.
constexpr std::uint32_t timed_countdown = 0x800F88BC;      // f32, the timed screen's time at opening
constexpr std::uint32_t timed_limit = 0x800F88C0;          // f64, what a confirm cuts it to
constexpr std::uint32_t fader_open = 0x800F8374;           // f32
constexpr std::uint32_t fader_closed_silent = 0x800F8378;  // f32, closing without a chosen track
constexpr std::uint32_t fader_closed_music = 0x800F837C;   // f32
constexpr std::uint32_t fader_music_row = 0x800F8380;      // f32, while a music-bearing row has the focus

// Rows of the sound screen whose focus raises the fader.
constexpr std::uint32_t music_level_row = 5;
constexpr std::uint32_t music_row = 8;

constexpr std::int32_t custom_preset = 18;
constexpr std::int32_t custom_items = 11;

using screen_helpers::bits;
using screen_helpers::call;

bool keeps_music(const std::uint8_t* rdram) {
    return load_s32(rdram, gs::state_mode) != 0 && load_u8(rdram, ss::keep_music_flag) != 0;
}

void sound_opened(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, snd_req_ambient_off, {});
    const std::uint32_t music =
        keeps_music(rdram) ? load_u32(rdram, ss::kept_music) : call(rdram, ctx, snd_req_music_key, {});
    store_u32(rdram, ss::screen_music, music);
    store_u32(rdram, ss::preview_music, music);
    if (load_u8(rdram, ss::keep_music_flag) != 0) store_f32(rdram, ss::music_fader, load_f32(rdram, fader_open));
    call(rdram, ctx, snd_req_set_nonpositional, {1});
}

void sound_closed(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, snd_req_stop_all_except, {0xFFFFFFFFu});
    call(rdram, ctx, snd_req_set_nonpositional, {0});
    const std::int32_t music = load_s32(rdram, ss::screen_music);
    call(rdram, ctx, snd_req_music_set, {static_cast<std::uint32_t>(music > 1 ? music : 1)});
    store_f32(rdram, ss::music_fader, load_f32(rdram, music >= 2 ? fader_closed_music : fader_closed_silent));
    if (keeps_music(rdram)) store_u32(rdram, ss::kept_music, static_cast<std::uint32_t>(music));
}

// A record that no longer equals the defaults of its preset becomes the custom preset; the
// custom preset itself is never compared.
void settle_preset(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t size, MipsFunction fill,
                   std::int32_t custom) {
    const std::int32_t preset = load_s32(rdram, record);
    if (preset == custom) return;
    abi::StackFrame frame(ctx, size);
    call(rdram, ctx, fill, {frame.at(0), static_cast<std::uint32_t>(preset)});
    if (call(rdram, ctx, memcmp, {frame.at(0), record, size}) != 0)
        store_u32(rdram, record, static_cast<std::uint32_t>(custom));
}

void set_aborted(std::uint8_t* rdram, std::uint32_t obj) {
    store_u32(rdram, obj + menu_screen::close_flags, load_u32(rdram, obj + menu_screen::close_flags) | flag_aborted);
}

// The timed screen's confirm: a positive countdown is cut to the limit.
void cut_countdown(std::uint8_t* rdram, std::uint32_t obj) {
    const float left = load_f32(rdram, obj + uiobj::timer);
    if (left <= 0.0f) return;
    const double limit = vexo::load_f64(rdram, timed_limit);
    if (static_cast<double>(left) > limit) store_f32(rdram, obj + uiobj::timer, static_cast<float>(limit));
}

std::int32_t run(std::uint8_t* rdram, MipsContext* ctx, const Screen& s) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const bool sound = &s == &sound_screen;
    const bool timed = &s == &timed_screen;
    call(rdram, ctx, ui_return_zero, {});
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate:
            if (sound) store_u32(rdram, ss::sound_word_b00, 0);
            call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, s.open_arg, 1});
            call(rdram, ctx, ui_handler_common_c, {obj, 1, s.mark_child, s.mark_second, 1});
            if (s.widget) {
                const std::uint32_t w =
                    call(rdram, ctx, ui_ticker_create, {*s.widget, obj, s.widget_kind, bits(-1.0f)});
                call(rdram, ctx, ui_obj_attach, {obj, w});
            }
            if (sound) sound_opened(rdram, ctx);
            store_f32(rdram, obj + uiobj::timer, timed ? load_f32(rdram, timed_countdown) : 0.0f);
            break;
        case uimsg::changed:
            if (&s == &preset_screen)
                settle_preset(rdram, ctx, gs::state_mode_options, gs::mode_options::size, state_mode_options_defaults,
                              custom_preset);
            if (&s == &item_screen)
                settle_preset(rdram, ctx, gs::state_item_settings, gs::item_settings::size,
                              state_item_settings_defaults, custom_items);
            call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, msg_finish, s.close_arg, 1});
            if (sound) sound_closed(rdram, ctx);
            handled = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            if (!s.widget) break;
            call(rdram, ctx, obj_send_message,
                 {call(rdram, ctx, ui_obj_find_descendant, {obj, *s.widget}), msg_finish, 0, 0});
            store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            if (!timed) set_aborted(rdram, obj);
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            if (!timed) break;
            if (msg == uimsg::action_c) set_aborted(rdram, obj);
            cut_countdown(rdram, obj);
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right: {
            const bool sideways = msg == uimsg::navigate_left || msg == uimsg::navigate_right;
            if (timed || (sideways && !s.moves_sideways)) break;
            const std::uint32_t before = call(rdram, ctx, obj_focus_leaf, {obj});
            call(rdram, ctx, obj_call_handler, {obj, msg, a2, a3});
            handled = 1;
            const std::uint32_t after = call(rdram, ctx, obj_focus_leaf, {obj});
            if (after != before) call(rdram, ctx, ui_play_sound_504, {});
            if (sound) {
                // A move that leaves no focused object has no row id to look at.
                const std::uint32_t id = after != 0 ? load_u32(rdram, after + uiobj::id) : 0;
                const bool music_focus = after != 0 && (id == music_row || id == music_level_row);
                store_f32(rdram, ss::music_fader, music_focus ? load_f32(rdram, fader_music_row) : 0.0f);
            }
            break;
        }
        case msg_help_text:
            if (s.help_texts == 0) break;
            if (const std::uint32_t f = call(rdram, ctx, obj_focus_leaf, {obj}); f != 0)
                store_u32(rdram, a2, call(rdram, ctx, ui_lookup_pair, {s.help_texts, load_u32(rdram, f + uiobj::id)}));
            break;
        case msg_finish:
            call(rdram, ctx, ui_obj_mark_removed, {obj});
            if (timed && (load_u32(rdram, obj + menu_screen::close_flags) & flag_aborted) != 0)
                call(rdram, ctx, ui_deferred_clear, {});
            call(rdram, ctx, ui_run_deferred, {});
            break;
        default:
            break;
    }
    return static_cast<std::int32_t>(
        call(rdram, ctx, ui_default_handler, {obj, handled, s.default_sounds, msg, a2, a3}));
}

}  // namespace

GAME_FUNCTION(ui_sound_screen_handler) { vexo::return_s32(ctx, run(rdram, ctx, sound_screen)); }
GAME_FUNCTION(ui_preset_screen_handler) { vexo::return_s32(ctx, run(rdram, ctx, preset_screen)); }
GAME_FUNCTION(ui_timed_screen_handler) { vexo::return_s32(ctx, run(rdram, ctx, timed_screen)); }
GAME_FUNCTION(ui_item_screen_handler) { vexo::return_s32(ctx, run(rdram, ctx, item_screen)); }

}  // namespace game
