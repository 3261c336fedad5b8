// Small objects of the entry selection family: the cursor host, the cycler of the pick mode and
// its label, and the yes/no screen that confirms an entry chosen to start with.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "entry_select_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace es = entry_select;
namespace ob = uiobj;
namespace t = s0table;

// Pick modes run 0, 1 and 2; mode 0 restarts the playlist from entry 0.
constexpr std::int32_t pick_modes = 3;

// The confirmation screen's local data.
constexpr std::uint32_t show_entry_name = 0x0;  // s32, non-zero: child 9 shows the chosen entry
constexpr std::uint32_t opened = 0x4;           // s32
// Both obj_local_data calls ask for these 8 bytes, which hold show_entry_name and opened.
constexpr std::uint32_t confirm_local_size = 8;
constexpr std::uint32_t entry_name_id = 9;

using screen_helpers::call;

}  // namespace

// On activate, creates a cursor box, attaches it and records it in the object's cursor field.
// Every message returns 0.
GAME_FUNCTION(scr_cursor_host_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate) {
        const std::uint32_t cursor = call(rdram, ctx, ui_cursor_box_create);
        call(rdram, ctx, ui_obj_attach, {obj, cursor});
        vexo::store_u32(rdram, obj + ob::cursor, cursor);
    }
    vexo::return_s32(ctx, 0);
}

// Left and right step the pick mode 0..2 round; every change makes a new random pick from the
// entry that was current when the selection screen opened (none in mode 0).
GAME_FUNCTION(scr_pick_mode_handler) {
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        // Wraps around at both ends: mode 0 with left gives -1, which becomes 2, and mode 2 with
        // right gives 3, which becomes 0.
        std::int32_t mode = vexo::load_s32(rdram, gs::state_entry_pick_mode) + (msg == uimsg::navigate_left ? -1 : 1);
        if (mode < 0) mode = pick_modes - 1;
        if (mode > pick_modes - 1) mode = 0;
        vexo::store_u32(rdram, gs::state_entry_pick_mode, static_cast<std::uint32_t>(mode));
        const std::uint32_t list = vexo::load_u32(rdram, es::entry_list_ptr);
        // Falls back to 0 when the mode is 0 or no selection screen's list exists.
        const std::uint32_t from = mode != 0 && list != 0 ? vexo::load_u32(rdram, list + es::list::opened_current) : 0;
        call(rdram, ctx, state_playlist_restart, {from});
        call(rdram, ctx, ui_play_sound_516);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_pick_mode_label_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // table4_entry maps the mode to a slot whose first word is the text address shown by the
        // label.
        const std::uint32_t slot = call(rdram, ctx, table4_entry, {vexo::load_u32(rdram, gs::state_entry_pick_mode)});
        vexo::store_u32(rdram, obj + ob::text2, vexo::load_u32(rdram, slot));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_confirm_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // taken stays 0 except on changed, and it is passed to ui_default_handler with 0 rather than
    // the selection screen's 1.
    std::uint32_t taken = 0;
    switch (msg) {
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 1, 0, 0, 0, 0, 0});
            call(rdram, ctx, ui_handler_common_c, {screen, 0, 0, 0, 0});
            // Activate sets both local words to 1, so layout shows the chosen entry's name from
            // the start.
            const std::uint32_t local = call(rdram, ctx, obj_local_data, {screen, confirm_local_size});
            vexo::store_u32(rdram, local + show_entry_name, 1);
            vexo::store_u32(rdram, local + opened, 1);
            break;
        }
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, menu_screen::msg_closing_done, 0, 0});
            taken = 1;
            break;
        case uimsg::layout: {
            const std::int32_t chosen = vexo::load_s32(rdram, gs::state_entry_chosen);
            const std::uint32_t child = call(rdram, ctx, ui_obj_find_descendant, {screen, entry_name_id});
            const std::uint32_t entry = call(rdram, ctx, table24_entry, {static_cast<std::uint32_t>(chosen)});
            // table24_entry is called before the range check, but its result is only read when
            // chosen lies in 1..table24_count and child 9 exists.
            if (chosen >= 1 && chosen <= static_cast<std::int32_t>(t::table24_count) && child != 0) {
                const std::uint32_t local = call(rdram, ctx, obj_local_data, {screen, confirm_local_size});
                const bool shown = vexo::load_s32(rdram, local + show_entry_name) != 0;
                vexo::store_u32(rdram, child + ob::text2, shown ? vexo::load_u32(rdram, entry + t::table24_name) : 0);
            }
            break;
        }
        case uimsg::action_a:
        case uimsg::action_b:
            // Accept writes 1 for the selection screen's next activate, which then takes the
            // chosen entry. Back writes 0 so the selection grid opens normally.
            vexo::store_u32(rdram, gs::state_entry_confirmed, 1);
            call(rdram, ctx, obj_send_message3, {screen});
            break;
        case uimsg::action_c:
            vexo::store_u32(rdram, gs::state_entry_confirmed, 0);
            call(rdram, ctx, obj_send_message3, {screen});
            break;
        case menu_screen::msg_closing_done:
            call(rdram, ctx, ui_obj_mark_removed, {screen});
            call(rdram, ctx, ui_run_deferred);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(call(rdram, ctx, ui_default_handler, {screen, taken, 0, msg, a2, a3})));
}

}  // namespace game
