#pragma once
// Fixture for the four-player set-up screen's tests: the contestant records 1..4 written as a
// case needs them, a slot table on the test heap, the mode word set so that the counting
// routines count, and the screen's objects built as real objects with messages delivered
// through the real dispatch.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "libc/print_record.hpp"
#include "screens/setup_slot_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace setup_screen_fixture {

namespace ss = game::setup_slots;
namespace rec = game::player_slot;

struct Contestant {
    bool active = false, computer = false, controlled = false;
    std::int8_t port = -1;
};

class SetupScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    static constexpr std::uint32_t panel_handler = 0x00426FAC;
    // A handler of the test's own that writes down what its objects receive and consumes nothing.
    static constexpr std::uint32_t log_handler = 0x00510000;

    SetupScreenTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(game::game_state::state_mode, 1);  // in a mode, so the records are counted
        table = take(ss::table_size);
        for (std::uint32_t n = 1; n <= 4; ++n) {
            put_s32(entry(n) + ss::player, static_cast<std::int32_t>(n));
            put_s32(entry(n) + ss::port, ss::no_port);
            contestant(n, {});
        }
        put_u32(ss::player_slot_table, table);
        put_digits();
        fake_at(log_handler, [this](std::uint8_t*, MipsContext* c) {
            logged.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, 0);
        });
    }

    // The game's digit table, which its number formatting reads.
    void put_digits() {
        const char digits[] = "0123456789abcdef";
        for (std::uint32_t i = 0; i < sizeof digits; ++i)
            put_u8(game::print::lower_digits + i, static_cast<std::uint8_t>(digits[i]));
    }

    std::uint32_t entry(std::uint32_t n) const { return ss::entry(table, n); }
    void put_s32(std::uint32_t addr, std::int32_t value) { put_u32(addr, static_cast<std::uint32_t>(value)); }
    std::int32_t s32_at(std::uint32_t addr) const { return static_cast<std::int32_t>(u32_at(addr)); }

    void contestant(std::uint32_t n, const Contestant& c) {
        const std::uint32_t r = rec::record(n);
        put_u8(r + rec::player_index, static_cast<std::uint8_t>(n));
        put_u8(r + rec::active, c.active);
        put_u8(r + rec::computer, c.computer);
        put_u8(r + rec::controlled, c.controlled);
        put_u8(r + rec::control_entry, static_cast<std::uint8_t>(c.port));
    }
    void bind(std::uint32_t n, std::int32_t port, bool ready = false) {
        put_s32(entry(n) + ss::port, port);
        put_s32(entry(n) + ss::ready, ready ? 1 : 0);
    }

    // A panel root for player n with the given child ids; the entry's panel is the root.
    std::uint32_t panel(std::uint32_t n, std::initializer_list<std::uint32_t> child_ids) {
        const std::uint32_t root = ret(game::ui_obj_create_handler, {0, panel_handler, n});
        for (const std::uint32_t id : child_ids) attach(root, make(id));
        put_u32(entry(n) + ss::panel, root);
        return root;
    }
    std::uint32_t logging(std::uint32_t id) { return ret(game::ui_obj_create_handler, {id, log_handler, 0}); }
    // The messages of number `msg` that `obj` received through the logging handler.
    std::vector<object_tree_fixture::Message> logged_for(std::uint32_t obj, std::uint32_t msg) const {
        std::vector<object_tree_fixture::Message> list;
        for (const auto& m : logged)
            if (m.obj == obj && m.msg == msg) list.push_back(m);
        return list;
    }
    std::uint32_t find(std::uint32_t root, std::uint32_t id) { return ret(game::ui_obj_find_descendant, {root, id}); }

    std::uint32_t table = 0;
    std::vector<object_tree_fixture::Message> logged;
};

}  // namespace setup_screen_fixture
