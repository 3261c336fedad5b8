// The menu screen that can ask a two-choice confirmation: its handler, creator and the dialog a
// menu action builds and leaves pending until the screen shows it; the routine the dialog's
// first choice runs, the object that acts on the outcome when it closes, and two menu actions.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;

// The 16 templates scr_tree_create_a builds the screen from.
constexpr std::uint32_t templates = 0x0042FEB4;
constexpr std::uint32_t template_count = 16;
// Help-text table passed to the shared cases.
constexpr std::uint32_t help_pairs = 0x800F6970;
// The text the confirmation choice box shows.
constexpr std::uint32_t dialog_text = 0x800F42B4;

// Ticker restarted on every button down or up.
constexpr std::uint32_t ticker_id = 3;
// The child that act_then_show_pending shows a pending dialog in.
constexpr std::uint32_t dialog_host_id = 19;
constexpr std::uint32_t marker_id = 18;
constexpr std::uint32_t marker_ports = 4;

// Routine the choice box runs for its first choice.
constexpr std::uint32_t confirm_yes_routine = 0x00430C40;
// Deferred by scr_confirm_yes.
constexpr std::uint32_t next_stage_routine = 0x00418618;
constexpr std::uint32_t option_list_step = 0x00419408;
constexpr std::uint32_t item_list_step = 0x004194B8;

// Root child focused after a confirmed close; the declined id is focused otherwise.
constexpr std::uint32_t root_focus_confirmed = 0;
constexpr std::uint32_t root_focus_declined = 17;

using screen_helpers::call;

// Drops through ui_defer_and_drop(0), then defers the given step.
void defer_after_running_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t step) {
    call(rdram, ctx, ui_defer_and_drop, {0});
    call(rdram, ctx, ui_defer_call, {step});
}

}  // namespace

GAME_FUNCTION(scr_tree_create_a) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_menu_dialog_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, marker_id, marker_ports});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 2, marker_id, marker_ports});
            const std::uint32_t ticker =
                call(rdram, ctx, ui_ticker_create, {ticker_id, screen, 2, std::bit_cast<std::uint32_t>(-1.0f)});
            call(rdram, ctx, ui_obj_attach, {screen, ticker});
            // Clears any dialog left pending, so the screen shows only a dialog built after it
            // activated.
            vexo::store_u32(rdram, ms::ui_pending_dialog, 0);
            break;
        }
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, ms::msg_closing_done, marker_id, marker_ports});
            handled = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
            break;
        case uimsg::action_b:
            // The item's action may just have built a dialog.
            menu_common::act_then_show_pending(rdram, ctx, screen, msg, a2, a3, dialog_host_id, ms::ui_pending_dialog);
            handled = 1;
            break;
        default:
            // Every other message goes through the shared cases, whose closing removes the screen
            // and then runs the deferred calls.
            menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, help_pairs,
                                      menu_common::Closing::removes_then_runs, handled);
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

// A dialog whose second choice holds the focus first, starting transparent, kept pending for
// the menu to show.
GAME_FUNCTION(scr_confirm_dialog_build) {
    const std::uint32_t dialog = call(rdram, ctx, ui_choice_box_create, {dialog_text, 0, confirm_yes_routine, 0, 0});
    // Scale and alpha 0 make the dialog start invisible.
    call(rdram, ctx, ui_popup_scale_alpha,
         {dialog, std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(0.0f)});
    vexo::store_u32(rdram, ms::ui_pending_dialog, dialog);
    // Resets the outcome, so a close counts as declined unless scr_confirm_yes runs first.
    vexo::store_u32(rdram, ms::ui_dialog_confirmed, 0);
}

// Sets the flag the result handler reads when the dialog closes, besides deferring the next stage.
GAME_FUNCTION(scr_confirm_yes) {
    call(rdram, ctx, ui_defer_call, {next_stage_routine});
    vexo::store_u32(rdram, ms::ui_dialog_confirmed, 1);
}

// On changed it reads the outcome: a confirmed one clears the slots, passes the parent to
// obj_send_message3 and focuses root child 0; a declined one focuses child 17.
GAME_FUNCTION(scr_confirm_result_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::changed: {
            result = 1;
            const std::uint32_t root = call(rdram, ctx, ui_obj_root, {obj});
            if (vexo::load_u32(rdram, ms::ui_dialog_confirmed) != 0) {
                call(rdram, ctx, ui_slots_clear, {});
                call(rdram, ctx, obj_send_message3, {vexo::load_u32(rdram, obj + uiobj::parent)});
                call(rdram, ctx, ui_focus_child_by_id, {root, root_focus_confirmed});
            } else {
                call(rdram, ctx, ui_focus_child_by_id, {root, root_focus_declined});
            }
            break;
        }
        case uimsg::layout: {
            // The first child shows only while the object has fewer than two children.
            const std::uint32_t first = vexo::load_u32(rdram, obj + uiobj::first_child);
            if (first == 0) break;
            const bool shown = static_cast<std::int32_t>(call(rdram, ctx, ui_obj_child_count, {obj})) < 2;
            // The visible bit is cleared and then set again from `shown`: with one child the first
            // shows, with two it hides.
            const std::uint32_t state = vexo::load_u32(rdram, first + uiobj::state) & ~uiobj::state_visible;
            vexo::store_u32(rdram, first + uiobj::state, state | (shown ? uiobj::state_visible : 0u));
            break;
        }
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // The three actions go to the object's own handler and are claimed.
            call(rdram, ctx, obj_call_handler, {obj, msg, a2, a3});
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// Only action_b is forwarded and claimed; any other message returns 0.
GAME_FUNCTION(scr_pass_select_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg != uimsg::action_b) return vexo::return_s32(ctx, 0);
    call(rdram, ctx, obj_call_handler, {obj, msg, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(scr_action_defer_a) { defer_after_running_step(rdram, ctx, option_list_step); }
GAME_FUNCTION(scr_action_defer_b) { defer_after_running_step(rdram, ctx, item_list_step); }

}  // namespace game
