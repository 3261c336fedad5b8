/*
 * Builds the code entry screen in the object pool through its own root handler, then drives it by
 * message the way a player would. SetUp must run before build: message 1 runs inside build and the
 * check reads the countdown word, and both rely on the fakes and table SetUp installs. build
 * leaves the record's address in record, which symbol and count then read. A test focuses a symbol
 * with focus_symbol and delivers a button message with send. What the screen sends out lands in
 * closes, sounds and checked, and granted decides what the check answers.
 */
#pragma once
// Fixture for the code entry screen's tests: a root with the eighteen symbols, six slots and six
// marks in the real object pool, the symbols' pictures in the 20-byte id table, fakes for the
// screen routines around it and a check that grants what a test chooses.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/section0_table_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/code_entry_records.hpp"
#include "vexo/native_args.hpp"

namespace code_entry_fixture {

namespace ce = game::code_entry;
namespace ob = game::uiobj;
namespace t = game::s0table;

class CodeEntryTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // The root's handler: build stores it in the root object, and send calls it with the object, a
    // message and two arguments.
    static constexpr std::uint32_t root_handler = 0x0042AB1C;
    static constexpr std::uint32_t slot_handler = 0x0042A760;
    // Countdown word read by the check; with 2.5 here, the check sets both the result time and the
    // root's timer to 2.5.
    static constexpr std::uint32_t result_countdown = 0x800F6300;

    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c,
                               game::ui_run_deferred, game::ui_play_sound_504})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Answers with its second argument, the message number, instead of 0.
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        fake(game::snd_req_stream_start, [this](std::uint8_t*, MipsContext* c) {
            sounds.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        // Reads the six words of the record it is given, one per slot, with unused slots reading
        // 0. It answers with granted, which the check stores as the unlocked bits.
        fake(game::code_try, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t record = vexo::arg_u32(c, 0);
            checked.assign(6, 0);
            for (std::uint32_t k = 0; k < 6; ++k) checked[k] = vexo::load_u32(r, record + 4 * k);
            vexo::return_s32(c, static_cast<std::int32_t>(granted));
        });
        // Symbol n (1 to 18) sits at entry n - 1 with id n. Its colour (n, 2n, 3n), image word
        // 1000 + n and frame n % 4 make each symbol traceable: symbol 7 carries 7, 14, 21 and
        // frame 3.
        for (std::uint32_t n = 1; n <= ce::symbol_count; ++n) {
            const std::uint32_t slot = t::records20 + t::records20_stride * (n - 1);
            put_u32(slot + t::record_id, n);
            const std::uint32_t data = slot + t::record_data;
            put_u8(data + ce::symbol_colour, static_cast<std::uint8_t>(n));
            put_u8(data + ce::symbol_colour + 1, static_cast<std::uint8_t>(2 * n));
            put_u8(data + ce::symbol_colour + 2, static_cast<std::uint8_t>(3 * n));
            put_u32(data + ce::symbol_image_word, 1000 + n);
            put_u32(data + ce::symbol_frame, n % 4);
        }
        put_f32(result_countdown, 2.5f);
    }

    // The screen as its templates and message 2 leave it: the record made at message 1, symbols,
    // slots and marks, each at a place of its own.
    void build() {
        // Message 1 makes the record and leaves its address in ui_code_entry, where record is read
        // back from.
        root = make(40);
        put_u32(root + ob::handler, root_handler);
        call_at(root_handler, {root, 1, 0, 0});
        record = u32_at(ce::ui_code_entry);
        // Ids run from the first symbol through the six marks, with the slots in between, and only
        // slots get a handler here. Positions 10 * id and 100 + id keep every object apart, so a
        // target point shows which object it came from.
        for (std::uint32_t id = ce::first_symbol_id; id < ce::first_mark_id + 6; ++id) {
            const std::uint32_t obj = attach(root, make(id));
            if (id >= ce::first_slot_id && id < ce::first_mark_id) put_u32(obj + ob::handler, slot_handler);
            put_f32(obj + ob::x, 10.0f * static_cast<float>(id));
            put_f32(obj + ob::y, 100.0f + static_cast<float>(id));
        }
    }
    std::uint32_t find(std::uint32_t id) { return ret(game::obj_find_by_id, {root, id}); }
    // Puts the symbol object with id n + symbol_id_offset in the root's focus; message 18 then
    // enters that symbol.
    void focus_symbol(std::uint32_t n) { put_u32(root + ob::focus, find(n + ce::symbol_id_offset)); }
    std::uint32_t send(std::uint32_t msg, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
        call_at(root_handler, {root, msg, a2, a3});
        return v0();
    }
    // Word k of the record's symbol array: the entered symbol number, or 0 once that slot is taken
    // back.
    std::int32_t symbol(std::uint32_t k) { return static_cast<std::int32_t>(u32_at(record + ce::symbols + 4 * k)); }
    std::int32_t count() { return static_cast<std::int32_t>(u32_at(record + ce::count)); }

    // record stays 0 until build runs; granted is what the fake check returns.
    std::uint32_t root = 0, record = 0, granted = 0;
    std::vector<std::uint32_t> closes, sounds, checked;
};

}  // namespace code_entry_fixture
