// The mode selection screen: a row of eight items, one per mode record, where moving the focus
// selects that mode at once and the focused item grows while the others shrink back.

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
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;
namespace gs = game_state;
using ms::call;

// Ten templates build the screen tree; item_handler is given to every row item that open creates.
constexpr std::uint32_t templates = 0x00435878;
constexpr std::uint32_t template_count = 10;
constexpr std::uint32_t item_handler = 0x00435BE8;
// Address passed through ptr_or_default to answer text requests.
constexpr std::uint32_t help_text = 0x004113B8;

// Id 5 is passed both to common_c and as the ticker's partner argument.
constexpr std::uint32_t common_id = 5;
constexpr std::uint32_t ticker_id = 6;
constexpr std::uint32_t row_id = 7;
// Item ids follow the mode ids: item = mode + 7.
constexpr std::uint32_t item_id_offset = 7;
// The items keep their zoom in the word the other objects use for opacity.
constexpr std::uint32_t zoom = uiobj::opacity;

// Game data floats.
constexpr std::uint32_t row_spacing = 0x800F7284;
constexpr std::uint32_t zoom_start = 0x800F72A4;
constexpr std::uint32_t zoom_grow = 0x800F72A8;
constexpr std::uint32_t zoom_max = 0x800F72AC;
constexpr std::uint32_t zoom_shrink = 0x800F72B0;
constexpr std::uint32_t zoom_min = 0x800F72B4;

using screen_helpers::bits;

void open(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    const std::uint32_t row = call(rdram, ctx, obj_find_by_id, {screen, row_id});
    const auto modes = static_cast<std::uint32_t>(gs::mode_count);
    // Creates mode_count focusable children with ids starting at item_id_offset + 1, so mode m
    // gets id m + 7 (mode 1 is item 8).
    call(rdram, ctx, ui_create_child_row, {row, modes, uiobj::style_focusable, item_id_offset + 1, item_handler, 0, 0});
    // Each item copies its image from its mode record; an item that is not found is skipped.
    for (std::uint32_t mode = 1; mode <= modes; ++mode) {
        const std::uint32_t rec = call(rdram, ctx, find_record48, {mode});
        const std::uint32_t item = call(rdram, ctx, ui_obj_find_descendant, {screen, mode + item_id_offset});
        if (item != 0)
            vexo::store_u16(rdram, item + uiobj::image, vexo::load_u16(rdram, rec + gs::mode_data::item_image));
    }
    // Places the row with row_spacing as one spacing argument and 0.0 as the other.
    call(rdram, ctx, ui_obj_place, {row, modes, 0, 0, vexo::load_u32(rdram, row_spacing), bits(0.0f)});
    // Focus starts on the selected mode's item; for example, selected mode 3 focuses id 10.
    call(rdram, ctx, ui_focus_child_by_id, {screen, vexo::load_u32(rdram, gs::state_selected_mode) + item_id_offset});
    call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 0, 1, 2, 3});
    call(rdram, ctx, ui_handler_common_c, {screen, 1, common_id, 2, 3});
    call(rdram, ctx, ui_obj_attach,
         {screen, call(rdram, ctx, ui_ticker_create, {ticker_id, screen, common_id, bits(-1.0f)})});
    // The screen timer starts at 0 when the screen opens.
    vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
}

}  // namespace

GAME_FUNCTION(scr_mode_select_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_mode_select_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    if (msg == uimsg::activate) {
        open(rdram, ctx, screen);
    } else if (msg == uimsg::changed) {
        // A screen marked as left backwards passes 0 as the third argument, otherwise 1.
        call(rdram, ctx, ui_handler_common_b,
             {screen, 0, ms::left_backwards_set(rdram, screen) ? 0u : 1u, ms::msg_closing_done, 2, 3});
        // Leaving while the game is in teams mode with entry_pick_mode 0 also restarts the
        // playlist from 0.
        if (vexo::load_s32(rdram, gs::state_mode) == gs::mode_teams &&
            vexo::load_s32(rdram, gs::state_entry_pick_mode) == 0)
            call(rdram, ctx, state_playlist_restart, {0});
        handled = 1;
    } else if (msg == uimsg::button_down || msg == uimsg::button_up) {
        menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
        vexo::store_f32(rdram, screen + uiobj::timer, 0.0f);
    } else if (msg == uimsg::timer_expired) {
        // Both timer expiry and action_c mark the screen as left backwards, but only the timer
        // also sends obj_send_message3.
        ms::mark_left_backwards(rdram, screen);
        call(rdram, ctx, obj_send_message3, {screen});
    } else if (msg == uimsg::action_c) {
        ms::mark_left_backwards(rdram, screen);
    } else if (msg == ms::msg_text_request) {
        // Text requests are answered directly at the word a2, without looking at the focused item.
        vexo::store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {help_text}));
    } else {
        menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, menu_common::no_help,
                                  menu_common::Closing::runs_or_back, handled);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(scr_mode_item_handler) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        // Every item starts at zoom_start when it is created.
        vexo::store_f32(rdram, item + zoom, vexo::load_f32(rdram, zoom_start));
    } else if (msg == uimsg::tick) {
        const std::uint32_t parent = vexo::load_u32(rdram, item + uiobj::parent);
        const float current = vexo::load_f32(rdram, item + zoom);
        // An item without a parent counts as unfocused. Each tick the focused item multiplies its
        // zoom by zoom_grow, capped at zoom_max, while the others multiply by zoom_shrink, floored
        // at zoom_min; for example, a zoom of 1.0 with a grow factor of 1.2 becomes 1.2 unless the
        // cap is lower.
        const bool focused = parent != 0 && vexo::load_u32(rdram, parent + uiobj::focus) == item;
        const float next =
            focused ? std::min(current * vexo::load_f32(rdram, zoom_grow), vexo::load_f32(rdram, zoom_max))
                    : std::max(current * vexo::load_f32(rdram, zoom_shrink), vexo::load_f32(rdram, zoom_min));
        vexo::store_f32(rdram, item + zoom, next);
    } else if (msg == uimsg::focus_gained) {
        // Gaining focus selects the mode whose id is the item id minus 7 at once; for example,
        // item 10 selects mode 3.
        call(rdram, ctx, s1_select_record48, {vexo::load_u32(rdram, item + uiobj::id) - item_id_offset, 1});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_list_focus_handler) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate) {
        const std::int32_t mode = vexo::load_s32(rdram, gs::state_selected_mode);
        // Selected mode m focuses child index m - 1, and mode 0 also maps to child 0.
        const std::uint32_t child =
            call(rdram, ctx, ui_obj_child_at, {list, mode == 0 ? 0u : static_cast<std::uint32_t>(mode - 1)});
        call(rdram, ctx, ui_focus_child, {list, child});
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
