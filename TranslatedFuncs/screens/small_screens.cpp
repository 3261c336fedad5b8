// Three small screens: the ready check that closes once every player at a controller has
// pressed, the memory notice that shows once when the console's memory is not the plain 4 MiB,
// and the six-object choice screen that remembers the port that chose and can be left backwards.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "port_settings_records.hpp"
#include "results_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace rs = results_screen;
namespace ps = player_slot;

// Each screen has a create function that builds it from a template table with ui_obj_create. Each
// also has a handler that switches on the message and then passes it on to ui_default_handler
// through finish, with a consumed flag. The ready screen keeps one ready word per contestant in
// the results records and closes when the number of set words equals the count from
// rec264_count_active. The notice uses a shown word so that it appears only once. The choice
// screen stores the action's argument in the port settings request word and sets a bit in
// close_flags when it is left with action_c.
constexpr std::uint32_t ready_templates = 0x0043BDDC;
constexpr std::uint32_t ready_template_count = 4;
// A template table and its count, passed together to ui_obj_create. The three create functions
// differ only in these pairs.
constexpr std::uint32_t notice_templates = 0x0043C64C;
constexpr std::uint32_t notice_template_count = 3;
constexpr std::uint32_t choice_templates = 0x0043C990;
constexpr std::uint32_t choice_template_count = 6;

// For this message a2 is an address; the handler writes its result text pointer there when a2 is
// nonzero.
constexpr std::uint32_t msg_result_text = 24;

// Object ids found with obj_find_by_id. The ticker receives closing_done on button input, and the
// text object may get the replay text.
constexpr std::uint32_t ready_ticker_id = 7;
constexpr std::uint32_t ready_text_id = 6;
// A text pointer stored into the ready text object when the match flag_32 byte is set.
constexpr std::uint32_t ready_replay_text = 0x800F35A0;
constexpr std::uint32_t ready_result_text = 0x00411EC0;
// The notice shows only when util_mem_size returns something other than this.
constexpr std::uint32_t plain_memory_size = 0x400000;
// A word copied into the notice screen's timer on activate, whether or not the notice is shown.
constexpr std::uint32_t notice_timer = 0x800F7A24;
constexpr std::uint32_t choice_ticker_id = 3;
// The table given to ui_lookup_pair, together with the focused leaf's id, to produce the choice
// screen's result text.
constexpr std::uint32_t choice_pairs = 0x800F7A30;
// Passed by its bit pattern as the ticker's float argument.
constexpr float default_ticker_speed = -1.0f;

using screen_helpers::bits;
using screen_helpers::call;

// The left-backwards bit in close_flags. Only the choice screen reads it, where it turns the third
// argument of ui_handler_common_b from 1 to 0.
bool left_backwards(const std::uint8_t* rdram, std::uint32_t obj) {
    return (vexo::load_u32(rdram, obj + menu_screen::close_flags) & menu_screen::left_backwards) != 0;
}
void set_left_backwards(std::uint8_t* rdram, std::uint32_t obj) {
    // Sets the bit without touching the other close flags.
    vexo::store_u32(rdram, obj + menu_screen::close_flags,
                    vexo::load_u32(rdram, obj + menu_screen::close_flags) | menu_screen::left_backwards);
}

void send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg) {
    call(rdram, ctx, obj_send_message, {obj, msg, 0, 0});
}

std::uint32_t attach_ticker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t id,
                            std::uint32_t word) {
    // Creates a ticker bound to the screen and a text id, then attaches it to the screen.
    const std::uint32_t w = call(rdram, ctx, ui_ticker_create, {id, screen, word, bits(default_ticker_speed)});
    call(rdram, ctx, ui_obj_attach, {screen, w});
    return w;
}

using menu_screen::is_direction;
using menu_screen::move_focus;

// Counts the ready words set among players 1 to ready_players. The tick compares this count, not
// which players pressed, with the active count.
std::uint32_t ready_count(const std::uint8_t* rdram) {
    std::uint32_t n = 0;
    for (std::uint32_t p = 1; p <= rs::ready_players; ++p)
        if (vexo::load_u32(rdram, rs::ready_flag(p)) != 0) ++n;
    return n;
}

// Every handler ends here. The original arguments go to ui_default_handler with consumed and 1,
// and its result becomes the handler's return value.
std::uint32_t finish(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t consumed) {
    return call(
        rdram, ctx, ui_default_handler,
        {vexo::arg_u32(ctx, 0), consumed, 1, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
}

}  // namespace

GAME_FUNCTION(scr_ready_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 0, 0});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, ready_text_id, 0, 0});
            attach_ticker(rdram, ctx, screen, ready_ticker_id, ready_text_id);
            // All ready words are cleared on activate, so presses from an earlier showing do not
            // count.
            for (std::uint32_t p = 1; p <= rs::ready_players; ++p) vexo::store_u32(rdram, rs::ready_flag(p), 0);
            vexo::store_u32(rdram, screen + uiobj::timer, 0);
            // When the match flag_32 byte is set, the text object shows the replay text instead. A
            // missing object is skipped.
            if (vexo::load_u8(rdram, match_rec::at(match_rec::flag_32)) != 0) {
                const std::uint32_t text = call(rdram, ctx, obj_find_by_id, {screen, ready_text_id});
                if (text != 0) vexo::store_u32(rdram, text + uiobj::text2, ready_replay_text);
            }
            break;
        }
        case uimsg::changed:
            // Changed is reported to finish as consumed.
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, menu_screen::msg_closing_done, 0, 0});
            consumed = 1;
            break;
        case uimsg::tick:
            // While input is blocked the check waits. Otherwise it closes once at least one player
            // is active and the ready count equals the active count. Example: with 2 active
            // players who have both pressed, 2 == 2 and the screen closes; with 0 active players,
            // nothing closes here.
            if ((vexo::load_u32(rdram, screen + uiobj::state) & uiobj::state_input_blocked) == 0) {
                const std::uint32_t n = call(rdram, ctx, rec264_count_active, {});
                if (n > 0 && ready_count(rdram) == n) call(rdram, ctx, obj_send_message3, {screen});
            }
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            // Any button resets the timer to 0 and sends the ticker closing_done.
            send(rdram, ctx, call(rdram, ctx, obj_find_by_id, {screen, ready_ticker_id}),
                 menu_screen::msg_closing_done);
            vexo::store_u32(rdram, screen + uiobj::timer, 0);
            break;
        case uimsg::timer_expired:
            // Timing out marks the screen as left backwards before it closes.
            set_left_backwards(rdram, screen);
            call(rdram, ctx, obj_send_message3, {screen});
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c: {
            // a2 is turned into a player number by util_one_from_index.
            const auto player = static_cast<std::int32_t>(call(rdram, ctx, util_one_from_index, {a2}));
            // Only the four contestants have a ready word.
            if (player >= 1 && player <= static_cast<std::int32_t>(rs::ready_players) &&
                vexo::load_u8(rdram, ps::record(static_cast<std::uint32_t>(player)) + ps::controlled) != 0) {
                const auto p = static_cast<std::uint32_t>(player);
                // A player's panel has id player + 1, so player 1 owns object 2. Focus moves to
                // the panel's first child once the ready word is set.
                const std::uint32_t panel = call(rdram, ctx, obj_find_by_id, {screen, p + 1});
                vexo::store_u32(rdram, rs::ready_flag(p), 1);
                if (panel != 0) call(rdram, ctx, ui_focus_child, {panel, 0});
            }
            // Checked after every action, even an ignored one, so the screen also closes when no
            // player is active.
            if (call(rdram, ctx, rec264_count_active, {}) == 0) call(rdram, ctx, obj_send_message3, {screen});
            break;
        }
        case msg_result_text:
            // The result text is taken through ptr_or_default.
            if (a2 != 0) vexo::store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {ready_result_text}));
            break;
        case menu_screen::msg_closing_done:
            // closing_done runs the deferred calls before the screen is marked removed; the notice
            // does these two steps in the opposite order.
            call(rdram, ctx, ui_run_deferred, {});
            call(rdram, ctx, ui_obj_mark_removed, {screen});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(finish(rdram, ctx, consumed)));
}

GAME_FUNCTION(scr_ready_create) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {ready_templates, ready_template_count, 0})));
}

GAME_FUNCTION(scr_memory_notice_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    std::uint32_t consumed = 0;
    if (msg == uimsg::activate) {
        const std::uint32_t memory = call(rdram, ctx, util_mem_size, {});
        // Shown only when the size differs from 4 MiB and memory_note_shown is 0. The word is then
        // set, so later activations close straight away.
        if (memory != plain_memory_size && vexo::load_u32(rdram, rs::memory_note_shown) == 0) {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 0, 1, 1});
            vexo::store_u32(rdram, rs::memory_note_shown, 1);
        } else {
            // Otherwise the screen sends itself closing_done at once.
            send(rdram, ctx, screen, menu_screen::msg_closing_done);
        }
        vexo::store_u32(rdram, screen + uiobj::timer, vexo::load_u32(rdram, notice_timer));
    } else if (msg == uimsg::changed) {
        call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, menu_screen::msg_closing_done, 1, 1});
        consumed = 1;
    } else if (msg == uimsg::timer_expired) {
        call(rdram, ctx, obj_send_message3, {screen});
    } else if (is_direction(msg)) {
        // Direction messages move the focus and are consumed.
        move_focus(rdram, ctx, screen, msg, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3));
        consumed = 1;
    } else if (msg == menu_screen::msg_closing_done) {
        call(rdram, ctx, ui_obj_mark_removed, {screen});
        call(rdram, ctx, ui_run_deferred, {});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(finish(rdram, ctx, consumed)));
}

GAME_FUNCTION(scr_memory_notice_create) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {notice_templates, notice_template_count, 0})));
}

GAME_FUNCTION(scr_choice6_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::activate:
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 2, 1, 1});
            attach_ticker(rdram, ctx, screen, choice_ticker_id, 0);
            vexo::store_u32(rdram, screen + uiobj::timer, 0);
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b,
                 {screen, 0, left_backwards(rdram, screen) ? 0u : 1u, menu_screen::msg_closing_done, 1, 1});
            consumed = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            send(rdram, ctx, call(rdram, ctx, obj_find_by_id, {screen, choice_ticker_id}),
                 menu_screen::msg_closing_done);
            vexo::store_u32(rdram, screen + uiobj::timer, 0);
            break;
        case uimsg::timer_expired:
            call(rdram, ctx, obj_send_message3, {screen});
            break;
        case uimsg::action_a:
        case uimsg::action_b:
            // action_a and action_b store a2 in the port settings request word and do nothing more
            // here.
            vexo::store_u32(rdram, portset::request, a2);
            break;
        case uimsg::action_c:
            // action_c only marks the screen as left backwards; the next changed message reads
            // that mark.
            set_left_backwards(rdram, screen);
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            move_focus(rdram, ctx, screen, msg, a2, vexo::arg_u32(ctx, 3));
            consumed = 1;
            break;
        case msg_result_text: {
            const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {screen});
            // Skipped when nothing has focus or a2 is 0.
            if (leaf != 0 && a2 != 0)
                vexo::store_u32(
                    rdram, a2,
                    call(rdram, ctx, ui_lookup_pair, {choice_pairs, vexo::load_u32(rdram, leaf + uiobj::id)}));
            break;
        }
        case menu_screen::msg_closing_done:
            // Ending is handed to menu_common with the screen.
            menu_common::transition_ended_or_back(rdram, ctx, screen);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(finish(rdram, ctx, consumed)));
}

GAME_FUNCTION(scr_choice6_create) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {choice_templates, choice_template_count, 0})));
}

}  // namespace game
