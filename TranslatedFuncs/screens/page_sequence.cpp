// The page sequence screen: it walks the cartridge's page table, builds one page at a time in
// its page container and builds the next when the page before tells it that it closed; after
// the last page it closes itself. On opening it decides for the whole run whether pages keep
// their entries in table order (a button held at that moment) or shuffle them.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "page_sequence_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = page_sequence;
namespace loc = page_sequence::sequence_local;

constexpr std::uint32_t all_ports = 15;
// The id of the descendant of the screen that each page is attached to.
constexpr std::uint32_t page_container_id = 1;
// The handlers given to ui_obj_create_handler for entry-by-entry pages and for scrolling pages.
constexpr std::uint32_t entry_page_handler = 0x0042F448;
constexpr std::uint32_t scroll_page_handler = 0x0042E360;
constexpr std::uint32_t entry_page_width = 0x3F733333;   // 0.95
constexpr std::uint32_t entry_page_height = 0x3F59999A;  // 0.85
// These are addresses of game data words, loaded and passed on as raw float bits.
constexpr std::uint32_t entry_page_top = 0x800F695C;     // f32
constexpr std::uint32_t scroll_page_size = 0x800F6958;   // f32
constexpr std::uint32_t page_style = 6;

using screen_helpers::call;

// The page table is an array of record pointers that ends at a zero word.
std::uint32_t page_record(const std::uint8_t* rdram, std::int32_t i) {
    return vexo::load_u32(rdram, ps::scr_page_table + 4 * static_cast<std::uint32_t>(i));
}

// An empty table gives -1, so the first next_message already finds last_page < 0 and closes the
// screen.
std::int32_t last_page_index(const std::uint8_t* rdram) {
    if (page_record(rdram, 0) == 0) return -1;
    std::int32_t i = 0;
    while (page_record(rdram, i + 1) != 0) ++i;
    return i;
}

// The entries are counted as the words before the first zero word.
std::uint32_t entry_count(const std::uint8_t* rdram, std::uint32_t entries) {
    std::uint32_t n = 0;
    while (vexo::load_u32(rdram, entries + 4 * n) != 0) ++n;
    return n;
}

void add_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    vexo::store_u32(rdram, obj + uiobj::style, vexo::load_u32(rdram, obj + uiobj::style) | bits);
}

// The page built starts at next_page; pages with no entries are skipped; once the index passes
// last_page, the screen closes itself through obj_send_message3.
void build_next_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t local) {
    std::int32_t i = vexo::load_s32(rdram, local + loc::next_page);
    abi::StackFrame frame(ctx, ps::params::size);
    // The parameter block sits in this call's stack frame, so it is valid only until
    // build_next_page returns.
    const std::uint32_t block = frame.at(0);
    for (;; ++i) {
        // With last_page 2, index 3 closes the screen instead of building a page.
        if (vexo::load_s32(rdram, local + loc::last_page) < i) {
            call(rdram, ctx, obj_send_message3, {screen});
            return;
        }
        const std::uint32_t container = call(rdram, ctx, ui_obj_find_descendant, {screen, page_container_id});
        const std::uint32_t rec = page_record(rdram, i);
        const std::uint32_t entries = vexo::load_u32(rdram, rec + ps::page_rec::entries);
        const std::uint32_t count = entry_count(rdram, entries);
        // The page is given the screen as its owner and next_message as the message to send it.
        vexo::store_u32(rdram, block + ps::params::owner_message, ps::next_message);
        vexo::store_u32(rdram, block + ps::params::owner, screen);
        vexo::store_u32(rdram, block + ps::params::entries, entries);
        vexo::store_u32(rdram, block + ps::params::fixed_prefix,
                        vexo::load_u32(rdram, rec + ps::page_rec::fixed_prefix));
        vexo::store_u32(rdram, block + ps::params::entry_time, vexo::load_u32(rdram, rec + ps::page_rec::entry_time));
        vexo::store_u32(rdram, block + ps::params::scale_word, vexo::load_u32(rdram, rec + ps::page_rec::scale_word));
        vexo::store_u32(rdram, block + ps::params::count, count);
        // An empty page builds nothing; the loop tries the next index and overwrites the same
        // block.
        if (count == 0) continue;

        const std::uint32_t kind = vexo::load_u32(rdram, rec + ps::page_rec::kind);
        // A kind other than these two builds no page, yet next_page still moves past it below.
        if (kind == ps::page_rec::kind_entry_by_entry) {
            const std::uint32_t page = call(rdram, ctx, ui_obj_create_handler, {0, entry_page_handler, block});
            call(rdram, ctx, ui_obj_attach, {container, page});
            call(rdram, ctx, ui_obj_set_words_30, {page, entry_page_width, entry_page_height});
            vexo::store_u32(rdram, page + uiobj::rel_y, vexo::load_u32(rdram, entry_page_top));
            add_style(rdram, page, page_style);
        } else if (kind == ps::page_rec::kind_scrolling) {
            const std::uint32_t page = call(rdram, ctx, ui_obj_create_handler, {0, scroll_page_handler, block});
            call(rdram, ctx, ui_obj_attach, {container, page});
            const std::uint32_t size = vexo::load_u32(rdram, scroll_page_size);
            call(rdram, ctx, ui_obj_set_words_30, {page, size, size});
            add_style(rdram, page, page_style);
        }
        // next_page points past the page just built, so the next next_message continues from
        // there.
        vexo::store_u32(rdram, local + loc::next_page, static_cast<std::uint32_t>(i + 1));
        return;
    }
}

}  // namespace

GAME_FUNCTION(scr_page_sequence_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {screen, loc::size});
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::create:
            // A nonzero creation argument allows the action buttons to close the screen early.
            vexo::store_u32(rdram, local + loc::skip_allowed, a2);
            break;
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, 1, 1});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 0, 1, 1});
            // The buttons held on all the ports at this moment decide the order for the whole run;
            // the result is stored in the global flag that build_display_order reads.
            const std::uint32_t held = call(rdram, ctx, input_buttons_of_mask, {all_ports});
            // next_page is reset so that every activation starts again from the first page.
            vexo::store_u32(rdram, local + loc::next_page, static_cast<std::uint32_t>(0));
            vexo::store_u32(rdram, ps::ui_page_order_fixed, (held & ps::order_fixed_button) != 0 ? 1u : 0u);
            vexo::store_u32(rdram, local + loc::last_page, static_cast<std::uint32_t>(last_page_index(rdram)));
            // The screen sends next_message to itself to build its first page.
            call(rdram, ctx, obj_send_message, {screen, ps::next_message, 0, 0});
            break;
        }
        case uimsg::changed:
            // Only this message marks the message as handled for menu_screen::finish; it also
            // releases the current record.
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 0, menu_screen::msg_closing_done, 1, 1});
            handled = 1;
            call(rdram, ctx, current_rec_release, {});
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            if (vexo::load_u32(rdram, local + loc::skip_allowed) != 0) call(rdram, ctx, obj_send_message3, {screen});
            break;
        case ps::next_message:
            build_next_page(rdram, ctx, screen, local);
            break;
        case menu_screen::msg_closing_done:
            menu_common::transition_ended(rdram, ctx, screen);
            break;
        default:
            break;
    }
    // The handled flag and the original arguments go to the shared finish step, and its result is
    // the handler's return value.
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

}  // namespace game
