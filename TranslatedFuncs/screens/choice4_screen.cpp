// The four-way choice screen: four items that store 0..3 in the menu-choice word. It opens on
// the item of the stored value, closes forward after a confirmation and backwards on leaving or
// when its countdown runs out.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ms = menu_screen;
using ms::call;

// ui_obj_create receives this template address, the count 7 and 0, and its result is returned as
// v0.
constexpr std::uint32_t templates = 0x00436608;
constexpr std::uint32_t template_count = 7;
constexpr std::uint32_t help_texts = 0x800F7350;
constexpr std::uint32_t common_id = 3;
constexpr std::uint32_t ticker_id = 4;
// Item ids of the values 0..3; any other stored value opens on the item of 1.
constexpr std::uint32_t first_item_id = 12;
constexpr std::uint32_t choice_count = 4;
// Equal to the item id of value 1 (12 + 1), so an out-of-range stored value opens on the same item
// as 1.
constexpr std::uint32_t fallback_item_id = 13;

using screen_helpers::bits;

// The stored word is compared unsigned. Value 2 gives item 14, while 7 or 0xFFFFFFFF fall back to
// item 13.
std::uint32_t item_of_stored_value(const std::uint8_t* rdram) {
    const std::uint32_t value = vexo::load_u32(rdram, gs::state_menu_choice);
    return value < choice_count ? first_item_id + value : fallback_item_id;
}

// Writes the choice and also returns it in v0.
void store_choice(std::uint8_t* rdram, MipsContext* ctx, std::int32_t value) {
    vexo::store_u32(rdram, gs::state_menu_choice, static_cast<std::uint32_t>(value));
    vexo::return_s32(ctx, value);
}

}  // namespace

GAME_FUNCTION(scr_choice4_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_choice4_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Set to 1 only for changed and action_b; shared_cases may set it too, and finish receives it.
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        // Activation also attaches a ticker made with -1.0, zeroes the timer and then moves the
        // focus to the item of the stored value.
        call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 2, 1});
        call(rdram, ctx, ui_handler_common_c, {screen, 1, common_id, 2, 1});
        call(rdram, ctx, ui_obj_attach,
             {screen, call(rdram, ctx, ui_ticker_create, {ticker_id, screen, 0, bits(-1.0f)})});
        vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
        call(rdram, ctx, ui_focus_child_by_id, {screen, item_of_stored_value(rdram)});
    } else if (msg == uimsg::changed) {
        // The third argument is 0 when the screen was marked as left backwards, otherwise 1.
        call(rdram, ctx, ui_handler_common_b,
             {screen, 0, ms::left_backwards_set(rdram, screen) ? 0u : 1u, ms::msg_closing_done, 2, 1});
        handled = 1;
    } else if (msg == uimsg::button_down || msg == uimsg::button_up) {
        // Any button press or release restarts the ticker and zeroes the timer.
        menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
        vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
    } else if (msg == uimsg::timer_expired) {
        // Here the message is sent before the mark; action_c marks first and sends afterwards.
        call(rdram, ctx, obj_send_message3, {screen});
        ms::mark_left_backwards(rdram, screen);
    } else if (msg == uimsg::action_b) {
        // The message is first forwarded through obj_call_handler with a2 and a3; this case sets
        // no backwards mark.
        call(rdram, ctx, obj_call_handler, {screen, msg, a2, a3});
        call(rdram, ctx, obj_send_message3, {screen});
        handled = 1;
    } else if (msg == uimsg::action_c) {
        ms::mark_left_backwards(rdram, screen);
        call(rdram, ctx, obj_send_message3, {screen});
    } else {
        // All other messages go to the shared cases, which get this screen's help texts and the
        // runs_or_back closing rule.
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, help_texts, menu_common::Closing::runs_or_back,
                                  handled);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

// The items' routines; the first stores its value and leaves the result alone.
GAME_FUNCTION(state_set_menu_choice_0) { vexo::store_u32(rdram, gs::state_menu_choice, 0); }
// Items 13 to 15 use store_choice, so these three routines return their value.
GAME_FUNCTION(state_set_menu_choice_1) { store_choice(rdram, ctx, 1); }
GAME_FUNCTION(state_set_menu_choice_2) { store_choice(rdram, ctx, 2); }
GAME_FUNCTION(state_set_menu_choice_3) { store_choice(rdram, ctx, 3); }

}  // namespace game
