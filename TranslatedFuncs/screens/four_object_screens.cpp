// Three small screens of four objects each, and the two root handlers their templates name: a
// plain one that always shows its screen, and a gated one that shows only while the gate flag
// is set and otherwise finishes at once, recording on closing whether it was left backwards.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "setup_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace su = setup_screen;

constexpr std::uint32_t templates_a = 0x0042B770;
constexpr std::uint32_t templates_b = 0x0042B8C0;
constexpr std::uint32_t templates_c = 0x0042BA10;
constexpr std::uint32_t template_count = 4;

// The closing duration as a word: 1 is the smallest positive float, so the transition ends at its
// first tick.
constexpr std::uint32_t instant_duration = 1;

using screen_helpers::call;

bool left_backwards(const std::uint8_t* rdram, std::uint32_t obj) {
    return (vexo::load_u32(rdram, obj + menu_screen::close_flags) & menu_screen::left_backwards) != 0;
}

void open(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, 1, 1});
    call(rdram, ctx, ui_handler_common_c, {obj, 1, 2, 1, 1});
}

// The messages both handlers treat alike; returns whether `msg` was one of them.
bool close_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg) {
    if (msg == uimsg::action_c)
        vexo::store_u32(rdram, obj + menu_screen::close_flags,
                        vexo::load_u32(rdram, obj + menu_screen::close_flags) | menu_screen::left_backwards);
    if (msg != uimsg::action_a && msg != uimsg::action_b && msg != uimsg::action_c) return false;
    call(rdram, ctx, obj_send_message3, {obj});
    return true;
}

std::uint32_t create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templates) {
    return call(rdram, ctx, ui_obj_create, {templates, template_count, 0});
}

}  // namespace

GAME_FUNCTION(scr_four_a_create) { vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, templates_a))); }
GAME_FUNCTION(scr_four_b_create) { vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, templates_b))); }
GAME_FUNCTION(scr_four_c_create) { vexo::return_s32(ctx, static_cast<std::int32_t>(create(rdram, ctx, templates_c))); }

GAME_FUNCTION(scr_gated_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t consumed = 0;
    if (msg == uimsg::activate) {
        if (vexo::load_s32(rdram, su::ui_gate_flag) != 0) {
            open(rdram, ctx, obj);
            vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
        } else {
            call(rdram, ctx, obj_send_message, {obj, menu_screen::msg_closing_done, 0, 0});
        }
    } else if (msg == uimsg::changed) {
        vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
        vexo::store_u32(rdram, su::ui_gate_flag, left_backwards(rdram, obj) ? 0xFFFFFFFFu : 0u);
        call(rdram, ctx, ui_handler_common_b, {obj, instant_duration, 0, menu_screen::msg_closing_done, 1, 1});
        consumed = 1;
    } else if (msg == menu_screen::msg_closing_done) {
        call(rdram, ctx, ui_obj_mark_removed, {obj});
        call(rdram, ctx, ui_run_deferred_or_back, {left_backwards(rdram, obj) ? 0u : 1u});
    } else {
        close_request(rdram, ctx, obj, msg);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

GAME_FUNCTION(scr_plain_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t consumed = 0;
    if (msg == uimsg::activate) {
        open(rdram, ctx, obj);
    } else if (msg == uimsg::changed) {
        call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, menu_screen::msg_closing_done, 1, 1});
        consumed = 1;
    } else if (msg == menu_screen::msg_closing_done) {
        call(rdram, ctx, ui_obj_mark_removed, {obj});
        call(rdram, ctx, ui_run_deferred, {});
    } else {
        close_request(rdram, ctx, obj, msg);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

}  // namespace game
