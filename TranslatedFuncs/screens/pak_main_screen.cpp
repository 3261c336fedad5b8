// The controller-pak screen: the one screen through which progress is saved to a controller
// pak, loaded back, files deleted and a damaged pak repaired, and which at start-up looks
// through the connected paks for the game's file. It is a state machine driven by the
// framework's messages and by messages of its own, sent at once or left for a later frame.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "pak_screen_views.hpp"
#include "screen_helpers.hpp"
#include "setup_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace pk = pakscreen;
using pk::Screen;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Ids of the screen's children.
constexpr std::uint32_t title_id = 2;
// Slot children are numbered from 10 in entry order: help_text subtracts this id from the focused
// child's id, so a child with id 13 stands for directory entry 3, and ids outside 10 to 25 get the
// general help text.
constexpr std::uint32_t first_port_item_id = 6;
constexpr std::uint32_t first_slot_id = 10;
// Passed to both ui_handler_common_a when opening and ui_handler_common_b when closing.
constexpr std::uint32_t dialog_shown_panel_id = 29;
// The ticker child is created under this id in open_screen and found by it again on every button
// message.
constexpr std::uint32_t ticker_id = 30;

// Framework messages this screen gives a meaning.
constexpr std::uint32_t help_message = 24;
// Sent to the ticker on each button message, passed to ui_handler_common_b when closing, and
// handled by this screen itself by marking it removed and running the deferred actions.
constexpr std::uint32_t redraw_message = 30;

// Game words: the combined held buttons (a button held at opening turns the start-up check
// into managing files) and the port that asked to start play; the gate flag (set before the
// screens that follow are queued) is the set-up screen's.
constexpr std::uint32_t held_buttons = 0x80132810;
// Tested only in open_screen, against the combined held buttons, to turn the start-up check into
// startup_manage.
constexpr std::uint32_t manage_button = 0x1000;
// Written by load with the chooser port just before the follow-up screen is deferred.
constexpr std::uint32_t start_port = 0x801027B4;
// Deferred front-end actions reached by address: start play from the loaded progress, then
// open the screen that follows.
constexpr std::uint32_t action_start_play = 0x0021EE44;
// load defers these in this order around setting the gate flag and the start port, then runs the
// deferred queue at once.
constexpr std::uint32_t action_followup_screen = 0x00419204;
// The screen keeps this bit of its state word while its lock is set.
constexpr std::uint32_t locked_state_bit = 0x20000000;

// Game data: the company and game codes and the game's file name.
constexpr std::uint32_t game_code_text = 0x800F431C;
// Copied, like the game code text, into zeroed stack buffers in save before pak_store_game is
// called.
constexpr std::uint32_t game_file_name = 0x800F4324;

// Texts (cartridge data).
constexpr std::uint32_t text_checking = 0x00412C34;
// Each text address goes through ptr_or_default or a panel or dialog helper; the two formats,
// deleting and saved, are filled with a file number by compose_number.
constexpr std::uint32_t text_no_controller = 0x00412CC4;
constexpr std::uint32_t text_saving = 0x004130C4;
constexpr std::uint32_t text_loading = 0x004130D4;
constexpr std::uint32_t text_deleting_format = 0x004130F0;
constexpr std::uint32_t text_load_question = 0x004130E4;
constexpr std::uint32_t text_delete_question = 0x00413004;
constexpr std::uint32_t text_overwrite_question = 0x00413030;
constexpr std::uint32_t text_repair_question = 0x00412E6C;
constexpr std::uint32_t text_yes = 0x800F35A4;
constexpr std::uint32_t text_no = 0x800F35A8;
constexpr std::uint32_t text_not_enough_pages = 0x00412EEC;
constexpr std::uint32_t text_save_failed = 0x00412FD4;
constexpr std::uint32_t text_saved_format = 0x00412FC8;
constexpr std::uint32_t text_load_failed = 0x00413104;
constexpr std::uint32_t text_delete_failed = 0x00413084;
constexpr std::uint32_t text_deleted = 0x00413070;
// Used for any focused child that is not one of the sixteen slots.
constexpr std::uint32_t help_other = 0x00410B84;
// Help texts by mode (save, load, managing) and entry: own file, other file, empty.
constexpr std::uint32_t help_texts[3][3] = {
    {0x00410AC8, 0x00410B00, 0x00410B34},
    {0x004109F4, 0x00410A44, 0x00410A84},
    {0x00410BCC, 0x00410BCC, 0x00410C24},
};
// Titles by mode.
constexpr std::uint32_t mode_titles[5] = {0x800F3914, 0x800F3908, 0x800F3920, 0x800F38EC, 0x800F38D0};

// Delays and dialog floats (cartridge data).
constexpr std::uint32_t delay_check_port = 0x800F7EFC;
// Each delay word is handed to pk::schedule by address and each float word to pk::put_option_float
// or pk::one_option_dialog, so only their addresses appear here.
constexpr std::uint32_t delay_no_controller = 0x800F7F00;
constexpr std::uint32_t delay_next_port = 0x800F7F04;
constexpr std::uint32_t delay_delete = 0x800F7F08;
constexpr std::uint32_t delay_reread = 0x800F7F0C;
constexpr std::uint32_t float_deleted = 0x800F7F10;
constexpr std::uint32_t float_delete_failed = 0x800F7F14;
constexpr std::uint32_t float_load_failed = 0x800F7F18;
constexpr std::uint32_t float_overwrite = 0x800F7F1C;
constexpr std::uint32_t delay_save = 0x800F7F20;
constexpr std::uint32_t delay_load = 0x800F7F24;
constexpr std::uint32_t float_saved = 0x800F7F28;
constexpr std::uint32_t float_save_failed = 0x800F7F2C;
constexpr std::uint32_t float_not_enough_pages = 0x800F7F30;
constexpr std::uint32_t float_delete_for_save = 0x800F7F34;
constexpr std::uint32_t float_load = 0x800F7F38;
constexpr std::uint32_t float_delete = 0x800F7F3C;
// Both poll words are copied bit for bit into the state's poll timer and then read back as floats
// by frame_update.
constexpr std::uint32_t poll_interval = 0x800F7F40;
constexpr std::uint32_t poll_idle = 0x800F7F44;
constexpr std::uint32_t float_repair = 0x800F7F48;

// The delete notice composes its text in a stack frame of this many bytes.
constexpr std::uint32_t question_buffer_size = 0x100;
// The code buffer lies at 0x08 to 0x11 and the name buffer at 0x14 to 0x27 of save's stack frame,
// so the two do not overlap.
constexpr std::uint32_t code_buffer_size = 10;
constexpr std::uint32_t name_buffer_size = 20;
// file_question clamps shown numbers into 1 to 99: k = 0 shows 1, and any k of 99 or more shows
// 99.
constexpr std::int32_t largest_shown_number = 99;

// Every game routine is reached through abi::call with the screen's memory and context.
std::uint32_t call(const Screen& s, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return abi::call(s.rdram, s.ctx, f, args);
}
using screen_helpers::bits;

// State fields are signed words at an offset from the screen's local block; set_st stores their
// bit pattern unchanged.
std::int32_t st(const Screen& s, std::uint32_t offset) { return load_s32(s.rdram, s.state + offset); }
void set_st(const Screen& s, std::uint32_t offset, std::int32_t value) {
    store_u32(s.rdram, s.state + offset, static_cast<std::uint32_t>(value));
}
// Reads and writes absolute game words; save also uses set_global to set a word in its own stack
// frame.
std::int32_t global(const Screen& s, std::uint32_t addr) { return load_s32(s.rdram, addr); }
void set_global(const Screen& s, std::uint32_t addr, std::int32_t value) {
    store_u32(s.rdram, addr, static_cast<std::uint32_t>(value));
}

// Only the directory pointer and the selected-entry pointer are cleared; the blocks in dir_buffer
// and entry_copy stay allocated until destroy_screen.
void forget_directory(const Screen& s) {
    set_global(s, pk::dir, 0);
    set_global(s, pk::selected_entry, 0);
}

// The directory's entry k, or 0 without a directory or for an index outside the sixteen.
std::uint32_t entry_of(const Screen& s, std::int32_t k) {
    // A zero directory pointer means none has been read, so every lookup yields 0 and callers
    // return early.
    const std::uint32_t dir = load_u32(s.rdram, pk::dir);
    if (dir == 0 || k < 0 || k >= pk::dirrec::entry_count) return 0;
    return pk::entry_at(dir, k);
}

// The entry the user works on, -1 without a directory or selection.
std::int32_t selected_index(const Screen& s) {
    // The selection lives inside the directory record, so forgetting the directory also loses the
    // selection.
    const std::uint32_t dir = load_u32(s.rdram, pk::dir);
    if (dir == 0) return -1;
    const std::int32_t k = load_s32(s.rdram, dir + pk::dirrec::selected_index);
    return k >= 0 && k < pk::dirrec::entry_count ? k : -1;
}

// These read fields of an entry record; callers pass only nonzero entries from entry_of or a frame
// read by pak_read_entry.
bool present(const Screen& s, std::uint32_t e) { return load_u32(s.rdram, e + pk::entry::present) != 0; }
bool own(const Screen& s, std::uint32_t e) { return load_u32(s.rdram, e + pk::entry::own) != 0; }
std::int32_t pages(const Screen& s, std::uint32_t e) { return load_s32(s.rdram, e + pk::entry::pages); }

// The format is copied into the buffer first and text_compose_fmt then fills the number in place,
// so the buffer must hold the format with the number expanded.
void compose_number(const Screen& s, std::uint32_t buffer, std::uint32_t format, std::int32_t number) {
    call(s, strcpy, {buffer, call(s, ptr_or_default, {format})});
    call(s, text_compose_fmt, {buffer, static_cast<std::uint32_t>(number), 0});
}

// A yes/no question whose no goes back; v0 its title object.
std::uint32_t confirm_dialog(const Screen& s, std::uint32_t title, std::uint32_t yes, std::uint32_t float_address) {
    // The yes option carries the caller's action and float; no and the back button both give
    // pk::option::back.
    const std::uint32_t page = pk::new_dialog(s);
    const std::uint32_t title_obj = pk::add_title(s, page, title);
    const std::uint32_t first = pk::add_option(s, page, text_yes, yes, s.obj);
    const std::uint32_t second = pk::add_option(s, page, text_no, pk::option::back, s.obj);
    pk::put_option_float(s, first, float_address);
    // Focus starts on no, so a stray confirm does not take the action.
    call(s, ui_focus_child, {page, second});
    pk::set_back_action(s, page, pk::option::back);
    pk::show_dialog(s, page);
    return title_obj;
}

// A question about file k whose title names the file's number (1-99).
void file_question(const Screen& s, std::uint32_t format, std::uint32_t yes, std::uint32_t float_address,
                   std::int32_t k) {
    // The title is built with no text and then gets its own text buffer, into which the numbered
    // question is composed; if the buffer cannot be allocated the title stays empty.
    const std::uint32_t title = confirm_dialog(s, 0, yes, float_address);
    const std::uint32_t buffer = call(s, obj_alloc_text, {title, 0});
    if (buffer != 0) compose_number(s, buffer, format, std::clamp(k + 1, 1, largest_shown_number));
}

// --- Opening and closing -------------------------------------------------------------------

void create_screen(const Screen& s, std::int32_t mode) {
    // All state words start at zero, which frame_update relies on to load the poll interval on the
    // first tick.
    for (std::uint32_t w = 0; w < pk::state::size; w += 4) store_u32(s.rdram, s.state + w, 0);
    // One word per port for the four ports: 1 where input_port_connected answers zero, 0
    // otherwise.
    for (std::uint32_t k = 0; k < 4; ++k)
        store_u32(s.rdram, pk::port_absent + 4 * k, call(s, input_port_connected, {k}) == 0 ? 1 : 0);
    // start_mode keeps the mode the screen opened in, and close_request compares it later with the
    // current mode to decide where closing goes.
    set_st(s, pk::state::mode, mode);
    set_st(s, pk::state::start_mode, mode);
    // One block holds the directory record and the other a single entry, which show_saved copies
    // the new save's entry into.
    const std::uint32_t dir = call(s, mem_alloc, {pk::dirrec::size});
    const std::uint32_t copy = call(s, mem_alloc, {pk::entry::size});
    // Without both blocks the screen has nowhere to keep the directory: it keeps neither and
    // closes as soon as it opens.
    if (dir == 0 || copy == 0) {
        // A block that was obtained is freed so that the failed pair leaves nothing allocated.
        if (dir != 0) call(s, mem_free, {dir});
        if (copy != 0) call(s, mem_free, {copy});
        // Zero holders are what open_screen checks to close at once and what destroy_screen skips.
        set_global(s, pk::dir_buffer, 0);
        set_global(s, pk::entry_copy, 0);
    } else {
        // A fresh directory record is zeroed, so its selected index reads as 0 until a directory
        // is read.
        for (std::uint32_t w = 0; w < pk::dirrec::size; w += 4) store_u32(s.rdram, dir + w, 0);
        set_global(s, pk::dir_buffer, static_cast<std::int32_t>(dir));
        set_global(s, pk::entry_copy, static_cast<std::int32_t>(copy));
    }
    forget_directory(s);
    // Publishes the state block's address for the duration of the screen; destroy_screen clears
    // it.
    store_u32(s.rdram, pk::state_ptr, s.state);
}

void close_screen(const Screen& s) {
    // Closing goes through the shared handler with the redraw message and the dialog panel id.
    call(s, ui_handler_common_b, {s.obj, 0, 0, redraw_message, dialog_shown_panel_id, 1});
}

void open_screen(const Screen& s) {
    // The shared handler set-up and the ticker come first, so even a screen that closes at once
    // has its children.
    call(s, ui_handler_common_a, {s.obj, 0, 0, 0, 0, dialog_shown_panel_id, 1});
    call(s, ui_handler_common_c, {s.obj, 1, 2, 0, 0});
    const std::uint32_t ticker = call(s, ui_ticker_create, {ticker_id, s.obj, 2, bits(-1.0f)});
    call(s, ui_obj_attach, {s.obj, ticker});
    // This is the allocation failure left by create_screen.
    if (load_u32(s.rdram, pk::dir_buffer) == 0 || load_u32(s.rdram, pk::entry_copy) == 0) {
        set_st(s, pk::state::closing, 1);
        close_screen(s);
        return;
    }
    // The stored mode is not changed here: start_scan stores the mode it is sent, while start_mode
    // keeps startup_check, so a later close request returns to the check.
    std::int32_t mode = st(s, pk::state::mode);
    if (mode == pk::mode::startup_check && (load_u32(s.rdram, held_buttons) & manage_button) != 0)
        mode = pk::mode::startup_manage;
    pk::send_self(s, pk::msg::start_scan, static_cast<std::uint32_t>(mode));
    // The gate flag is set on every opening that gets past the allocation check.
    set_global(s, setup_screen::ui_gate_flag, 1);
}

void destroy_screen(const Screen& s) {
    // Each holder is freed if set and then zeroed, so a second destroy frees nothing twice.
    for (const std::uint32_t holder : {pk::dir_buffer, pk::entry_copy}) {
        const std::uint32_t block = load_u32(s.rdram, holder);
        if (block != 0) call(s, mem_free, {block});
        set_global(s, holder, 0);
    }
    forget_directory(s);
    set_global(s, pk::state_ptr, 0);
}

// Message 3: a manage step entered from the start-up check or from saving goes back to it.
void close_request(const Screen& s) {
    // Example: opened as startup_check and now in startup_manage with leave_after 0, the screen
    // rescans in startup_check; opened as save and now in manage, it rescans in save; anything
    // else closes.
    const std::int32_t start = st(s, pk::state::start_mode);
    const std::int32_t mode = st(s, pk::state::mode);
    if (start == pk::mode::startup_check && mode != pk::mode::startup_check && st(s, pk::state::leave_after) == 0)
        pk::send_self(s, pk::msg::start_scan, pk::mode::startup_check);
    else if (start == pk::mode::save && mode == pk::mode::manage)
        pk::send_self(s, pk::msg::start_scan, pk::mode::save);
    else
        close_screen(s);
}

// --- Frame update and help -----------------------------------------------------------------

void frame_update(const Screen& s, float frame_time) {
    // An expired timer, or the zero left by create_screen, is reloaded with the poll interval
    // before this frame's countdown.
    if (load_f32(s.rdram, s.state + pk::state::poll_timer) <= 0.0f)
        store_u32(s.rdram, s.state + pk::state::poll_timer, load_u32(s.rdram, poll_interval));
    // While a dialog page is up, the pending message does not count down and the pak is not
    // polled; elapsed time still grows below.
    if (st(s, pk::state::page_kind) != pk::state::page_dialog) {
        bool sent = false;
        // Only one message can wait at a time, in pending_msg with its delay in pending_delay;
        // start_scan clears both.
        if (load_u32(s.rdram, pk::pending_msg) != 0) {
            const float left = load_f32(s.rdram, pk::pending_delay) - frame_time;
            store_f32(s.rdram, pk::pending_delay, left);
            if (left <= 0.0f) {
                const std::uint32_t n = load_u32(s.rdram, pk::pending_msg);
                // The slot is cleared before sending, so a message scheduled by the handler is not
                // wiped afterwards.
                store_u32(s.rdram, pk::pending_msg, 0);
                pk::send_self(s, n);
                sent = true;
            }
        }
        // A frame that fired a pending message does not also poll the pak.
        if (!sent) {
            const std::int32_t port = global(s, pk::port);
            // While scanning, without a directory or without a port, the timer is held at the idle
            // value, so the first poll after these clear waits that long.
            if (st(s, pk::state::scanning) != 0 || load_u32(s.rdram, pk::dir) == 0 || port == pk::no_port) {
                store_u32(s.rdram, s.state + pk::state::poll_timer, load_u32(s.rdram, poll_idle));
            } else {
                const float timer = load_f32(s.rdram, s.state + pk::state::poll_timer) - frame_time;
                store_f32(s.rdram, s.state + pk::state::poll_timer, timer);
                // A poll that finds no event leaves the timer at or below zero, and the next frame
                // reloads the poll interval.
                if (timer <= 0.0f && call(s, input_peek_pak_event, {static_cast<std::uint32_t>(port)}) != 0)
                    pk::send_self(s, pk::msg::reread);
            }
        }
    }
    // Elapsed time grows in every mode but the start-up check and is reset to zero by button
    // messages in dispatch.
    if (st(s, pk::state::mode) != pk::mode::startup_check)
        store_f32(s.rdram, s.state + pk::state::elapsed, load_f32(s.rdram, s.state + pk::state::elapsed) + frame_time);
}

void help_text(const Screen& s, std::uint32_t out) {
    // When no help applies the function returns without writing to out, leaving the default in
    // place.
    const std::uint32_t leaf = call(s, obj_focus_leaf, {s.obj});
    const std::int32_t mode = st(s, pk::state::mode);
    if (leaf == 0 || st(s, pk::state::page_kind) == pk::state::page_dialog || mode == pk::mode::startup_check ||
        st(s, pk::state::scanning) != 0)
        return;
    const std::int32_t k = load_s32(s.rdram, leaf + uiobj::id) - static_cast<std::int32_t>(first_slot_id);
    std::uint32_t text = 0;
    // Example: a focused slot with id 13 in load mode whose entry is present and own gives k = 3,
    // row min(mode, 2) and column 0; an empty entry always takes column 2.
    if (k < 0 || k >= pk::dirrec::entry_count) {
        text = help_other;
    } else {
        const std::uint32_t e = entry_of(s, k);
        if (e == 0 || mode < 0 || mode > pk::mode::startup_manage) return;
        // Modes above 2 share the last row of help texts.
        const std::int32_t row = std::min(mode, 2);
        const std::int32_t column = !present(s, e) ? 2 : own(s, e) ? 0 : 1;
        text = help_texts[row][column];
    }
    store_u32(s.rdram, out, call(s, ptr_or_default, {text}));
}

// --- Scanning the ports --------------------------------------------------------------------

void start_scan(const Screen& s, std::int32_t mode) {
    // A scan resets the summary, closing and pending-message state, so nothing from the previous
    // mode fires into the new one.
    set_st(s, pk::state::scanning, 1);
    set_st(s, pk::state::summary_taken, 0);
    set_st(s, pk::state::closing, 0);
    store_u32(s.rdram, pk::pending_msg, 0);
    store_f32(s.rdram, pk::pending_delay, 0.0f);
    set_st(s, pk::state::mode, mode);
    set_global(s, pk::screen_mode, mode);
    const std::uint32_t title = call(s, obj_find_by_id, {s.obj, title_id});
    if (title != 0)
        store_u32(s.rdram, title + uiobj::text2, mode >= 0 && mode <= pk::mode::startup_manage ? mode_titles[mode] : 0);
    call(s, ui_focus_child_by_id, {s.obj, first_port_item_id});
    // Setting the port to no_port makes next_port ask for the first connected port.
    set_global(s, pk::first_ready_port, pk::no_port);
    set_global(s, pk::port, pk::no_port);
    pk::send_self(s, pk::msg::next_port);
}

void next_port(const Screen& s) {
    const std::int32_t old = global(s, pk::port);
    // input_next_connected_port takes the previous port and answers the next one, or no_port when
    // none follows.
    const auto port = static_cast<std::int32_t>(call(s, input_next_connected_port, {static_cast<std::uint32_t>(old)}));
    set_global(s, pk::port, port);
    forget_directory(s);
    // Reaching port 0 marks the scan as running again, which is the path taken when the rescan
    // message restarts from no_port.
    if (port == 0) set_st(s, pk::state::scanning, 1);
    if (port != pk::no_port) {
        // A found port is checked after a delay, during which the checking text is shown.
        pk::show_panel_text(s, text_checking);
        pk::schedule(s, pk::msg::check_port, delay_next_port);
    } else if (old != pk::no_port) {
        call(s, pak_scan_end_page, {s.obj, s.state});
    } else {
        // No port at all: outside the start-up check the screen closes after a delay; in every
        // mode focus is dropped and the lock is set, which pakui_main turns into the locked bit on
        // every later message.
        pk::show_panel_text(s, text_no_controller);
        if (st(s, pk::state::mode) != pk::mode::startup_check) {
            pk::schedule(s, pk::msg::close, delay_no_controller);
            set_st(s, pk::state::closing, 1);
        }
        store_u32(s.rdram, s.obj + uiobj::focus, 0);
        set_st(s, pk::state::lock, 1);
    }
}

void check_port(const Screen& s) {
    // Without a port, this continues the scan with the next one.
    if (global(s, pk::port) == pk::no_port) return pk::send_self(s, pk::msg::next_port);
    if (st(s, pk::state::scanning) != 0) {
        // pak_check_scan_port may set closing or keep scanning, and in either case no list is
        // built yet.
        call(s, pak_check_scan_port, {s.obj, s.state});
        if (st(s, pk::state::closing) != 0 || st(s, pk::state::scanning) != 0) return;
    }
    call(s, pak_build_list_page, {s.obj, s.state});
}

// --- Slots, saving, loading and deleting ---------------------------------------------------

void slot_chosen(const Screen& s, std::int32_t k) {
    // Slots without a directory entry do nothing.
    const std::uint32_t e = entry_of(s, k);
    if (e == 0) return;
    switch (st(s, pk::state::mode)) {
        case pk::mode::load:
            if (present(s, e) && own(s, e)) confirm_dialog(s, text_load_question, pk::option::load, float_load);
            break;
        case pk::mode::save:
            // Saving goes straight ahead into an empty slot, a zero-page slot or an own file at
            // least as large as the save; example: an own file of 3 pages when a save needs 4 is
            // offered for deletion instead.
            if (!present(s, e) || pages(s, e) == 0 || (own(s, e) && pages(s, e) >= pk::save_pages(s.rdram, s.ctx)))
                pk::send_self(s, pk::msg::save_into_slot);
            else
                file_question(s, text_delete_question, pk::option::delete_ask, float_delete_for_save, k);
            break;
        case pk::mode::manage:
        case pk::mode::startup_check:
        case pk::mode::startup_manage:
            // In the managing modes only entries present with at least one page offer deletion.
            if (present(s, e) && pages(s, e) >= 1)
                file_question(s, text_delete_question, pk::option::delete_ask, float_delete, k);
            break;
        default:
            break;
    }
}

void save_into_slot(const Screen& s) {
    const std::int32_t k = selected_index(s);
    const std::uint32_t e = entry_of(s, k);
    const std::int32_t port = global(s, pk::port);
    if (port == pk::no_port || e == 0) return;
    std::int32_t free_pages = 0, free_files = 0;
    // A failed space query rebuilds the list instead of saving.
    if (pk::query_free_space(s.rdram, s.ctx, port, free_pages, free_files) != 0)
        return pk::send_self(s, pk::msg::refresh_list);
    // An absent entry needs no question, so the saving notice is shown and the save follows.
    if (!present(s, e)) return pk::send_self(s, pk::msg::save_notice);
    // The sum is widened to 64 bits before the compare; example: an entry of 2 pages with 1 free
    // page when 4 are needed gives 3 < 4, and nothing happens.
    if (static_cast<std::int64_t>(pages(s, e)) + free_pages < pk::save_pages(s.rdram, s.ctx)) return;
    file_question(s, text_overwrite_question, pk::option::overwrite, float_overwrite, k);
}

void show_saved(const Screen& s, std::int32_t file) {
    const std::uint32_t page = pk::new_dialog(s);
    // The saved format is read back from the title's text2 word and composed with the file number
    // plus one into the title's own text buffer.
    const std::uint32_t title = pk::add_title(s, page, text_saved_format);
    const std::uint32_t buffer = call(s, obj_alloc_text, {title, 0});
    if (buffer != 0) compose_number(s, buffer, load_u32(s.rdram, title + uiobj::text2), file + 1);
    const std::uint32_t option = pk::add_option(s, page, pk::text_ok, pk::option::close, s.obj);
    pk::set_back_action(s, page, pk::option::close);
    pk::put_option_float(s, option, float_saved);
    // The directory is re-read from the pak, so the new file's entry is current before it is
    // selected.
    call(s, pak_read_directory, {});
    const std::uint32_t dir = load_u32(s.rdram, pk::dir);
    const std::uint32_t copy = load_u32(s.rdram, pk::entry_copy);
    // file is never negative here because save shows the failure dialog first; an index beyond the
    // directory is not selected.
    if (dir != 0 && file < pk::dirrec::entry_count) {
        store_u32(s.rdram, dir + pk::dirrec::selected_index, static_cast<std::uint32_t>(file));
        if (copy != 0) {
            const std::uint32_t e = pk::entry_at(dir, file);
            // The selected entry is copied into entry_copy, and the selected-entry pointer then
            // refers to the copy, not to the directory.
            for (std::uint32_t w = 0; w < pk::entry::size; w += 4)
                store_u32(s.rdram, copy + w, load_u32(s.rdram, e + w));
            set_global(s, pk::selected_entry, static_cast<std::int32_t>(copy));
        }
    }
    pk::show_dialog(s, page);
    // saved_flag is set after every successful save, whatever the selection step did.
    set_global(s, pk::saved_flag, 1);
}

// Whether entry `file` of the pak in `port` is still the own file `confirmed` (an entry of the
// screen's directory) by its name and extension.
bool still_the_file(const Screen& s, std::int32_t port, std::int32_t file, std::uint32_t confirmed) {
    // The current entry is read into a stack frame of one entry's size, so the directory's own
    // record is not touched.
    abi::StackFrame frame(s.ctx, pk::entry::size);
    const std::uint32_t now = frame.at(0);
    if (call(s, pak_read_entry, {static_cast<std::uint32_t>(port), static_cast<std::uint32_t>(file), now}) != 0)
        return false;
    if (!present(s, now) || !own(s, now)) return false;
    // Bytes from the name field up to the pages field are compared, so any change in name or
    // extension counts as a different file.
    for (std::uint32_t k = pk::entry::name; k < pk::entry::pages; ++k)
        if (vexo::load_u8(s.rdram, now + k) != vexo::load_u8(s.rdram, confirmed + k)) return false;
    return true;
}

// Saves into a new file; with `replacing`, the own file selected in the directory is deleted
// once the new one is written and read back, so a failed save keeps it. The new file takes a
// free extension letter, so both can stand on the pak side by side until then.
void save(const Screen& s, bool replacing) {
    const std::int32_t port = global(s, pk::port);
    if (port == pk::no_port) return;
    // With replacing, the selected entry is captured before the save, since show_saved replaces
    // the selection afterwards.
    const std::int32_t replaced = replacing ? selected_index(s) : -1;
    const std::uint32_t replaced_entry = entry_of(s, replaced);
    const std::int32_t need = pk::save_pages(s.rdram, s.ctx);
    std::int32_t free_pages = 0, free_files = 0;
    if (pk::query_free_space(s.rdram, s.ctx, port, free_pages, free_files) != 0)
        return pk::send_self(s, pk::msg::refresh_list);
    if (free_pages < need)
        return pk::one_option_dialog(s, text_not_enough_pages, pk::option::back, float_not_enough_pages);
    // Stack layout: a word for the new file's index, a word for its extension, then the code and
    // name buffers.
    constexpr std::uint32_t file_at = 0x00, ext_at = 0x04, code_at = 0x08, name_at = 0x14;
    abi::StackFrame frame(s.ctx, name_at + name_buffer_size);
    // The file index starts at -1, so a store that never writes it reads as a failure.
    set_global(s, frame.at(file_at), -1);
    store_u32(s.rdram, frame.at(ext_at), 0);
    const auto p = static_cast<std::uint32_t>(port);
    // A nonzero answer leaves r nonzero, which skips the store and shows the failure dialog.
    std::uint32_t r = call(s, pak_free_extension, {p, frame.at(ext_at)});
    std::uint32_t data = 0;
    if (r == 0) {
        // Both buffers are zeroed before the strcpy calls, so each copied text is zero-terminated
        // within its buffer.
        const std::uint32_t size = call(s, save_file_size, {});
        data = call(s, progress_data_get, {});
        for (std::uint32_t i = 0; i < code_buffer_size; ++i) vexo::store_u8(s.rdram, frame.at(code_at) + i, 0);
        for (std::uint32_t i = 0; i < name_buffer_size; ++i) vexo::store_u8(s.rdram, frame.at(name_at) + i, 0);
        if (data != 0) {
            call(s, strcpy, {frame.at(code_at), call(s, ptr_or_default, {game_code_text})});
            call(s, strcpy, {frame.at(name_at), call(s, ptr_or_default, {game_file_name})});
            r = call(s, pak_store_game,
                     {p, size, data, frame.at(name_at), frame.at(ext_at), frame.at(code_at), frame.at(file_at)});
        }
    }
    const std::int32_t file = global(s, frame.at(file_at));
    // Any of a store error, no progress data or no file index reports the save as failed, and the
    // old file is left in place.
    if (r != 0 || data == 0 || file < 0)
        return pk::one_option_dialog(s, text_save_failed, pk::option::close, float_save_failed);
    // A delete that fails leaves both files: the new save stands either way.
    if (replaced_entry != 0 && replaced != file && still_the_file(s, port, replaced, replaced_entry))
        call(s, pak_delete_file, {p, static_cast<std::uint32_t>(replaced)});
    show_saved(s, file);
}

void load(const Screen& s) {
    const std::uint32_t e = entry_of(s, selected_index(s));
    if (e == 0) return;
    const std::uint32_t size = call(s, save_file_size, {});
    // The buffer is zeroed in full before the load and freed whether or not loading succeeded.
    const std::uint32_t buffer = call(s, mem_alloc, {size});
    bool ok = false;
    if (buffer != 0) {
        for (std::uint32_t i = 0; i < size; ++i) vexo::store_u8(s.rdram, buffer + i, 0);
        const std::uint32_t r = call(
            s, pak_load_game, {load_u32(s.rdram, pk::port), load_u32(s.rdram, e + pk::entry::file_no), buffer, size});
        // A successful pak read still fails when progress_load_image answers -1.
        if (r == 0)
            ok = static_cast<std::int32_t>(
                     call(s, progress_load_image, {buffer, load_u32(s.rdram, pk::chooser_port)})) != -1;
        call(s, mem_free, {buffer});
    }
    if (!ok) return pk::one_option_dialog(s, text_load_failed, pk::option::close, float_load_failed);
    // On success the screen sends itself message 3, then the start-play action is deferred, the
    // gate flag and start port are set, the follow-up screen is deferred, and the deferred queue
    // runs.
    call(s, obj_send_message3, {s.obj});
    call(s, ui_defer_call, {action_start_play});
    set_global(s, setup_screen::ui_gate_flag, 1);
    store_u32(s.rdram, start_port, load_u32(s.rdram, pk::chooser_port));
    call(s, ui_defer_call, {action_followup_screen});
    call(s, ui_run_deferred, {});
}

void delete_selected(const Screen& s, bool then_save) {
    const std::int32_t k = selected_index(s);
    const std::int32_t port = global(s, pk::port);
    if (port == pk::no_port || k < 0) return;
    const auto p = static_cast<std::uint32_t>(port);
    // The port must classify as ready; a nonzero answer from util_return_zero_a on the port's bit
    // mask also ends in the failure dialog.
    const bool ready = pk::classify_port(s.rdram, s.ctx, port, false) == pk::port_ready;
    const bool forced_fail = call(s, util_return_zero_a, {call(s, util_bit_mask, {p})}) != 0;
    if (!ready || forced_fail)
        return pk::one_option_dialog(s, text_delete_failed, pk::option::back, float_delete_failed);
    // Overwriting: with room for the new file beside the old one, the old one goes only after
    // the new one is sound; it is deleted first only when the pak has no other room.
    if (then_save) {
        std::int32_t free_pages = 0, free_files = 0;
        // Room means at least one free file and enough free pages; example: 1 free file and 5 free
        // pages with a 4-page save schedules save_replacing and deletes nothing here.
        if (pk::query_free_space(s.rdram, s.ctx, port, free_pages, free_files) == 0 && free_files > 0 &&
            free_pages >= pk::save_pages(s.rdram, s.ctx)) {
            pk::show_panel_text(s, text_saving);
            pk::schedule(s, pk::msg::save_replacing, delay_save);
            return;
        }
    }
    // Deletion uses the selected index as the file number on the pak.
    if (call(s, pak_delete_file, {p, static_cast<std::uint32_t>(k)}) != 0)
        return pk::one_option_dialog(s, text_delete_failed, pk::option::back, float_delete_failed);
    if (!then_save) {
        pk::one_option_dialog(s, text_deleted, pk::option::back, float_deleted);
        // Clearing the directory pointer makes later lookups empty and holds polling idle until
        // the list is rebuilt.
        set_global(s, pk::dir, 0);
        return;
    }
    // The list is rebuilt after deleting, and then the saving notice leads into a plain save.
    call(s, pak_build_list_page, {s.obj, s.state});
    pk::send_self(s, pk::msg::save_notice);
}

// The notice before a delete names the selected file; without a directory or selection there
// is no file to name or delete.
void delete_notice(const Screen& s, std::uint32_t then) {
    // The notice number is the selected index plus one, so entry 0 is announced as file 1.
    const std::int32_t k = selected_index(s);
    if (k < 0) return;
    abi::StackFrame frame(s.ctx, question_buffer_size);
    compose_number(s, frame.at(0), text_deleting_format, k + 1);
    pk::show_panel_text(s, frame.at(0));
    // The actual delete or delete-then-save message fires after the delete delay.
    pk::schedule(s, then, delay_delete);
}

// pak_repair_page builds the result page and it is shown as a dialog.
void show_repair_result(const Screen& s) { pk::show_dialog(s, call(s, pak_repair_page, {s.obj})); }

void reread(const Screen& s, std::uint32_t then, std::uint32_t delay) {
    // The directory is forgotten before the re-read, so polling is idle and slot actions do
    // nothing until the scheduled message runs.
    forget_directory(s);
    pk::show_panel_text(s, text_checking);
    pk::schedule(s, then, delay);
}

// Messages 17-23: v0 whether the screen takes the input.
std::uint32_t input_message(const Screen& s, std::uint32_t msg) {
    // While a dialog page is up, the screen takes no input and leaves it to the dialog.
    if (st(s, pk::state::page_kind) == pk::state::page_dialog) return 0;
    const bool startup = st(s, pk::state::mode) == pk::mode::startup_check;
    const bool scanning = st(s, pk::state::scanning) != 0;
    switch (msg) {
        case uimsg::action_a:
            // In the start-up check every input is taken; action A also switches the scan to
            // startup_manage.
            if (startup) {
                pk::send_self(s, pk::msg::start_scan, pk::mode::startup_manage);
                return 1;
            }
            return scanning ? 1 : 0;
        case uimsg::action_c:
            if (startup) return 1;
            // Outside the start-up check, action C sends message 3 and is still reported as not
            // taken.
            call(s, obj_send_message3, {s.obj});
            return 0;
        default:
            return startup || scanning ? 1 : 0;
    }
}

// One message; v0 whether it was handled.
std::uint32_t dispatch(const Screen& s, std::uint32_t msg, std::uint32_t a2) {
    switch (msg) {
        case uimsg::create:
            // On create, a2 is the mode the screen was opened with.
            create_screen(s, static_cast<std::int32_t>(a2));
            return 0;
        case uimsg::activate:
            open_screen(s);
            return 0;
        case uimsg::changed:
            close_request(s);
            // Only this message reports itself handled in dispatch.
            return 1;
        case uimsg::destroy:
            destroy_screen(s);
            return 0;
        case uimsg::tick:
            // a2 holds the address of the frame time, not the time itself.
            frame_update(s, load_f32(s.rdram, a2));
            return 0;
        case uimsg::button_down:
        case uimsg::button_up:
            // A button message redraws the ticker and restarts the elapsed time.
            call(s, obj_send_message, {call(s, ui_obj_find_descendant, {s.obj, ticker_id}), redraw_message, 0, 0});
            store_f32(s.rdram, s.state + pk::state::elapsed, 0.0f);
            return 0;
        case uimsg::timer_expired:
            // When the closing flag is set, the timer's end closes the screen; otherwise it
            // rebuilds the list.
            if (st(s, pk::state::closing) != 0)
                call(s, obj_send_message3, {s.obj});
            else
                pk::send_self(s, pk::msg::refresh_list);
            return 0;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            return input_message(s, msg);
        case help_message:
            help_text(s, a2);
            return 0;
        case pk::msg::refresh_list:
            call(s, pak_build_list_page, {s.obj, s.state});
            return 0;
        case redraw_message:
            call(s, ui_obj_mark_removed, {s.obj});
            call(s, ui_run_deferred, {});
            return 0;
        case pk::msg::back:
            // A back request is ignored while a dialog is up or a message is pending; otherwise it
            // re-reads the list, or rechecks the port while scanning.
            if (st(s, pk::state::page_kind) != pk::state::page_dialog && load_u32(s.rdram, pk::pending_msg) == 0)
                pk::send_self(s, st(s, pk::state::scanning) == 0 ? pk::msg::reread : pk::msg::recheck);
            return 0;
        case pk::msg::start_scan:
            start_scan(s, static_cast<std::int32_t>(a2));
            return 0;
        case pk::msg::manage:
            // Managing always scans from the first port in manage mode.
            pk::send_self(s, pk::msg::start_scan, pk::mode::manage);
            return 0;
        case pk::msg::slot_chosen:
            slot_chosen(s, static_cast<std::int32_t>(a2));
            return 0;
        case pk::msg::load:
            load(s);
            return 0;
        case pk::msg::save:
        case pk::msg::save_replacing:
            // Both messages reach save, and only save_replacing deletes the old file afterwards.
            save(s, msg == pk::msg::save_replacing);
            return 0;
        case pk::msg::save_notice:
            pk::show_panel_text(s, text_saving);
            pk::schedule(s, pk::msg::save, delay_save);
            return 0;
        case pk::msg::load_ask:
            pk::show_panel_text(s, text_loading);
            pk::schedule(s, pk::msg::load, delay_load);
            return 0;
        case pk::msg::save_into_slot:
            save_into_slot(s);
            return 0;
        case pk::msg::delete_file:
        case pk::msg::delete_then_save:
            delete_selected(s, msg == pk::msg::delete_then_save);
            return 0;
        case pk::msg::delete_ask:
            delete_notice(s, pk::msg::delete_file);
            return 0;
        case pk::msg::overwrite_ask:
            delete_notice(s, pk::msg::delete_then_save);
            return 0;
        case pk::msg::repair_ask:
            confirm_dialog(s, text_repair_question, pk::option::repair, float_repair);
            return 0;
        case pk::msg::repair:
            show_repair_result(s);
            return 0;
        case pk::msg::damaged:
            pk::damaged_pak_dialog(s);
            return 0;
        case pk::msg::reread:
            // The two re-read messages differ in which message follows and in its delay.
            reread(s, pk::msg::refresh_list, delay_reread);
            return 0;
        case pk::msg::recheck:
            reread(s, pk::msg::check_port, delay_check_port);
            return 0;
        case pk::msg::check_port:
            check_port(s);
            return 0;
        case pk::msg::rescan:
            // A rescan starts again from the first connected port, with the current mode kept.
            set_global(s, pk::port, pk::no_port);
            forget_directory(s);
            pk::send_self(s, pk::msg::next_port);
            return 0;
        case pk::msg::next_port:
            next_port(s);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// a0 screen, a1 message, a2 and a3 its arguments: v0 the default handler's answer.
GAME_FUNCTION(pakui_main) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // The state block is the object's local data of the state's size; when none is returned no
    // message is dispatched and the handled answer stays 0.
    const Screen s{rdram, ctx, obj, abi::call(rdram, ctx, obj_local_data, {obj, pk::state::size})};
    std::uint32_t handled = 0;
    if (s.state != 0) {
        handled = dispatch(s, msg, a2);
        // The lock bit is re-applied after every dispatched message, so the framework cannot clear
        // it while the lock stays set.
        if (st(s, pk::state::lock) != 0)
            store_u32(rdram, obj + uiobj::state, load_u32(rdram, obj + uiobj::state) | locked_state_bit);
    }
    // The default handler runs for every message, with this screen's handled answer, and its
    // result is returned.
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_default_handler, {obj, handled, 1, msg, a2, a3})));
}

}  // namespace game
