// The title menu's root handler: it waits, and when nobody acts before its countdown runs out it
// leaves for one of three unattended sequences chosen at random. A button on item 7 or 8 binds
// the front end to the controller that pressed.

#include <algorithm>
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
#include "setup_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ms = menu_screen;
using ms::call;

constexpr std::uint32_t all_ports = 15;
constexpr std::uint32_t common_id = 3;
constexpr std::uint32_t ticker_id = 4;
constexpr std::uint32_t help_texts = 0x800F7350;
constexpr std::uint32_t binding_item_a = 7;
constexpr std::uint32_t binding_item_b = 8;

// Game data floats: the countdown when the menu opens and after a button, and how far it is
// cut while the first hidden combination is held.
constexpr std::uint32_t first_countdown = 0x800F7414;
constexpr std::uint32_t button_countdown = 0x800F7418;
constexpr std::uint32_t held_countdown = 0x800F741C;

// The unattended sequences.
constexpr std::int32_t demonstration_chance = 40;
constexpr std::int32_t four_step_chance = 80;
constexpr std::uint32_t demonstration_start = 0x00417E24;
constexpr std::uint32_t front_b = 0x00418218;
constexpr std::uint32_t scene_screen_140 = 0x0021ECB0;
constexpr std::uint32_t hide_model_view = 0x00419B2C;
constexpr std::uint32_t fade_box_in = 0x00419990;
constexpr std::uint32_t demonstration_percent = 100;

using screen_helpers::bits;

bool first_pad_holds(const std::uint8_t* rdram, std::uint32_t combination) {
    return vexo::load_u32(rdram, ms::first_pad_buttons) == combination;
}

void defer(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> routines) {
    for (std::uint32_t r : routines) call(rdram, ctx, ui_defer_call, {r});
}

// Nobody acted in time: the screen stops taking buttons and leaves for a sequence.
void leave_unattended(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    const auto r = static_cast<std::int32_t>(call(rdram, ctx, rand_range, {1, 100}));
    vexo::store_u32(rdram, screen + uiobj::state,
                    vexo::load_u32(rdram, screen + uiobj::state) | uiobj::state_input_blocked);
    if (first_pad_holds(rdram, ms::title_demo_combination)) {
        vexo::store_u32(rdram, gs::front_value_e4, demonstration_percent);
        vexo::store_u32(rdram, gs::front_value_e4, 0);
        defer(rdram, ctx, {demonstration_start});
    } else if (r <= demonstration_chance) {
        vexo::store_u32(rdram, gs::front_value_e4, demonstration_percent);
        defer(rdram, ctx, {demonstration_start});
    } else if (r <= four_step_chance) {
        defer(rdram, ctx, {front_b, scene_screen_140, hide_model_view, fade_box_in});
    } else {
        defer(rdram, ctx, {fade_box_in, front_b});
    }
    call(rdram, ctx, obj_send_message3, {screen});
}

}  // namespace

GAME_FUNCTION(scr_title_menu_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        call(rdram, ctx, ui_set_enabled_ports, {all_ports});
        call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 2, 1});
        call(rdram, ctx, ui_handler_common_c, {screen, 1, common_id, 2, 1});
        call(rdram, ctx, ui_obj_attach,
             {screen, call(rdram, ctx, ui_ticker_create, {ticker_id, screen, 0, bits(-1.0f)})});
        vexo::store_u32(rdram, setup_screen::ui_gate_flag, 1);
        vexo::store_f32(rdram, screen + uiobj::timer, vexo::load_f32(rdram, first_countdown));
    } else if (msg == uimsg::changed) {
        call(rdram, ctx, ui_handler_common_b, {screen, 0, 1, ms::msg_closing_done, 2, 1});
        handled = 1;
    } else if (msg == uimsg::tick) {
        if (first_pad_holds(rdram, ms::title_hurry_combination))
            vexo::store_f32(
                rdram, screen + uiobj::timer,
                std::min(vexo::load_f32(rdram, screen + uiobj::timer), vexo::load_f32(rdram, held_countdown)));
    } else if (msg == uimsg::button_down || msg == uimsg::button_up) {
        menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
        if (msg == uimsg::button_down)
            vexo::store_f32(rdram, screen + uiobj::timer, vexo::load_f32(rdram, button_countdown));
    } else if (msg == uimsg::timer_expired) {
        leave_unattended(rdram, ctx, screen);
    } else if (msg == uimsg::action_a || msg == uimsg::action_b) {
        const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {screen});
        vexo::store_u32(rdram, ms::ui_bigrec_key, a2);
        if (leaf != 0) {
            const std::uint32_t id = vexo::load_u32(rdram, leaf + uiobj::id);
            if (id == binding_item_a || id == binding_item_b) call(rdram, ctx, ui_enable_single_port, {a2});
        }
    } else {
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, help_texts, menu_common::Closing::removes_then_runs,
                                  handled);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

}  // namespace game
