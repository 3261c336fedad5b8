// The set-up options screen of the game set-up path, where the mode, its limit and time, extra
// time, the entry and the option preset are chosen, with the entry item's gate and the preset's
// picture.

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

constexpr std::uint32_t templates = 0x004382BC;
constexpr std::uint32_t template_count = 32;
constexpr std::uint32_t help_texts = 0x800F752C;
constexpr std::uint32_t first_focus_id = 13;
constexpr std::uint32_t ticker_target_id = 2;
constexpr std::uint32_t common_id = 17;
constexpr std::uint32_t ticker_id = 3;

using screen_helpers::bits;

}  // namespace

GAME_FUNCTION(scr_setup_options_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_setup_options_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        call(rdram, ctx, ui_focus_child_by_id, {screen, first_focus_id});
        call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, common_id, 4});
        call(rdram, ctx, ui_handler_common_c, {screen, 1, ticker_target_id, common_id, 4});
        call(rdram, ctx, ui_obj_attach,
             {screen, call(rdram, ctx, ui_ticker_create, {ticker_id, screen, ticker_target_id, bits(-1.0f)})});
        vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
    } else if (msg == uimsg::changed) {
        call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, ms::msg_closing_done, common_id, 4});
        handled = 1;
    } else if (msg == uimsg::button_down || msg == uimsg::button_up) {
        menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
        vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
    } else if (msg == uimsg::timer_expired || msg == uimsg::action_c) {
        ms::mark_left_backwards(rdram, screen);
        call(rdram, ctx, obj_send_message3, {screen});
    } else {
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, help_texts, menu_common::Closing::runs_or_back,
                                  handled);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

// The entry item closes the screen on a button only while the current entry can be played.
GAME_FUNCTION(scr_entry_gate_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if ((msg == uimsg::action_a || msg == uimsg::action_b) &&
        call(rdram, ctx, table24_has_world_entries, {vexo::load_u32(rdram, gs::state_entry_current)}) != 0)
        call(rdram, ctx, obj_send_message3, {obj});
    vexo::return_s32(ctx, 0);
}

// The picture of the preset kind, from the game's table of a picture per kind.
GAME_FUNCTION(scr_preset_image_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t kind = vexo::load_u32(rdram, gs::state_mode_options + gs::mode_options::kind);
        vexo::store_u32(rdram, obj + uiobj::text2, call(rdram, ctx, ptr_table_get, {kind}));
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
