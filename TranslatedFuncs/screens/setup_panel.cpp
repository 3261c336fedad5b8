// The root of a player panel on the four-player set-up screen: it tells its descendants which
// player they serve, points the front end's per-port drawing at the panel's controller and
// switches between the start page and the three set-up pages.

#include <array>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;

// Local data.
constexpr std::uint32_t panel_player = 0x0;  // s32, player 1..4 of this panel
// Set by msg_start_pages and cleared by page_step when the sequence ends.
constexpr std::uint32_t in_sequence = 0x4;   // s32, 1 while the page sequence runs
constexpr std::uint32_t next_message = 0x8;  // s32, what "next" sends the root, 0 none
constexpr std::uint32_t back_message = 0xC;  // s32, what "back" sends the root, 0 none
constexpr std::uint32_t local_size = 16;

// Object ids inside a panel.
constexpr std::uint32_t start_page = 19;
constexpr std::uint32_t roster_page = 30;
constexpr std::uint32_t side_page = 31;
constexpr std::uint32_t handicap_page = 32;
// show_page walks this whole list, so adding a page means adding its id here, or it stays alive
// next to the shown one.
constexpr std::array<std::uint32_t, 4> pages = {start_page, roster_page, side_page, handicap_page};
constexpr std::uint32_t button_target = 16;

constexpr std::uint32_t msg_page_restart = 29;
constexpr std::uint32_t msg_buttons_changed = 30;

using screen_helpers::call;

std::uint32_t descendant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t root, std::uint32_t id) {
    return call(rdram, ctx, ui_obj_find_descendant, {root, id});
}

void send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg) {
    call(rdram, ctx, obj_send_message, {obj, msg, 0, 0});
}

// Every listed page loses state_alive first, then only page id regains it. If id is not found,
// every page is left cleared and focus is not moved.
void show_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t root, std::uint32_t id) {
    for (const std::uint32_t page_id : pages) {
        const std::uint32_t page = descendant(rdram, ctx, root, page_id);
        if (page != 0)
            vexo::store_u32(rdram, page + uiobj::state,
                            vexo::load_u32(rdram, page + uiobj::state) & ~uiobj::state_alive);
    }
    const std::uint32_t page = descendant(rdram, ctx, root, id);
    if (page == 0) return;
    vexo::store_u32(rdram, page + uiobj::state, vexo::load_u32(rdram, page + uiobj::state) | uiobj::state_alive);
    // The page is activated before msg_page_restart reaches it, and focus moves only after both.
    send(rdram, ctx, page, uimsg::activate);
    send(rdram, ctx, page, msg_page_restart);
    call(rdram, ctx, ui_focus_child, {root, page});
}

// 203 and 204: the step the sequence has queued in `field`, or the end of the sequence.
void page_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t root, std::uint32_t local, std::uint32_t field) {
    const std::uint32_t queued = vexo::load_u32(rdram, local + field);
    // Both queued fields are cleared before the send, because the send reaches open_page, which
    // stores the new page's next and back. Clearing them afterwards would wipe those values.
    if (vexo::load_u32(rdram, local + in_sequence) != 0 && queued != 0) {
        vexo::store_u32(rdram, local + back_message, 0);
        vexo::store_u32(rdram, local + next_message, 0);
        send(rdram, ctx, root, queued);
        return;
    }
    // With no sequence or nothing queued, the sequence ends and the panel returns to the start
    // page.
    vexo::store_u32(rdram, local + in_sequence, 0);
    send(rdram, ctx, root, ss::msg_reset_panel);
}

void open_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t root, std::uint32_t local, std::uint32_t id,
               std::uint32_t next, std::uint32_t back) {
    vexo::store_u32(rdram, local + next_message, next);
    vexo::store_u32(rdram, local + back_message, back);
    show_page(rdram, ctx, root, id);
}

}  // namespace

GAME_FUNCTION(scr_panel_handler) {
    const std::uint32_t root = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {root, local_size});
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::create:
            // The local block is zeroed on create, so no sequence runs and no step is queued until
            // msg_start_pages.
            vexo::fill_rdram(rdram, local, 0, local_size);
            vexo::store_u32(rdram, local + panel_player, a2);
            break;
        case uimsg::activate: {
            call(rdram, ctx, ui_focus_child_by_id, {root, ss::panel_first_row});
            const std::uint32_t cursor = call(rdram, ctx, ui_cursor_brackets_create, {});
            call(rdram, ctx, ui_obj_attach, {root, cursor});
            vexo::store_u32(rdram, root + uiobj::cursor, cursor);
            // The panel's port marker takes the id of the port that belongs to this player.
            const std::uint32_t marker = descendant(rdram, ctx, root, ss::first_marker_id);
            if (marker != 0)
                vexo::store_u32(rdram, marker + uiobj::id,
                                vexo::load_u32(rdram, local + panel_player) + ss::first_marker_id - 1);
            send(rdram, ctx, root, ss::msg_reset_panel);
            break;
        }
        case uimsg::tick:
        case uimsg::layout:
        case uimsg::draw: {
            // On each tick, layout and draw, the slot is reselected from the entry's port word, so
            // the selection follows a changed port. Nothing is selected when the panel has no
            // entry.
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, root);
            if (entry != 0) call(rdram, ctx, ui_slot_select, {vexo::load_u32(rdram, entry + ss::port)});
            break;
        }
        case uimsg::button_down:
        case uimsg::button_up:
            send(rdram, ctx, descendant(rdram, ctx, root, button_target), msg_buttons_changed);
            break;
        case ss::msg_player_query:
            // a2 is the address that receives the panel's player number; result 1 tells the sender
            // it was answered.
            vexo::store_u32(rdram, a2, vexo::load_u32(rdram, local + panel_player));
            result = 1;
            break;
        case ss::msg_next_page:
            page_step(rdram, ctx, root, local, next_message);
            break;
        case ss::msg_previous_page:
            page_step(rdram, ctx, root, local, back_message);
            break;
        case ss::msg_reset_panel:
            show_page(rdram, ctx, root, start_page);
            break;
        case ss::msg_start_pages:
            // As a trace, start pages → next page → roster page (next side, back none). Next then
            // gives the side page (next none, back roster). Next on the side page, or back on the
            // roster page, ends the sequence at the start page.
            vexo::store_u32(rdram, local + in_sequence, 1);
            vexo::store_u32(rdram, local + next_message, ss::msg_roster_page);
            vexo::store_u32(rdram, local + back_message, 0);
            send(rdram, ctx, root, ss::msg_next_page);
            break;
        case ss::msg_roster_page:
            open_page(rdram, ctx, root, local, roster_page, ss::msg_side_page, 0);
            break;
        case ss::msg_side_page:
            open_page(rdram, ctx, root, local, side_page, 0, ss::msg_roster_page);
            break;
        case ss::msg_handicap_page:
            // The handicap page queues no step in either direction, so next or back from it ends
            // the sequence.
            open_page(rdram, ctx, root, local, handicap_page, 0, 0);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
