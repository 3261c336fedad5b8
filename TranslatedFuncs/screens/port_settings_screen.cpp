// The per-port settings screen: its root handler opens on the requested port's record, and the
// holder of its port selector re-points the record whenever the selector moves.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "port_settings_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// A definition table and its entry count handed to ui_obj_create to build the screen.
constexpr std::uint32_t screen_definitions = 0x0042CF40;  // cartridge data
constexpr std::uint32_t screen_definition_count = 36;
constexpr std::uint32_t help_texts = 0x800F6430;  // pairs of item id and text

// The id of the object under the root that the port selector is attached to.
constexpr std::uint32_t selector_holder_id = 1;
// The selector gives ports 0 to 3 the ids 3 to 6. scr_portset_port_handler subtracts this to get
// the port back, e.g. id 5 gives port 2.
constexpr std::uint32_t first_port_item_id = 3;
constexpr std::uint32_t marker_id = 7;
constexpr std::uint32_t highlight_id = 8;
constexpr std::uint32_t ticker_id = 9;
// Has the same value as redraw_message, but is only passed to ui_handler_common_b; the switch
// matches 30 as redraw_message.
constexpr std::uint32_t close_message = 30;
constexpr std::uint32_t help_message = 24;
constexpr std::uint32_t redraw_message = 30;
// A word of the root whose bit asks for the deferred routines once the screen has closed.
constexpr std::uint32_t run_deferred_after_close = 0x20000000;

using screen_helpers::call;

// The record lies 8 bytes per port from port_records; for example, port 2 gives 0x80166090.
void edit_port(std::uint8_t* rdram, std::int32_t port) {
    store_u32(rdram, portset::port, static_cast<std::uint32_t>(port));
    store_u32(rdram, portset::record, portset::port_records + portset::record_size * static_cast<std::uint32_t>(port));
}

void open_screen(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t holder = call(rdram, ctx, obj_find_by_id, {obj, selector_holder_id});
    // A request of -1, meaning none, also lands on port 0 here.
    auto port = load_s32(rdram, portset::request);
    // A request outside the four ports would point the record past them.
    if (port < 0 || port > 3) port = 0;
    // The selector picks its own start port from the same request when it activates.
    call(rdram, ctx, ui_add_port_selector, {holder, first_port_item_id});
    edit_port(rdram, port);
    call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, marker_id, 1});
    call(rdram, ctx, ui_handler_common_c, {obj, 1, highlight_id, marker_id, 1});
    // Passes -1.0 to ui_ticker_create as float bits.
    const std::uint32_t ticker =
        call(rdram, ctx, ui_ticker_create, {ticker_id, obj, highlight_id, std::bit_cast<std::uint32_t>(-1.0f)});
    call(rdram, ctx, ui_obj_attach, {obj, ticker});
    vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
}

}  // namespace

GAME_FUNCTION(scr_portset_create) {
    // Returns the screen's root object built from the definition table.
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              call(rdram, ctx, ui_obj_create, {screen_definitions, screen_definition_count, 0})));
}

GAME_FUNCTION(scr_portset_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    const std::uint32_t a3 = arg_u32(ctx, 3);
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::activate:
            open_screen(rdram, ctx, obj);
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, close_message, marker_id, 1});
            // Clearing the request makes the next opening start from the selector's own fallback
            // port.
            store_u32(rdram, portset::request, static_cast<std::uint32_t>(portset::no_port));
            consumed = 1;
            break;
        case uimsg::destroy:
            // Marks that no port is being edited.
            store_u32(rdram, portset::port, static_cast<std::uint32_t>(portset::no_port));
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            // Each button press or release restarts the ticker and zeroes the timer.
            menu_common::restart_ticker(rdram, ctx, obj, ticker_id);
            vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            // Sets the deferred bit before calling obj_send_message3 on the root.
            store_u32(rdram, obj + menu_screen::close_flags,
                      load_u32(rdram, obj + menu_screen::close_flags) | run_deferred_after_close);
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            menu_screen::move_focus(rdram, ctx, obj, msg, a2, a3);
            consumed = 1;
            break;
        case help_message:
            menu_screen::answer_text_request(rdram, ctx, obj, help_texts, a2);
            break;
        case redraw_message:
            menu_common::transition_ended(rdram, ctx, obj);
            break;
        default:
            break;
    }
    // Every message, handled or not, passes through menu_screen::finish along with the consumed
    // flag.
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

GAME_FUNCTION(scr_portset_port_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    // Only sideways moves are handled; any other message returns 0 untouched.
    if (msg != uimsg::navigate_left && msg != uimsg::navigate_right) return vexo::return_s32(ctx, 0);
    // The holder's own handler does the move. Its nonzero result means the focus moved to another
    // port item.
    const std::uint32_t r = call(rdram, ctx, obj_call_handler, {obj, msg, arg_u32(ctx, 2), arg_u32(ctx, 3)});
    if (r != 0) {
        const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {obj});
        // With no focus leaf the port falls back to 0.
        auto port = leaf != 0 ? load_s32(rdram, leaf + uiobj::id) - static_cast<std::int32_t>(first_port_item_id) : 0;
        // Only the selector's four items name a port.
        if (port < 0 || port > 3) port = 0;
        edit_port(rdram, port);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(r));
}

}  // namespace game
