// What the controller-pak screen shows for one controller port: the port check during a
// scan (does this pak suit the screen's operation?), the dialog once every port has been
// visited, the file-list page or what replaces it, and the result of a repair.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "pak_screen_views.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace pk = pakscreen;
using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// These match the screen creators' ids, so a file entry's slot id is its index plus first_slot_id.
constexpr std::uint32_t list_id = 26;
constexpr std::uint32_t dialog_shown_panel_id = 29;
constexpr std::uint32_t first_slot_id = 10;
constexpr std::uint32_t dialog_shown_bit = 0x1;
constexpr std::uint32_t show_list = 29;  // the list's message: refresh, fade in, focus slot 0
// Style bits a start-up page drops so that it has no way back.
constexpr std::uint32_t startup_page_dropped_style = 0x20800000;

// Texts (cartridge data).
constexpr std::uint32_t text_checking_damaged = 0x00412CD4;
constexpr std::uint32_t text_no_room = 0x00413160;
constexpr std::uint32_t text_no_pak = 0x00412D84;
constexpr std::uint32_t text_no_game_file = 0x00412DD4;
constexpr std::uint32_t text_no_pak_found = 0x00412DAC;
constexpr std::uint32_t text_none_fits = 0x00412F90;
constexpr std::uint32_t text_empty_line = 0x800F35A0;
constexpr std::uint32_t text_rescan = 0x00412E4C;
constexpr std::uint32_t text_close = 0x00412E44;
constexpr std::uint32_t text_close_leave = 0x00412E14;
constexpr std::uint32_t text_manage = 0x00412CA0;
constexpr std::uint32_t text_repair_failed = 0x00412F58;
constexpr std::uint32_t text_repaired = 0x00412F20;
// Delays and dialog floats (cartridge data).
constexpr std::uint32_t delay_damaged_check = 0x800F7B24;
constexpr std::uint32_t delay_no_room = 0x800F7B3C;
constexpr std::uint32_t float_manage_rescan = 0x800F7B54;
constexpr std::uint32_t delay_startup_close = 0x800F7B58;
constexpr std::uint32_t float_none_fits = 0x800F7B5C;
constexpr std::uint32_t float_repaired = 0x800F7B20;

// Forwards to abi::call with the screen's memory and context.
std::uint32_t call(const pk::Screen& s, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return abi::call(s.rdram, s.ctx, f, args);
}

// These read and write signed words of the screen's state record at s.state + offset.
std::int32_t state_word(const pk::Screen& s, std::uint32_t offset) { return load_s32(s.rdram, s.state + offset); }
void set_state_word(const pk::Screen& s, std::uint32_t offset, std::int32_t value) {
    store_u32(s.rdram, s.state + offset, static_cast<std::uint32_t>(value));
}

// a0 is the screen object and a1 is its state record.
pk::Screen screen_args(std::uint8_t* rdram, MipsContext* ctx) { return {rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1)}; }

// Whether the ready pak in `port` suits the screen's operation; a start-up check takes the
// summary of the first pak holding the game's file and goes on.
void check_ready_port(const pk::Screen& s, std::int32_t port) {
    // A suitable pak clears the scanning word. An unsuitable one sends next_port to the screen
    // itself, so the scan moves to the next port on a later frame.
    switch (state_word(s, pk::state::mode)) {
        case pk::mode::save:
            if (call(s, pak_can_save, {static_cast<std::uint32_t>(port)}) != 0)
                set_state_word(s, pk::state::scanning, 0);
            else
                pk::send_self(s, pk::msg::next_port);
            break;
        case pk::mode::load: {
            // pak_check_port runs before the status is read. A status of 0 counts as ready, and
            // the pak must also hold the game's file.
            call(s, pak_check_port, {static_cast<std::uint32_t>(port)});
            const bool ready = call(s, pak_port_status, {static_cast<std::uint32_t>(port)}) == 0;
            if (ready && pk::holds_game_file(s.rdram, s.ctx, port))
                set_state_word(s, pk::state::scanning, 0);
            else
                pk::send_self(s, pk::msg::next_port);
            break;
        }
        case pk::mode::manage:
        case pk::mode::startup_manage:
            set_state_word(s, pk::state::scanning, 0);
            break;
        case pk::mode::startup_check:
            // A pak with room records its highest entry and moves scanning from 1 to 2, which
            // pak_scan_end_page later treats as found. A pak without room shows text_no_room and
            // moves on only after delay_no_room.
            if (call(s, pak_can_save, {static_cast<std::uint32_t>(port)}) != 0) {
                call(s, ui_pick_highest_entry, {s.state});
                if (state_word(s, pk::state::scanning) == 1) set_state_word(s, pk::state::scanning, 2);
                pk::send_self(s, pk::msg::next_port);
            } else {
                pk::show_panel_text(s, text_no_room);
                pk::schedule(s, pk::msg::next_port, delay_no_room);
            }
            break;
        default:
            break;
    }
}

// The dialog that offers to scan again or to leave; in a start-up check it may have no way back.
void rescan_or_leave_dialog(const pk::Screen& s, std::uint32_t back, std::uint32_t float_address) {
    // The first option, rescan, carries the float read from float_address, and the back action is
    // the value given. In a start-up check, the page's style loses startup_page_dropped_style.
    const std::uint32_t page = pk::new_dialog(s);
    pk::add_title(s, page, text_no_pak_found);
    const std::uint32_t first = pk::add_option(s, page, text_rescan, pk::option::rescan, s.obj);
    pk::add_option(s, page, text_close_leave, pk::option::close_leave, s.obj);
    pk::set_back_action(s, page, back);
    pk::put_option_float(s, first, float_address);
    if (state_word(s, pk::state::mode) == pk::mode::startup_check)
        store_u32(s.rdram, page + uiobj::style, load_u32(s.rdram, page + uiobj::style) & ~startup_page_dropped_style);
    pk::show_dialog(s, page);
}

// No pak suited the save or the start-up check; with a ready pak its files may be managed.
void nothing_suited(const pk::Screen& s) {
    // Only a save gets close as its back action; every other mode passes 0. When no port held a
    // ready pak, the plainer rescan-or-leave dialog is shown instead.
    const std::int32_t mode = state_word(s, pk::state::mode);
    const std::uint32_t back = mode == pk::mode::save ? pk::option::close : 0;
    const std::int32_t ready = load_s32(s.rdram, pk::first_ready_port);
    if (ready == pk::no_port) return rescan_or_leave_dialog(s, back, float_none_fits);
    const std::uint32_t page = pk::new_dialog(s);
    pk::add_title(s, page, text_none_fits);
    pk::add_option(s, page, text_manage, pk::option::manage, s.obj);
    const std::uint32_t second = pk::add_option(s, page, text_close_leave, pk::option::close_leave, s.obj);
    pk::add_option(s, page, text_rescan, pk::option::back, s.obj);
    pk::set_back_action(s, page, back);
    // Focus opens on the close-leave option, which also carries the float.
    call(s, ui_focus_child, {page, second});
    pk::put_option_float(s, second, float_none_fits);
    if (mode == pk::mode::startup_check)
        store_u32(s.rdram, page + uiobj::style, load_u32(s.rdram, page + uiobj::style) & ~startup_page_dropped_style);
    pk::show_dialog(s, page);
    // After the dialog is shown, the directory pointer and selected entry are cleared and the
    // current port becomes the first ready port.
    store_u32(s.rdram, pk::dir, 0);
    store_u32(s.rdram, pk::selected_entry, 0);
    store_u32(s.rdram, pk::port, static_cast<std::uint32_t>(ready));
}

// The slot the list opens on: the first free slot for saving when the save fits, the first
// own file for loading (or saving when it does not fit), else slot 0.
std::int32_t list_focus(const pk::Screen& s, std::uint32_t dir) {
    // One pass records the lowest empty entry and the lowest present entry marked as own. Example
    // in save mode: entry 0 is own and entry 2 is empty. With enough free pages the result is 2;
    // with too few it is 0, the own file. With no own file it is also 0.
    std::int32_t free = -1, own = -1;
    for (std::int32_t i = 0; i < pk::dirrec::entry_count; ++i) {
        const std::uint32_t e = pk::entry_at(dir, i);
        if (load_u32(s.rdram, e + pk::entry::present) == 0) {
            if (free < 0) free = i;
        } else if (load_u32(s.rdram, e + pk::entry::own) != 0 && own < 0) {
            own = i;
        }
    }
    const std::int32_t mode = state_word(s, pk::state::mode);
    if (mode == pk::mode::load) return own >= 0 ? own : 0;
    if (mode != pk::mode::save) return 0;
    if (load_s32(s.rdram, dir + pk::dirrec::free_pages) < pk::save_pages(s.rdram, s.ctx) || free < 0)
        return own >= 0 ? own : 0;
    return free;
}

}  // namespace

// a0 screen: v0 the page telling how the repair of the current port's pak went.
GAME_FUNCTION(pak_repair_page) {
    // The state is read from pk::state_ptr here, not from a1.
    const pk::Screen s{rdram, ctx, arg_u32(ctx, 0), load_u32(rdram, pk::state_ptr)};
    const auto port = load_u32(rdram, pk::port);
    call(s, pak_check_port, {port});
    std::uint32_t r = call(s, pak_repair_if_damaged, {port});
    if (call(s, util_return_zero_a, {call(s, util_bit_mask, {port})}) != 0) r = static_cast<std::uint32_t>(-1);
    const std::uint32_t page = pk::new_dialog(s);
    // Any nonzero r shows the failure page, whose OK option is tied to the page itself. On
    // success, OK is tied to the screen and carries float_repaired.
    if (r != 0) {
        pk::add_title(s, page, text_repair_failed);
        pk::add_title(s, page, text_empty_line);
        pk::add_option(s, page, pk::text_ok, pk::option::back, page);
        pk::set_back_action(s, page, pk::option::back);
    } else {
        pk::add_title(s, page, text_repaired);
        const std::uint32_t option = pk::add_option(s, page, pk::text_ok, pk::option::back, s.obj);
        pk::set_back_action(s, page, pk::option::back);
        pk::put_option_float(s, option, float_repaired);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(page));
}

// a0 screen, a1 its state: does the pak in the port being scanned suit the operation?
GAME_FUNCTION(pak_check_scan_port) {
    const pk::Screen s = screen_args(rdram, ctx);
    const std::int32_t port = load_s32(rdram, pk::port);
    const std::int32_t k = pk::classify_port(rdram, ctx, port, true);
    // Clearing the record when it names this port means it is set again below only if the port
    // still holds a ready pak.
    if (port == load_s32(rdram, pk::first_ready_port))
        store_u32(rdram, pk::first_ready_port, static_cast<std::uint32_t>(pk::no_port));
    switch (k) {
        case pk::port_no_pak:
            pk::send_self(s, pk::msg::next_port);
            break;
        case pk::port_pak_event:
            pk::pak_event_dialog(s);
            break;
        // During a start-up check, a damaged pak shows a text and sends the damaged message after
        // delay_damaged_check instead of opening the damaged-pak dialog at once.
        case pk::port_damaged:
            if (state_word(s, pk::state::mode) == pk::mode::startup_check) {
                pk::show_panel_text(s, text_checking_damaged);
                pk::schedule(s, pk::msg::damaged, delay_damaged_check);
            } else {
                pk::damaged_pak_dialog(s);
            }
            break;
        default: {
            // first_ready_port keeps the lowest ready port. With port 2 recorded, a ready port 1
            // replaces it, but port 3 does not.
            const std::int32_t first = load_s32(rdram, pk::first_ready_port);
            if (first == pk::no_port || first > port)
                store_u32(rdram, pk::first_ready_port, static_cast<std::uint32_t>(port));
            check_ready_port(s, port);
            break;
        }
    }
}

// a0 screen, a1 its state: every connected port has been visited.
GAME_FUNCTION(pak_scan_end_page) {
    const pk::Screen s = screen_args(rdram, ctx);
    // The scan is over, so the current port becomes no_port before any page is built.
    store_u32(rdram, pk::port, static_cast<std::uint32_t>(pk::no_port));
    const std::int32_t mode = state_word(s, pk::state::mode);
    const bool leave = state_word(s, pk::state::leave_after) != 0;
    switch (mode) {
        case pk::mode::load: {
            const std::uint32_t page = pk::new_dialog(s);
            pk::add_title(s, page, text_no_game_file);
            pk::add_title(s, page, text_empty_line);
            pk::add_option(s, page, text_rescan, pk::option::rescan, s.obj);
            pk::add_option(s, page, text_close, pk::option::close, s.obj);
            pk::set_back_action(s, page, pk::option::close);
            pk::show_dialog(s, page);
            break;
        }
        // A start-up manage that a leave option marked with leave_after closes at once. Otherwise
        // it shares the manage dialog, but its back action is rescan instead of close.
        case pk::mode::startup_manage:
            if (leave) {
                pk::send_self(s, pk::msg::close);
                break;
            }
            [[fallthrough]];
        case pk::mode::manage: {
            const std::uint32_t page = pk::new_dialog(s);
            pk::add_title(s, page, text_no_pak_found);
            const std::uint32_t first = pk::add_option(s, page, text_rescan, pk::option::rescan, s.obj);
            pk::add_option(s, page, text_close_leave, pk::option::close_leave, s.obj);
            pk::set_back_action(s, page, mode == pk::mode::manage ? pk::option::close : pk::option::rescan);
            pk::put_option_float(s, first, float_manage_rescan);
            pk::show_dialog(s, page);
            break;
        }
        case pk::mode::save:
        case pk::mode::startup_check:
            // A scanning value of 2 comes from check_ready_port finding a start-up pak with room.
            // In that case an empty line is shown, close is sent after delay_startup_close, and
            // closing is set. Otherwise leave_after closes the screen, or nothing_suited offers
            // what is left.
            if (state_word(s, pk::state::scanning) == 2) {
                pk::show_panel_text(s, text_empty_line);
                pk::schedule(s, pk::msg::close, delay_startup_close);
                set_state_word(s, pk::state::closing, 1);
            } else if (leave) {
                pk::send_self(s, pk::msg::close);
            } else {
                nothing_suited(s);
            }
            break;
        default:
            break;
    }
}

// a0 screen, a1 its state: the file list of the current port, or what replaces it.
GAME_FUNCTION(pak_build_list_page) {
    // selected_entry is reset first, so every path leaves it at 0. With no pak, a pak event or a
    // damaged pak, only the replacing text or dialog is shown and no list is built.
    const pk::Screen s = screen_args(rdram, ctx);
    const std::int32_t port = load_s32(rdram, pk::port);
    const std::int32_t k = pk::classify_port(rdram, ctx, port, true);
    store_u32(rdram, pk::selected_entry, 0);
    switch (k) {
        case pk::port_no_pak:
            pk::show_panel_text(s, text_no_pak);
            return;
        case pk::port_pak_event:
            pk::pak_event_dialog(s);
            return;
        case pk::port_damaged:
            pk::damaged_pak_dialog(s);
            return;
        default:
            break;
    }
    // A nonzero result from pak_read_directory, or a zero directory pointer, ends the build
    // without showing the list.
    if (call(s, pak_read_directory, {}) != 0) return;
    const std::uint32_t dir = load_u32(rdram, pk::dir);
    if (dir == 0) return;
    std::int32_t focus = list_focus(s, dir);
    // A focus past the last entry falls back to slot 0.
    if (focus >= pk::dirrec::entry_count) focus = 0;
    const std::uint32_t list = call(s, ui_obj_find_descendant, {s.obj, list_id});
    // The state is marked as showing the list, and panel 29 gets dialog_shown_bit, before the list
    // is refreshed and shown.
    set_state_word(s, pk::state::page_kind, pk::state::page_list);
    const std::uint32_t c29 = call(s, ui_obj_find_descendant, {s.obj, dialog_shown_panel_id});
    if (c29 != 0) store_u32(rdram, c29 + uiobj::style, load_u32(rdram, c29 + uiobj::style) | dialog_shown_bit);
    call(s, obj_send_message, {list, pk::msg::refresh_list, 0, 0});
    call(s, obj_send_message, {list, show_list, 0, 0});
    // The focus goes to the slot whose id is the entry index plus first_slot_id; for example,
    // entry 3 focuses id 13.
    call(s, ui_focus_child_by_id, {s.obj, static_cast<std::uint32_t>(focus) + first_slot_id});
}

}  // namespace game
