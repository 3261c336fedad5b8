// Menu item actions: the sub-screens opened beneath a return to the running action, in the order
// the deferred stack runs them, and the sequence lists of the menu path and the set-up path.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/screen_stack_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_screen_records.hpp"
#include "state/game_state_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace menu_item_actions_test {
namespace {

namespace st = game::ui_stack;

// Written into current_routine by SetUp and by each case, and listed first in actions, so whenever
// the code under test runs it again the fake records it in ran.
constexpr std::uint32_t running = 0x00419470;  // the action a test pretends is running
// Every address here gets a recording fake in SetUp, so the ran vector lists, in order, each of
// these routines that was actually run.
constexpr std::uint32_t actions[] = {running,    0x00419408, 0x004193B0, 0x004192E0, 0x004194B8, 0x00418868,
                                     0x004191AC, 0x00419204, 0x00418EA4, 0x00419570, 0x0041959C, 0x00419808,
                                     0x004191D8, 0x00419034, 0x00419600, 0x00419650};

class MenuItemActionsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each lambda captures its own address by value, so one fake per address pushes exactly
        // that address onto ran.
        for (const std::uint32_t a : actions) fake_at(a, [this, a](std::uint8_t*, MipsContext*) { ran.push_back(a); });
        // Only the first argument of state_playlist_restart is kept; the set-up test expects one
        // call with 0.
        fake(game::state_playlist_restart,
             [this](std::uint8_t*, MipsContext* c) { picks.push_back(vexo::arg_u32(c, 0)); });
        // Each test starts with an empty deferred stack and an empty call list, with the position
        // word all bits set (-1 when read as int32_t).
        put_u32(st::deferred_count, 0);
        put_u32(st::call_list_count, 0);
        put_u32(st::call_list_pos, 0xFFFFFFFFu);
        put_u32(st::current_routine, running);
    }
    // Reads call_list_count words from call_list at 4-byte steps, so the vector is the call list
    // in its stored order.
    std::vector<std::uint32_t> list() {
        std::vector<std::uint32_t> l;
        for (std::uint32_t i = 0; i < u32_at(st::call_list_count); ++i) l.push_back(u32_at(st::call_list + 4 * i));
        return l;
    }
    // Entries go through the real ui_queue_call so the count is kept by the code under test; only
    // the position is forced afterwards.
    void queue(std::initializer_list<std::uint32_t> entries, std::int32_t pos) {
        for (const std::uint32_t e : entries) call(game::ui_queue_call, {e});
        put_u32(st::call_list_pos, static_cast<std::uint32_t>(pos));
    }
    std::vector<std::uint32_t> ran, picks;
};

TEST_F(MenuItemActionsTest, ASubScreenOpensAndTheRunningActionComesBackAfterIt) {
    const struct {
        MipsFunction action;
        std::vector<std::uint32_t> order;
    } cases[] = {
        {game::ui_action_open_option_list, {0x00419408, running}},
        {game::ui_action_open_pak_screens, {0x004192E0, 0x004193B0, running}},
        {game::ui_action_open_bit_list, {0x004194B8, running}},
    };
    for (const auto& c : cases) {
        ran.clear();
        // Restored for every case so each action sees running as the current routine, whatever the
        // previous case's deferred runs left there.
        put_u32(st::current_routine, running);
        call(c.action);
        EXPECT_EQ(u32_at(st::deferred_count), c.order.size());
        // Exactly one run per expected entry, so the comparison shows both the order and that the
        // action deferred nothing extra.
        for (std::size_t i = 0; i < c.order.size(); ++i) call(game::ui_run_deferred);
        EXPECT_EQ(ran, c.order);
    }
}

TEST_F(MenuItemActionsTest, TheMenuSequenceStartsAfreshAtTheMenu) {
    put_u32(game::game_state::state_mode, 3);
    put_u32(game::setup_screen::ui_gate_flag, 0);
    // A queued list and a position of 1 are set first to show that the menu sequence replaces both
    // rather than appending.
    queue({0x00419600, 0x00419650}, 1);
    // Leaves entries on the deferred stack, which the menu sequence is expected to empty
    // (deferred_count 0 below).
    call(game::ui_action_open_bit_list);
    call(game::ui_action_menu_sequence);
    EXPECT_EQ(u32_at(game::game_state::state_mode), 0u);
    EXPECT_EQ(u32_at(game::setup_screen::ui_gate_flag), 1u);
    EXPECT_EQ(u32_at(st::deferred_count), 0u);
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{0x00418868, 0x004191AC, 0x00419204, 0x00418EA4}));
    EXPECT_EQ(u32_at(st::call_list_pos), 0u);
    // The deferred stack is empty here, yet the expected run is 0x004191AC, the list entry after
    // position 0.
    call(game::ui_run_deferred);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{0x004191AC}));
}

TEST_F(MenuItemActionsTest, TheSetUpSequenceFollowsTheEntryThatChoseIt) {
    // Position 1 is the entry that chose the set-up path; the expected list keeps entries 0 and 1
    // and replaces the rest with the five set-up entries.
    queue({0x00418868, 0x004191AC, 0x00419204, 0x00418EA4}, 1);
    call(game::ui_action_setup_sequence);
    EXPECT_EQ(picks, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{0x00418868, 0x004191AC, 0x00419570, 0x0041959C, 0x00419808,
                                                  0x004191D8, 0x00419034}));
    // Running forward picks 0x00419570, the entry after position 1, and running back then picks
    // 0x004191AC at position 1.
    call(game::ui_run_deferred);
    call(game::ui_run_deferred_back);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{0x00419570, 0x004191AC}));
}

TEST_F(MenuItemActionsTest, AFullListDropsWhatIsAppended) {
    // Nineteen entries with the position on the last one, so appending several set-up entries
    // overflows a list that holds twenty.
    for (std::uint32_t i = 0; i < 19; ++i) call(game::ui_queue_call, {0x00419600});
    put_u32(st::call_list_pos, 18);
    call(game::ui_action_setup_sequence);
    const auto l = list();
    ASSERT_EQ(l.size(), 20u);
    EXPECT_EQ(l.back(), 0x00419570u) << "only the first appended action found room";
}

}  // namespace
}  // namespace menu_item_actions_test
