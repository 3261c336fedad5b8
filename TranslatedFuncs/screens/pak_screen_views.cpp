// The controller-pak screen's three views (panel text, file list, dialog page) and the dialogs
// that its handler and its port pages both build.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "pak_screen_views.hpp"
#include "vexo/memory.hpp"

namespace game::pakscreen {
namespace {

using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Ids of the screen's children.
constexpr std::uint32_t panel_id = 4;
// Dialog pages are attached under the child with this id; show_dialog looks it up each time it
// opens a page.
constexpr std::uint32_t dialog_holder_id = 5;
// A port's item has id port + 6, so port 2's item is id 8; show_panel_text focuses that item when
// a port is set.
constexpr std::uint32_t first_port_item_id = 6;
// While a dialog page is up, the child with id 29 has bit 0x1 of its style set; set_dialog_shown
// sets and clears that bit.
constexpr std::uint32_t dialog_shown_panel_id = 29;
constexpr std::uint32_t dialog_shown_bit = 0x1;

// A dialog page's back action is its routine, run when the page is left.
constexpr std::uint32_t back_action_style = 0x20000000;
constexpr std::uint32_t page_ports = 15;
// The float word of an option that holds its delay.
constexpr std::uint32_t option_float = 0x2C;

// Game data of the pak-event dialog: one title per port, and its two lines.
constexpr std::uint32_t pak_event_titles = 0x800F7B10;
constexpr std::uint32_t text_pak_changed = 0x00412D98;
constexpr std::uint32_t text_empty_line = 0x800F35A0;
// The damaged-pak dialog.
constexpr std::uint32_t text_damaged = 0x00412D1C;
constexpr std::uint32_t text_repair = 0x00412E5C;
constexpr std::uint32_t text_retry = 0x00412E54;
constexpr std::uint32_t text_close = 0x00412E44;
constexpr std::uint32_t text_next_port = 0x00412E2C;

// Every view routine reaches game routines through this, using the screen's memory and context.
std::uint32_t call(const Screen& s, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return abi::call(s.rdram, s.ctx, f, args);
}

std::uint32_t child(const Screen& s, std::uint32_t id) { return call(s, ui_obj_find_descendant, {s.obj, id}); }

// Read-modify-write, so the child's other style bits are kept; when child 29 cannot be found,
// nothing changes.
void set_dialog_shown(const Screen& s, bool shown) {
    const std::uint32_t c = child(s, dialog_shown_panel_id);
    if (c == 0) return;
    const std::uint32_t style = load_u32(s.rdram, c + uiobj::style);
    store_u32(s.rdram, c + uiobj::style, shown ? style | dialog_shown_bit : style & ~dialog_shown_bit);
}

}  // namespace

// The dialog flag is cleared and page_kind set to the panel, so the handler knows which view is
// up; focus goes to child 0 when port is -1, otherwise to item port + 6.
void show_panel_text(const Screen& s, std::uint32_t text) {
    const std::uint32_t panel = child(s, panel_id);
    // With no panel child there is no text box, and the copy below is skipped.
    const std::uint32_t box = panel != 0 ? call(s, obj_field_3c, {panel}) : 0;
    set_dialog_shown(s, false);
    if (box != 0) call(s, strcpy, {box, call(s, ptr_or_default, {text})});
    store_u32(s.rdram, s.state + state::page_kind, static_cast<std::uint32_t>(state::page_panel));
    const std::int32_t port = load_s32(s.rdram, pakscreen::port);
    if (port == no_port)
        call(s, ui_focus_child, {s.obj, 0});
    else
        call(s, ui_focus_child_by_id, {s.obj, static_cast<std::uint32_t>(port) + first_port_item_id});
}

std::uint32_t new_dialog(const Screen& s) { return call(s, ui_popup_create, {1}); }

std::uint32_t add_title(const Screen& s, std::uint32_t page, std::uint32_t text) {
    return call(s, ui_add_child_a, {page, text});
}

std::uint32_t add_option(const Screen& s, std::uint32_t page, std::uint32_t text, std::uint32_t routine,
                         std::uint32_t argument) {
    return call(s, ui_add_child_b, {page, text, routine, argument});
}

// The routine, the screen object and back_action_style go to the page together, so leaving the
// page runs the routine on the screen.
void set_back_action(const Screen& s, std::uint32_t page, std::uint32_t routine) {
    call(s, ui_obj_set_flags_10, {page, routine, s.obj, back_action_style});
}

// Copies the float's raw 32-bit pattern without converting it; skipped when add_option gave no
// option.
void put_option_float(const Screen& s, std::uint32_t option, std::uint32_t float_address) {
    if (option != 0) store_u32(s.rdram, option + option_float, load_u32(s.rdram, float_address));
}

// page_kind and the dialog flag are set before the page is opened; the page starts at zero scale
// and alpha before it is attached, opened and given the focus.
void show_dialog(const Screen& s, std::uint32_t page) {
    const std::uint32_t holder = child(s, dialog_holder_id);
    store_u32(s.rdram, s.state + state::page_kind, static_cast<std::uint32_t>(state::page_dialog));
    set_dialog_shown(s, true);
    call(s, ui_popup_scale_alpha, {page, 0, 0});
    call(s, ui_obj_attach, {holder, page});
    call(s, ui_popup_open, {page, page_ports, 0});
    call(s, ui_focus_child, {s.obj, page});
}

// The OK option and the back action run the same routine, so leaving the page acts like choosing
// OK; only the option carries the delay float.
void one_option_dialog(const Screen& s, std::uint32_t title, std::uint32_t routine, std::uint32_t float_address) {
    const std::uint32_t page = new_dialog(s);
    add_title(s, page, title);
    const std::uint32_t option = add_option(s, page, text_ok, routine, s.obj);
    set_back_action(s, page, routine);
    put_option_float(s, option, float_address);
    show_dialog(s, page);
}

void pak_event_dialog(const Screen& s) {
    const std::int32_t port = load_s32(s.rdram, pakscreen::port);
    // The titles are one per port; without a port there is none to name.
    const std::uint32_t title =
        port >= 0 && port <= 3 ? load_u32(s.rdram, pak_event_titles + 4 * static_cast<std::uint32_t>(port)) : 0;
    // Three title lines: the port's title (0 without a port), the changed-pak line and an empty
    // line; OK and back both run option::back.
    const std::uint32_t page = new_dialog(s);
    add_title(s, page, title);
    add_title(s, page, text_pak_changed);
    add_title(s, page, text_empty_line);
    add_option(s, page, text_ok, option::back, s.obj);
    set_back_action(s, page, option::back);
    show_dialog(s, page);
}

// In load mode the third option is close, and back also closes; in other modes the third option is
// next_port_leave, while back runs next_port.
void damaged_pak_dialog(const Screen& s) {
    const bool loading = load_s32(s.rdram, s.state + state::mode) == mode::load;
    const std::uint32_t page = new_dialog(s);
    add_title(s, page, text_damaged);
    add_option(s, page, text_repair, option::repair_ask, s.obj);
    const std::uint32_t retry = add_option(s, page, text_retry, option::retry, s.obj);
    if (loading)
        add_option(s, page, text_close, option::close, s.obj);
    else
        add_option(s, page, text_next_port, option::next_port_leave, s.obj);
    set_back_action(s, page, loading ? option::close : option::next_port);
    // The page's own focus starts on retry rather than repair; show_dialog then focuses the page
    // within the screen.
    call(s, ui_focus_child, {page, retry});
    show_dialog(s, page);
}

void send_self(const Screen& s, std::uint32_t msg, std::uint32_t a) { call(s, obj_send_message, {s.obj, msg, a, 0}); }

// Only one pending message is held, so a second schedule before the first is sent replaces it; the
// delay's raw float word is copied.
void schedule(const Screen& s, std::uint32_t msg, std::uint32_t float_address) {
    store_u32(s.rdram, pending_msg, msg);
    store_u32(s.rdram, pending_delay, load_u32(s.rdram, float_address));
}

}  // namespace game::pakscreen
