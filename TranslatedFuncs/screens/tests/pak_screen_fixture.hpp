/*
 * Stands up the controller-pak screen against four simulated ports. Each Port holds sixteen
 * PakFile slots, and the fakes installed at SetUp answer the save layer's queries from them, using
 * status_of to decide whether a port is ready, missing or damaged. The UI fakes turn the dialog
 * builders' calls into Dialog records keyed by page, which last_titles, last_options and choose
 * read back. A test calls build_screen or open first, because screen, panel, state and the other
 * object fields stay 0 until then. Flags such as read_back_fails and repair_works, and
 * load_result, steer the fakes and must be set before the call they affect.
 */
#pragma once
// Fixture for the controller-pak screen's tests: four controller ports with paks held in the
// test behind the save layer's routines, the screen and its children as real objects, the
// screen's own messages delivered to its handler at once, and the dialogs it builds written
// down with their titles and options.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "screens/pak_screen_views.hpp"
#include "support/abi.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace pak_screen_fixture {

namespace pk = game::pakscreen;

// One directory slot on a simulated pak, where exists false marks a free slot. The default company
// and code equal the texts SetUp writes at 0x800F4318 and 0x800F431C, and put_file swaps the code
// to ZZZZ for a file that is not the game's own.
struct PakFile {
    bool exists = false;
    std::string name, ext = "A", company = "01", code = "NVXE";
    // Size in 256-byte pages, kept apart from the length of data. put_file keeps the two
    // consistent, and pak_store_game rounds the page count up.
    std::uint32_t pages = 0;
    std::vector<std::uint8_t> data;
};

// One controller port. status_of reads controller, pak and damaged. event is a pending pak event
// that input_take_pak_event clears and input_peek_pak_event leaves in place. Stores lower
// free_pages and deletes raise it. query_status is what the free-entry and free-page queries
// return once the port is ready.
struct Port {
    bool controller = true;
    bool pak = true;
    bool damaged = false;
    std::uint32_t event = 0;
    std::int32_t free_pages = 100;
    std::int32_t query_status = 0;
    std::array<PakFile, 16> files{};
};

// One dialog page as the builders saw it: titles from ui_add_child_a and options from
// ui_add_child_b, each in call order, and shown set once ui_popup_open names the page.
struct Dialog {
    std::uint32_t page;
    std::vector<std::uint32_t> titles;
    struct Option {
        std::uint32_t obj, text, routine, arg;
    };
    std::vector<Option> options;
    bool shown = false;
};

class PakScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Compared with each message target's handler field to decide which sent messages go straight
    // into pakui_main.
    static constexpr std::uint32_t main_handler = 0x0043E584;
    static constexpr std::uint32_t list_handler = 0x00441E08;
    // Address of the frame-time float, 1.0 after SetUp, which run_frames passes with each frame
    // message.
    static constexpr std::uint32_t frame_time = 0x80330000;
    static constexpr std::uint32_t progress_data = 0x80320000;
    // (600 + 255) / 256 = 3 is how pak_store_game sizes a stored save of this length.
    static constexpr std::uint32_t save_size = 600;  // three pages
    // Holds VEXO PROGRESS, the same name put_file gives a file by default, so pak_find_name
    // matches such files when asked for this text.
    static constexpr std::uint32_t game_file_name = 0x800F4324;
    static constexpr std::uint32_t held_buttons = 0x80132810;

    PakScreenTest() { real_delivery = true; }

    // The base setup runs first so the memory exists before the texts, the frame time and the
    // fakes are written.
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_text(0x800F4318, "01");
        put_text(0x800F431C, "NVXE");
        put_text(game_file_name, "VEXO PROGRESS");
        put_f32(frame_time, 1.0f);
        install_pak_fakes();
        install_ui_fakes();
    }

    // --- Texts and bytes ---
    void put_text(std::uint32_t addr, const std::string& text) {
        // Runs one past the end to write the terminating zero.
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    std::string text_at(std::uint32_t addr, std::size_t limit = 64) {
        std::string s;
        // Stops at the first zero byte or after limit characters, so an unterminated area yields
        // at most 64 characters by default.
        for (std::uint8_t c; s.size() < limit && (c = u8_at(addr + static_cast<std::uint32_t>(s.size()))) != 0;)
            s.push_back(static_cast<char>(c));
        return s;
    }

    // --- The paks ---
    PakFile& put_file(std::uint32_t port, std::uint32_t k, std::uint32_t pages, bool own,
                      const std::string& name = "VEXO PROGRESS") {
        PakFile& f = ports[port].files[k];
        // Resets the slot so fields from an earlier file there do not carry over.
        f = PakFile{};
        f.exists = true;
        f.pages = pages;
        f.name = name;
        if (!own) f.code = "ZZZZ";
        // Every byte is k + 1, so loaded_first_byte tells which slot a load came from: slot 2
        // gives 3.
        f.data.assign(pages * 256, static_cast<std::uint8_t>(k + 1));
        return f;
    }
    // Gives -2 for a port above 3 or without a controller or pak, -4 for a damaged pak and 0 for a
    // ready one. The pak fakes below derive their answers from this.
    std::int32_t status_of(std::uint32_t p) const {
        if (p > 3 || !ports[p].controller || !ports[p].pak) return -2;
        return ports[p].damaged ? -4 : 0;
    }

    void install_pak_fakes() {
        using vexo::arg_u32;
        using vexo::return_s32;
        fake(game::input_port_connected, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            // Ports above 3 count as not connected.
            return_s32(c, p < 4 && ports[p].controller ? 1 : 0);
        });
        fake(game::input_next_connected_port, [this](std::uint8_t*, MipsContext* c) {
            const auto old = static_cast<std::int32_t>(arg_u32(c, 0));
            // Searches only after old, so passing -1 finds the lowest connected port. A result of
            // -1 means no connected port is left.
            for (std::int32_t p = old + 1; p < 4; ++p)
                if (ports[p].controller) return return_s32(c, p);
            return_s32(c, -1);
        });
        fake(game::input_take_pak_event, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            if (p > 3) return return_s32(c, 0);
            // Taking clears the event, so a second take returns 0. Peeking never clears it.
            const std::uint32_t e = ports[p].event;
            ports[p].event = 0;
            return_s32(c, static_cast<std::int32_t>(e));
        });
        fake(game::input_peek_pak_event, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            return_s32(c, p < 4 ? static_cast<std::int32_t>(ports[p].event) : 0);
        });
        fake(game::pak_check_port,
             [this](std::uint8_t*, MipsContext* c) { return_s32(c, status_of(arg_u32(c, 0)) == -2 ? 1 : 3); });
        fake(game::pak_port_status, [this](std::uint8_t*, MipsContext* c) { return_s32(c, status_of(arg_u32(c, 0))); });
        fake(game::pak_port_is_damaged,
             [this](std::uint8_t*, MipsContext* c) { return_s32(c, status_of(arg_u32(c, 0)) == -4 ? 1 : 0); });
        fake(game::pak_count_free_entries, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            // The count is stored only for a ready port. Otherwise the output address is left
            // untouched.
            if (status_of(p) != 0) return return_s32(c, -2);
            std::uint32_t n = 0;
            for (const PakFile& f : ports[p].files) n += f.exists ? 0 : 1;
            vexo::store_u32(r, arg_u32(c, 1), n);
            // A ready port still returns query_status, so a test can make the query fail after the
            // count is written.
            return_s32(c, ports[p].query_status);
        });
        fake(game::pak_free_pages, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            if (status_of(p) != 0) return return_s32(c, -2);
            vexo::store_u32(r, arg_u32(c, 1), static_cast<std::uint32_t>(ports[p].free_pages));
            return_s32(c, ports[p].query_status);
        });
        fake(game::pak_file_info, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0), k = arg_u32(c, 1);
            // Slot numbers above 15 or a port that is not ready fail with -2 before any output is
            // written.
            if (status_of(p) != 0 || k > 15) return return_s32(c, -2);
            const PakFile& f = ports[p].files[k];
            // The exists flag is always written for a valid slot. The texts and the page count
            // follow only for a used slot.
            vexo::store_u32(r, arg_u32(c, 2), f.exists ? 1 : 0);
            if (f.exists) {
                put_text(arg_u32(c, 3), f.name.substr(0, 16));
                // The extension, page count, company and code go to addresses passed on the stack
                // as the fifth to eighth arguments. The texts are cut to 16, 4, 2 and 4
                // characters.
                put_text(vexo::stack_arg_u32(r, c, 0), f.ext.substr(0, 4));
                vexo::store_u32(r, vexo::stack_arg_u32(r, c, 1), f.pages);
                put_text(vexo::stack_arg_u32(r, c, 2), f.company.substr(0, 2));
                put_text(vexo::stack_arg_u32(r, c, 3), f.code.substr(0, 4));
            }
            return_s32(c, 0);
        });
        fake(game::pak_find_name, [this](std::uint8_t*, MipsContext* c) {
            const std::string name = text_at(arg_u32(c, 0));
            const std::uint32_t p = arg_u32(c, 1);
            if (status_of(p) != 0) return return_s32(c, 0);
            // Compares the whole name against used slots only. A port that is not ready reports 0,
            // the same as not found.
            for (const PakFile& f : ports[p].files)
                if (f.exists && f.name == name) return return_s32(c, 1);
            return_s32(c, 0);
        });
        fake(game::pak_load_game, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0), k = arg_u32(c, 1), dst = arg_u32(c, 2), n = arg_u32(c, 3);
            if (status_of(p) != 0 || k > 15 || !ports[p].files[k].exists) return return_s32(c, -1);
            const auto& bytes = ports[p].files[k].data;
            // Copies at most n bytes and never past the file's data, leaving the rest of the
            // destination as it was.
            for (std::uint32_t i = 0; i < n && i < bytes.size(); ++i) vexo::store_u8(r, dst + i, bytes[i]);
            return_s32(c, 0);
        });
        fake(game::pak_free_extension, [](std::uint8_t* r, MipsContext* c) {
            // Always writes the single letter A as the extension and succeeds.
            vexo::store_u8(r, arg_u32(c, 1), 'A');
            return_s32(c, 0);
        });
        fake(game::pak_store_game, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0), n = arg_u32(c, 1), data = arg_u32(c, 2);
            const std::uint32_t out = vexo::stack_arg_u32(r, c, 2);
            // The call count and both names are taken before any check, so they are recorded even
            // when the store fails.
            ++store_calls;
            stored_name = text_at(arg_u32(c, 3));
            stored_code = text_at(vexo::stack_arg_u32(r, c, 1));
            if (status_of(p) != 0) return return_s32(c, -2);
            // A read-back that never matches leaves no file and no file number.
            if (read_back_fails) return return_s32(c, -1);
            // Takes the lowest free slot. With all sixteen slots used, the store returns -1.
            for (std::uint32_t k = 0; k < 16; ++k) {
                PakFile& f = ports[p].files[k];
                if (f.exists) continue;
                f = PakFile{};
                f.exists = true;
                f.name = stored_name;
                f.code = stored_code;
                // Rounds up: a 600-byte save takes 3 pages and lowers free_pages by 3.
                f.pages = (n + 255) / 256;
                for (std::uint32_t i = 0; i < n; ++i) f.data.push_back(vexo::load_u8(r, data + i));
                ports[p].free_pages -= static_cast<std::int32_t>(f.pages);
                // The slot number is written only when an output address was given.
                if (out != 0) vexo::store_u32(r, out, k);
                return return_s32(c, 0);
            }
            return_s32(c, -1);
        });
        fake(game::pak_delete_file, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0), k = arg_u32(c, 1);
            if (status_of(p) != 0 || k > 15 || !ports[p].files[k].exists) return return_s32(c, -1);
            // Gives the file's pages back to free_pages, then empties the slot.
            ports[p].free_pages += static_cast<std::int32_t>(ports[p].files[k].pages);
            ports[p].files[k] = PakFile{};
            return_s32(c, 0);
        });
        fake(game::pak_repair_if_damaged, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = arg_u32(c, 0);
            // The result depends only on repair_works, so a repair asked for a port above 3 still
            // reports success.
            if (p < 4 && repair_works) ports[p].damaged = false;
            return_s32(c, repair_works ? 0 : -1);
        });
        fake(game::save_file_size, [](std::uint8_t*, MipsContext* c) { return_s32(c, save_size); });
        fake(game::save_alloc_size, [](std::uint8_t*, MipsContext* c) { return_s32(c, 20); });
        fake(game::progress_data_get, [this](std::uint8_t*, MipsContext* c) {
            // Returns 0 when has_progress is false, and the fixed progress_data address otherwise.
            return_s32(c, static_cast<std::int32_t>(has_progress ? progress_data : 0));
        });
        fake(game::progress_load_image, [this](std::uint8_t* r, MipsContext* c) {
            // Records the first byte at the image address and the port, then returns load_result,
            // which is 5 unless a test changes it.
            loaded_first_byte = vexo::load_u8(r, arg_u32(c, 0));
            loaded_for_port = arg_u32(c, 1);
            return_s32(c, load_result);
        });
    }

    void install_ui_fakes() {
        using vexo::arg_u32;
        using vexo::return_s32;
        // The screen's own messages reach its handler; the others are written down.
        fake(game::obj_send_message, [this](std::uint8_t* r, MipsContext* c) {
            const object_tree_fixture::Message m{arg_u32(c, 0), arg_u32(c, 1), arg_u32(c, 2), arg_u32(c, 3)};
            messages.push_back(m);
            // Every message is recorded first. Only one whose target has main_handler is passed to
            // pakui_main, with its result returned. A null target is never read.
            if (m.obj != 0 && u32_at(m.obj + game::uiobj::handler) == main_handler)
                return return_s32(c, static_cast<std::int32_t>(
                                         game::abi::call(r, c, game::pakui_main, {m.obj, m.msg, m.param, m.extra})));
            return_s32(c, 0);
        });
        // Only counted, never delivered.
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext*) { ++closes_sent; });
        fake(game::ui_handler_common_b, [this](std::uint8_t*, MipsContext*) { ++screen_closed; });
        fake(game::ui_handler_common_a, [](std::uint8_t*, MipsContext*) {});
        fake(game::ui_handler_common_c, [](std::uint8_t*, MipsContext*) {});
        // Objects made inside a fake are made on the caller's context, below its stack frame.
        fake(game::ui_ticker_create, [](std::uint8_t* r, MipsContext* c) {
            // The new object gets id 30.
            return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {30})));
        });
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            // Returns the message number it received and keeps it in last_handled.
            last_handled = arg_u32(c, 1);
            return_s32(c, static_cast<std::int32_t>(arg_u32(c, 1)));
        });
        // The arguments are read before the nested call takes the argument registers.
        fake(game::ui_add_child_a, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t page = arg_u32(c, 0), text = arg_u32(c, 1);
            const std::uint32_t line = game::abi::call(r, c, game::ui_obj_create_id, {0});
            // Each title line is a new object with id 0 that carries its text in text2. The title
            // is filed under the page given as the first argument.
            put_u32(line + game::uiobj::text2, text);
            dialog_of(page).titles.push_back(text);
            return_s32(c, static_cast<std::int32_t>(line));
        });
        fake(game::ui_add_child_b, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t page = arg_u32(c, 0), text = arg_u32(c, 1), routine = arg_u32(c, 2),
                                arg = arg_u32(c, 3);
            const std::uint32_t line = game::abi::call(r, c, game::ui_obj_create_id, {0});
            // The option keeps its created line object so tests can read fields off it, as
            // option_float does.
            dialog_of(page).options.push_back({line, text, routine, arg});
            return_s32(c, static_cast<std::int32_t>(line));
        });
        fake(game::ui_popup_open, [this](std::uint8_t*, MipsContext* c) { dialog_of(arg_u32(c, 0)).shown = true; });
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            // Keeps the text read at the first argument together with the raw second argument.
            composed.push_back({text_at(arg_u32(c, 0)), arg_u32(c, 1)});
        });
        // Deferred routines are only recorded, and ui_run_deferred only counts its calls, so none
        // of them is called.
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { ++deferred_runs; });
    }

    // Finds the page's record or appends a new one. Callers use the reference at once, because a
    // later append can move the vector's elements.
    Dialog& dialog_of(std::uint32_t page) {
        for (Dialog& d : dialogs)
            if (d.page == page) return d;
        dialogs.push_back({page, {}, {}, false});
        return dialogs.back();
    }

    // --- The screen ---
    // Builds the screen's tree with the children its handler looks for, then creates it in `mode`.
    void build_screen(std::uint32_t mode) {
        // The screen gets id 1 and main_handler, with mode as the third argument.
        screen = ret(game::ui_obj_create_handler, {1, main_handler, mode});
        title = attach(screen, make(2));
        panel = attach(screen, make(4));
        // obj_alloc_text is called with 100 for the panel, whose text panel_text later reads.
        call(game::obj_alloc_text, {panel, 100});
        holder = attach(screen, make(5));
        // Ids 6 to 9 give one child per port.
        for (std::uint32_t p = 0; p < 4; ++p) attach(screen, make(6 + p));
        list = attach(screen, make(26));
        // The list gets sixteen children with ids 10 to 25, as many as a pak has directory slots.
        for (std::uint32_t k = 0; k < 16; ++k) attach(list, make(10 + k));
        shade = attach(screen, make(29));
        // Read only once the tree exists. st and page_kind add their offsets to it.
        state = u32_at(pk::state_ptr);
    }
    std::uint32_t send_main(std::uint32_t msg, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
        // Recorded the same way the fake records messages, so messages also lists the ones the
        // test sends itself.
        messages.push_back({screen, msg, a2, a3});
        call(game::pakui_main, {screen, msg, a2, a3});
        return v0();
    }
    void open(std::uint32_t mode) {
        build_screen(mode);
        send_main(2);
        run_frames();
    }
    // Frames until no message is pending or a dialog waits for a choice.
    void run_frames(int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            // Stops as soon as no message is pending or a dialog waits. Otherwise it sends message
            // 5 with the frame-time address, up to limit times, and fails after that.
            if (u32_at(pk::pending_msg) == 0 || page_kind() == pk::state::page_dialog) return;
            send_main(5, frame_time);
        }
        ADD_FAILURE() << "messages kept coming";
    }
    // Picks the option with `text` of the dialog shown last; the dialog closes, back to the panel.
    void choose(std::uint32_t text) {
        ASSERT_FALSE(dialogs.empty());
        // Only the last dialog is searched, and the first option with a matching text wins.
        for (const Dialog::Option& o : dialogs.back().options)
            if (o.text == text) {
                call_at(o.routine, {o.arg});
                // Writing the panel page kind lets run_frames carry on instead of stopping at the
                // dialog page.
                put_u32(state + pk::state::page_kind, pk::state::page_panel);
                run_frames();
                return;
            }
        ADD_FAILURE() << "no option " << std::hex << text;
    }
    std::uint32_t slot_chosen(std::uint32_t k) {
        const std::uint32_t dir = u32_at(pk::dir);
        // The index goes into the directory record only when one exists. The return value is
        // always 0.
        if (dir != 0) put_u32(dir + pk::dirrec::selected_index, k);
        send_main(pk::msg::slot_chosen, k);
        run_frames();
        return 0;
    }

    // Reads are signed, so fields holding -1 compare as -1.
    std::int32_t st(std::uint32_t offset) { return static_cast<std::int32_t>(u32_at(state + offset)); }
    std::int32_t page_kind() { return st(pk::state::page_kind); }
    std::int32_t port() { return static_cast<std::int32_t>(u32_at(pk::port)); }
    // Follows the panel's text pointer to its string.
    std::string panel_text() { return text_at(u32_at(panel + game::uiobj::text)); }
    std::vector<std::uint32_t> last_titles() {
        return dialogs.empty() ? std::vector<std::uint32_t>{} : dialogs.back().titles;
    }
    std::vector<std::uint32_t> last_options() {
        std::vector<std::uint32_t> texts;
        if (!dialogs.empty())
            for (const Dialog::Option& o : dialogs.back().options) texts.push_back(o.text);
        return texts;
    }
    // Id of the object at the end of the screen's focus chain, 0 none.
    std::uint32_t focus_id() {
        // Returns 0 when the screen holds no focus or the leaf is null, and the leaf's id
        // otherwise.
        if (u32_at(screen + game::uiobj::focus) == 0) return 0;
        const std::uint32_t leaf = ret(game::obj_focus_leaf, {screen});
        return leaf == 0 ? 0 : u32_at(leaf + game::uiobj::id);
    }

    // Four ports, each with a controller and a pak and 100 free pages until a test changes them.
    std::array<Port, 4> ports{};
    // Makes pak_store_game return -1 after it has recorded its arguments.
    bool read_back_fails = false;
    bool repair_works = true;
    bool has_progress = true;
    // The value progress_load_image returns.
    std::int32_t load_result = 5;
    std::uint32_t loaded_first_byte = 0, loaded_for_port = 0;
    int store_calls = 0;
    std::string stored_name, stored_code;

    // Object addresses set by build_screen, plus the state record read from pk::state_ptr.
    std::uint32_t screen = 0, title = 0, panel = 0, holder = 0, list = 0, shade = 0, state = 0;
    std::vector<Dialog> dialogs;
    std::vector<std::pair<std::string, std::uint32_t>> composed;
    std::vector<std::uint32_t> deferred;
    int deferred_runs = 0, closes_sent = 0, screen_closed = 0;
    std::uint32_t last_handled = 0;
};

}  // namespace pak_screen_fixture
