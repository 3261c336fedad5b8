#pragma once
// What the menu screens' root handlers do alike: the message cases they share (a focus move that
// sounds only when the focused item changed, the focused item's help text, the end of the closing
// transition), the button messages that restart the screen's ticker, and a dialog an item's
// action leaves pending until the screen shows it.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/memory.hpp"

namespace game::menu_common {

// The closing transition has ended: the screen goes and the step deferred before it runs.
inline void transition_ended(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    screen_helpers::call(rdram, ctx, ui_obj_mark_removed, {screen});
    screen_helpers::call(rdram, ctx, ui_run_deferred, {});
}

// The closing transition has ended on a screen that can be left backwards: the deferred step
// runs, or the way back when the screen was left backwards, and the screen goes.
inline void transition_ended_or_back(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    screen_helpers::call(rdram, ctx, ui_run_deferred_or_back,
                         {menu_screen::left_backwards_set(rdram, screen) ? 0u : 1u});
    screen_helpers::call(rdram, ctx, ui_obj_mark_removed, {screen});
}

// How a root handler ends its closing transition in the shared cases.
enum class Closing {
    removes_then_runs,  // transition_ended
    runs_or_back,       // transition_ended_or_back
    own,                // the handler answers the closing message itself
};

// A handler without a help text list.
inline constexpr std::uint32_t no_help = 0;

// The cases the menu roots share: a direction moves the focus (and is handled), the text request
// answers with the focused item's help from the (id, text) list `help_pairs` unless that is
// `no_help`, and the closing message ends the transition as `closing` says. Other messages are
// left alone.
inline void shared_cases(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t msg,
                         std::uint32_t a2, std::uint32_t a3, std::uint32_t help_pairs, Closing closing,
                         std::uint32_t& handled) {
    if (menu_screen::is_direction(msg)) {
        menu_screen::move_focus(rdram, ctx, screen, msg, a2, a3);
        handled = 1;
    } else if (msg == menu_screen::msg_text_request) {
        if (help_pairs != no_help) menu_screen::answer_text_request(rdram, ctx, screen, help_pairs, a2);
    } else if (msg == menu_screen::msg_closing_done) {
        if (closing == Closing::removes_then_runs) transition_ended(rdram, ctx, screen);
        if (closing == Closing::runs_or_back) transition_ended_or_back(rdram, ctx, screen);
    }
}

// A button went down or up: the screen's ticker (its descendant `ticker_id`) starts its count again.
inline void restart_ticker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t ticker_id) {
    screen_helpers::call(rdram, ctx, obj_send_message,
                         {screen_helpers::call(rdram, ctx, ui_obj_find_descendant, {screen, ticker_id}),
                          menu_screen::msg_closing_done, 0, 0});
}

// Attaches a pending dialog under the screen's descendant `host_id`, opens it for all four
// controllers and moves the focus to it.
inline void show_dialog(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t host_id,
                        std::uint32_t dialog) {
    const std::uint32_t host = screen_helpers::call(rdram, ctx, ui_obj_find_descendant, {screen, host_id});
    screen_helpers::call(rdram, ctx, ui_obj_attach, {host, dialog});
    screen_helpers::call(rdram, ctx, ui_popup_open, {dialog, 15, 0});
    screen_helpers::call(rdram, ctx, ui_focus_child, {screen, host});
}

// The focused item acts on the message; a dialog its action built and left in the word `pending`
// is then shown under `host_id` and the word cleared.
inline void act_then_show_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t msg,
                                  std::uint32_t a2, std::uint32_t a3, std::uint32_t host_id, std::uint32_t pending) {
    screen_helpers::call(rdram, ctx, obj_call_handler, {screen, msg, a2, a3});
    const std::uint32_t dialog = vexo::load_u32(rdram, pending);
    if (dialog != 0) {
        show_dialog(rdram, ctx, screen, host_id, dialog);
        vexo::store_u32(rdram, pending, 0);
    }
}

}  // namespace game::menu_common
