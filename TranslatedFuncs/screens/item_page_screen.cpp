// The item page: a list of choices named by the 28-byte table entry of the page the feature list
// asked for, under a title that carries the page's number. Choosing an entry hands its id to the
// main game record and restarts the front end's sequence.

#include <bit>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "item_list_records.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace il = item_list;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// The create function stores the requested page number in a shared word and builds the screen from
// three templates, and the activate message later reads that word back. The screen fills a list
// with one entry per id and text pair of that page's table entry, and puts the page number into
// the title. On later messages the handler runs the shared close step, resets the timer on button
// input, and, when an entry is chosen, stores its id in the main game record and defers the
// restart action. Every message ends in menu_screen::finish with the consumed flag.
constexpr std::uint32_t templates = 0x0042A564;  // cartridge data
constexpr std::uint32_t template_count = 3;
constexpr std::uint32_t restart_action = 0x0021ED44;
constexpr std::uint32_t title_text = 0x800F393C;  // with a tab-marked field for the number
constexpr std::uint32_t answer_text = 0x00412034;

constexpr std::uint32_t list_id = 32;
constexpr std::uint32_t title_id = 2;
constexpr std::uint32_t ticker_id = 30;
constexpr std::uint32_t entry_style = 0x13;

using screen_helpers::call;

// The changed message reads this bit to choose its third argument: 0 once the way back is marked,
// 1 otherwise.
bool left_backwards(const std::uint8_t* rdram, std::uint32_t obj) {
    return (load_u32(rdram, obj + menu_screen::close_flags) & menu_screen::left_backwards) != 0;
}

// The flag is ORed in, so the other close bits are kept. Nothing in this file clears it.
void mark_left_backwards(std::uint8_t* rdram, std::uint32_t obj) {
    store_u32(rdram, obj + menu_screen::close_flags,
              load_u32(rdram, obj + menu_screen::close_flags) | menu_screen::left_backwards);
}

// The page number comes from the word that scr_itempage_create stored, so this must run after a
// create has set it.
void open_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t index = load_u32(rdram, il::ui_item_page_index);
    const std::uint32_t list = call(rdram, ctx, ui_obj_find_descendant, {obj, list_id});
    call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 1, 0, list_id, 1});
    call(rdram, ctx, ui_handler_common_c, {obj, 1, 2, list_id, 1});
    // The ticker gets id 30, so the button messages can find it again by ticker_id. The -1.0f is
    // passed as its raw float bits.
    call(rdram, ctx, ui_obj_attach,
         {obj, call(rdram, ctx, ui_ticker_create, {ticker_id, obj, 0, std::bit_cast<std::uint32_t>(-1.0f)})});
    // A page without a table entry shows an empty list.
    const std::uint32_t page = list != 0 ? call(rdram, ctx, table28_entry, {index}) : 0;
    // Pairs are read pair_size bytes apart until an id equal to pairs_end. A missing list, page or
    // pairs pointer gives no iterations.
    for (std::uint32_t p = page != 0 ? load_u32(rdram, page + il::page_pairs) : 0;
         p != 0 && load_s32(rdram, p + il::pair_id) != il::pairs_end; p += il::pair_size) {
        // Each entry's object id is the pair's id. action_b later reads it back from the focused
        // leaf, so the entries carry what gets stored in the game record.
        const std::uint32_t entry = call(rdram, ctx, ui_obj_create_id, {load_u32(rdram, p + il::pair_id)});
        call(rdram, ctx, ui_obj_attach, {list, entry});
        store_u32(rdram, entry + uiobj::style, load_u32(rdram, entry + uiobj::style) | entry_style);
        store_u32(rdram, entry + uiobj::text2, load_u32(rdram, p + il::pair_text));
    }
    const std::uint32_t title = call(rdram, ctx, ui_obj_find_descendant, {obj, title_id});
    if (title != 0) {
        // The title text is copied into the title's own buffer, then text_compose_fmt fills its
        // tab-marked field with the page number. With no title object, none of this is done.
        const std::uint32_t buffer = call(rdram, ctx, obj_alloc_text, {title, 0});
        call(rdram, ctx, strcpy, {buffer, call(rdram, ctx, ptr_or_default, {title_text})});
        call(rdram, ctx, text_compose_fmt, {buffer, index, 0});
    }
    vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
}

}  // namespace

GAME_FUNCTION(scr_itempage_create) {
    // The argument goes into a single shared word, so a second create replaces the page number
    // that the first screen's activate would read.
    store_u32(rdram, il::ui_item_page_index, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_itempage_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Only the changed and navigation messages set this to 1. It reaches finish as its consumed
    // argument.
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::activate:
            open_page(rdram, ctx, obj);
            break;
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b,
                 {obj, 0, left_backwards(rdram, obj) ? 0u : 1u, menu_screen::msg_closing_done, list_id, 1});
            consumed = 1;
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            // Button down and up both send msg_closing_done to the ticker found by id 30, and they
            // zero the timer the same way open_page does.
            call(rdram, ctx, obj_send_message,
                 {call(rdram, ctx, ui_obj_find_descendant, {obj, ticker_id}), menu_screen::msg_closing_done, 0, 0});
            vexo::store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            // When the timer runs out, the way back is marked before msg3 is sent. A later changed
            // message therefore passes 0.
            mark_left_backwards(rdram, obj);
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::action_b: {
            const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {obj});
            // Nothing happens with no focused leaf or with a leaf whose id is the pairs end
            // marker.
            if (leaf == 0 || load_s32(rdram, leaf + uiobj::id) == il::pairs_end) break;
            call(rdram, ctx, game_store_params_28840,
                 {game_record::address, load_u32(rdram, leaf + uiobj::id), 0, 1, 0});
            call(rdram, ctx, ui_defer_call, {restart_action});
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        }
        case uimsg::action_c:
            // Marks the way back only; the screen stays open.
            mark_left_backwards(rdram, obj);
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            menu_screen::move_focus(rdram, ctx, obj, msg, a2, a3);
            consumed = 1;
            break;
        case menu_screen::msg_text_request:
            // a2 is an address here. The answer text pointer, run through ptr_or_default, is
            // written into it.
            store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {answer_text}));
            break;
        case menu_screen::msg_closing_done:
            menu_common::transition_ended_or_back(rdram, ctx, obj);
            break;
        default:
            break;
    }
    // Every message, including unknown ones, goes through finish with its original msg, a2 and a3.
    // Its result is the handler's return value.
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

}  // namespace game
