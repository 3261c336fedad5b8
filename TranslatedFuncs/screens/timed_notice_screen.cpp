// The timed notice: a three-object screen that closes itself when its countdown runs out. The
// first time it is shown it swallows the buttons for a moment and keeps the interface sounds off
// for a while, so that a press meant for the screen before it does not skip it; once it has closed,
// later showings take the buttons at once. Its picture item shows one fixed image.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "timed_notice_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace tn = timed_notice;

constexpr std::uint32_t templates = 0x00435ECC;  // cartridge data
constexpr std::uint32_t template_count = 3;
constexpr std::uint32_t sounds_on_age = 0x800F72C0;      // f64
constexpr std::uint32_t swallow_until_age = 0x800F7340;  // f64
constexpr std::uint32_t countdown = 0x800F733C;          // f32
constexpr std::uint32_t fixed_image = 0x0040F4C0;        // an image record in section 1

using screen_helpers::call;

}  // namespace

GAME_FUNCTION(scr_notice_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_notice_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const bool seen = vexo::load_s32(rdram, tn::ui_notice_seen) != 0;
    const double age = vexo::load_f32(rdram, obj + uiobj::age);
    const std::uint32_t sound = seen || age > vexo::load_f64(rdram, sounds_on_age) ? 1 : 0;
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate:
            call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {obj, 1, 0, 1, 1});
            vexo::store_u32(rdram, obj + uiobj::timer, vexo::load_u32(rdram, countdown));
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, menu_screen::msg_closing_done, 1, 1});
            vexo::store_u32(rdram, tn::ui_notice_seen, 1);
            handled = 1;
            break;
        case uimsg::timer_expired:
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            if (!seen && vexo::load_f64(rdram, swallow_until_age) >= age) handled = 1;
            break;
        case menu_screen::msg_closing_done:
            menu_common::transition_ended(rdram, ctx, obj);
            break;
        default:
            break;
    }
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_default_handler, {obj, handled, sound, msg, a2, a3})));
}

GAME_FUNCTION(scr_fixed_image_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate) vexo::store_u32(rdram, obj + uiobj::text2, fixed_image);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
