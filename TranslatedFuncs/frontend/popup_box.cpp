// The popup: a translucent box with an inner panel and a box cursor of its own that fades in
// when activated, fades out on the first close request while swallowing buttons, and is
// removed by the second; and the two-choice box made on it.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "popup_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace pp = popup;

using screen_helpers::bits;

void add_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits_to_set) {
    vexo::store_u32(rdram, obj + ob::style, vexo::load_u32(rdram, obj + ob::style) | bits_to_set);
}

}  // namespace

// a0 flag: v0 a new popup with its inner panel; a flag of non-zero lets C close it too.
GAME_FUNCTION(ui_popup_create) {
    const std::uint32_t flag = vexo::arg_u32(ctx, 0);
    const std::uint32_t box = abi::call(rdram, ctx, ui_obj_create_handler0, {0, pp::handler_address});
    add_style(rdram, box, pp::popup_style | (flag != 0 ? pp::popup_style_c : 0));
    vexo::store_u32(rdram, box + ob::text_style, pp::line_text_style);
    vexo::store_u8(rdram, box + ob::box_alpha, pp::popup_box_alpha);
    const float size = vexo::load_f32(rdram, pp::popup_size);
    vexo::store_f32(rdram, box + ob::rel_w, size);
    vexo::store_f32(rdram, box + ob::rel_h, size);
    const std::uint32_t panel = abi::call(rdram, ctx, ui_obj_new, {});
    abi::call(rdram, ctx, ui_obj_attach, {box, panel});
    vexo::store_u8(rdram, panel + ob::box_alpha, pp::panel_box_alpha);
    add_style(rdram, panel, pp::panel_style);
    vexo::return_s32(ctx, static_cast<std::int32_t>(box));
}

// (popup, message, a2, a3): v0 what the default handler answers after the popup's own part.
GAME_FUNCTION(ui_popup_handler) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t extra = vexo::arg_u32(ctx, 3);
    abi::call(rdram, ctx, ui_return_zero, {box, msg, param, extra});
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {box, pp::data_size});
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate: {
            abi::call(rdram, ctx, ui_handler_common_c, {box, 0, 0, 0, 0});
            const std::uint32_t cursor = abi::call(rdram, ctx, ui_cursor_box_create, {});
            abi::call(rdram, ctx, ui_obj_attach, {box, cursor});
            vexo::store_u32(rdram, box + ob::cursor, cursor);
            abi::call(rdram, ctx, tween1_init,
                      {data + pp::fade, bits(pp::fade_in_from), bits(pp::fade_in_to), bits(pp::fade_in_time)});
            break;
        }
        case uimsg::changed:
            // The first close request starts the fade-out and keeps the default handling,
            // which removes the popup, from running until the timer sends the second.
            if (vexo::load_u32(rdram, data + pp::closing) == 0) {
                const std::uint32_t time = vexo::load_u32(rdram, pp::fade_out_time);
                abi::call(rdram, ctx, tween1_init, {data + pp::fade, bits(1.0f), bits(0.0f), time});
                vexo::store_u32(rdram, box + ob::timer, time);
                vexo::store_u32(rdram, data + pp::closing, 1);
                handled = 1;
            }
            break;
        case uimsg::tick:
            abi::call(rdram, ctx, tween1_step, {data + pp::fade, vexo::load_u32(rdram, param), bits(pp::fade_rate)});
            vexo::store_u32(rdram, box + ob::opacity, vexo::load_u32(rdram, data + pp::fade_current));
            break;
        case uimsg::button_down:
            handled = vexo::load_u32(rdram, data + pp::closing);
            break;
        case uimsg::timer_expired:
            abi::call(rdram, ctx, obj_send_message3, {box});
            break;
        case pp::msg_set_close_delay:
            if (vexo::load_u32(rdram, data + pp::closing) == 0)
                vexo::store_u32(rdram, box + ob::timer, vexo::load_u32(rdram, param));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, ui_default_handler, {box, handled, 0, msg, param, extra})));
}

// a0 title, a1 first-focused flag, a2 first choice's routine, a3 second choice's routine,
// sp+0x10 the box's routine: v0 a popup with the title, a second line and two choices, the
// first or the second focused. Without a routine of its own the box runs the second choice's.
GAME_FUNCTION(ui_choice_box_create) {
    const std::uint32_t title = vexo::arg_u32(ctx, 0);
    const std::uint32_t first_focused = vexo::arg_u32(ctx, 1);
    const std::uint32_t value_a = vexo::arg_u32(ctx, 2);
    const std::uint32_t value_b = vexo::arg_u32(ctx, 3);
    const std::uint32_t routine = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t box = abi::call(rdram, ctx, ui_popup_create, {1});
    const std::uint32_t panel = abi::call(rdram, ctx, ui_popup_content, {box});
    abi::call(rdram, ctx, ui_add_child_a, {box, title});
    const std::uint32_t line2 = abi::call(rdram, ctx, ui_add_child_a, {box, pp::choice_second_line});
    const std::uint32_t choice1 = abi::call(rdram, ctx, ui_add_child_b, {box, pp::choice_first, value_a, 0});
    const std::uint32_t choice2 = abi::call(rdram, ctx, ui_add_child_b, {box, pp::choice_second, value_b, 0});
    abi::call(rdram, ctx, ui_focus_child, {panel, first_focused != 0 ? choice1 : choice2});
    vexo::store_u32(rdram, line2 + ob::text_scale_x, vexo::load_u32(rdram, pp::choice_line_scale_x));
    vexo::store_u32(rdram, box + ob::routine, routine != 0 ? routine : value_b);
    add_style(rdram, box, pp::choice_box_style);
    vexo::return_s32(ctx, static_cast<std::int32_t>(box));
}

}  // namespace game
