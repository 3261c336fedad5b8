// The set-up screen's slot table: stepping among the players a port may take over, releasing a
// panel's controller, and the lookup by which an object finds its panel's entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/setup_slots.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "state/game_state_records.hpp"

namespace setup_slots_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace ob = game::uiobj;

class SetupSlotsTest : public setup_screen_fixture::SetupScreenTest {
protected:
    // scr_slot_step(from, forward flag, port) returns the next eligible player number, or -1 when
    // none exists.
    std::int32_t step(std::uint32_t from, bool forward, std::int32_t port) {
        return static_cast<std::int32_t>(ret(game::scr_slot_step, {from, forward ? 1 : 0, port}));
    }
    // A computer contestant on a panel without a controller: eligible for every port.
    void free_computer(std::uint32_t n) { contestant(n, {.active = true, .computer = true}); }
    // An active contestant nobody may take: controlled from port 3, which no case asks for.
    void unavailable(std::uint32_t n) { contestant(n, {.active = true, .controlled = true, .port = 3}); }
};

TEST_F(SetupSlotsTest, StepFindsTheNearestEligiblePlayerInEachDirectionAndWraps) {
    struct Case {
        std::vector<std::uint32_t> eligible;
        std::uint32_t from;
        std::int32_t forward, backward;
    };
    // For example, with {1, 4} eligible from 2, forward skips 3 to reach 4 and backward reaches 1.
    // From 1 with all four eligible, backward wraps to 4. With only the start itself eligible ({1}
    // from 1), both directions give -1.
    const Case cases[] = {
        {{1, 4}, 2, 4, 1}, {{1}, 2, 1, 1},    {{}, 2, -1, -1},         {{3, 4}, 2, 3, 4},
        {{1, 2}, 3, 1, 2}, {{2, 4}, 3, 4, 2}, {{1, 2, 3, 4}, 1, 2, 4}, {{1}, 1, -1, -1},
    };
    for (const Case& c : cases) {
        // Every record is made unavailable again first, since each case only marks its eligible
        // ones.
        for (std::uint32_t n = 1; n <= 4; ++n) unavailable(n);
        for (const std::uint32_t n : c.eligible) free_computer(n);
        EXPECT_EQ(step(c.from, true, 0), c.forward) << "forward from " << c.from;
        EXPECT_EQ(step(c.from, false, 0), c.backward) << "backward from " << c.from;
    }
}

TEST_F(SetupSlotsTest, EligibilityFollowsTheRecordTheEntryAndTheRoomLeft) {
    // A controlled contestant only for the port that drives it.
    for (std::uint32_t n = 1; n <= 4; ++n) unavailable(n);
    // Record 2 is controlled from port 1, so only a step for port 1 finds it.
    contestant(2, {.active = true, .controlled = true, .port = 1});
    EXPECT_EQ(step(1, true, 1), 2);
    EXPECT_EQ(step(1, true, 0), -1);

    // A computer contestant only while its panel has no controller.
    free_computer(2);
    // Binding a port on entry 2 gives its panel a controller, which rules out the computer record.
    bind(2, 0);
    EXPECT_EQ(step(1, true, 0), -1);
    bind(2, ss::no_port);
    EXPECT_EQ(step(1, true, 0), 2);

    // A free record while fewer than four are active and fewer than three are computers.
    contestant(1, {.active = true, .computer = true});
    bind(1, 2);
    contestant(2, {});
    contestant(3, {.active = true, .computer = true});
    bind(3, 2);
    EXPECT_EQ(step(1, true, 0), 2) << "three active, two computers";
    // Record 4 as a third computer removes the room.
    contestant(4, {.active = true, .computer = true});
    bind(4, 2);
    EXPECT_EQ(step(1, true, 0), -1) << "three computers";
    // With record 4 back to controlled, the counts allow a free record again, but panel 2 now
    // holds port 1.
    contestant(4, {.active = true, .controlled = true, .port = 3});
    contestant(2, {});
    bind(2, 1);
    EXPECT_EQ(step(1, true, 0), -1) << "a free record whose panel holds a controller";
}

TEST_F(SetupSlotsTest, OutsideAModeAFreeRecordCountsAsOneActiveAndNoComputer) {
    // Three computer contestants, each with a controller on its panel, and a free record 2.
    for (const std::uint32_t n : {1u, 3u, 4u}) {
        free_computer(n);
        bind(n, static_cast<std::int32_t>(n) - 1);
    }
    EXPECT_EQ(step(1, true, 0), -1) << "in a mode three computers leave no room";
    // Mode 0 makes the counts read one active and no computer, so record 2 becomes eligible.
    put_u32(game::game_state::state_mode, 0);
    EXPECT_EQ(step(1, true, 0), 2) << "outside a mode the counts read one active and no computer";
}

TEST_F(SetupSlotsTest, ReleaseDropsThePortAndTheFocusAndMarksWhoIsReady) {
    struct Case {
        Contestant record;
        std::int32_t port;
        std::int32_t ready_after;
    };
    // Release always sets the port to no_port. Ready becomes 1 for an active record or any
    // computer record, even an inactive one, and 0 for a free record. The focus is dropped only
    // when a port was actually bound.
    const Case cases[] = {
        {{.active = true, .controlled = true, .port = 1}, 1, 1},
        {{.active = true, .computer = true}, 1, 1},
        {{.active = false, .computer = true}, 1, 1},
        {{.active = false}, 1, 0},
        {{.active = true, .controlled = true, .port = 1}, -1, 1},
        {{.active = false}, -1, 0},
    };
    for (const Case& c : cases) {
        // A fresh panel 2 whose row 20 is focused before each release.
        const std::uint32_t root = panel(2, {20});
        call(game::ui_focus_child_by_id, {root, 20});
        ASSERT_NE(u32_at(root + ob::focus), 0u);
        contestant(2, c.record);
        bind(2, c.port);
        call(game::scr_slot_release, {2});
        EXPECT_EQ(s32_at(entry(2) + ss::port), ss::no_port);
        EXPECT_EQ(s32_at(entry(2) + ss::ready), c.ready_after) << "port " << c.port;
        EXPECT_EQ(u32_at(root + ob::focus) != 0, c.port == ss::no_port) << "the focus goes with the port";
    }
}

// Player numbers -1, 5 and 0 name no entry, so entry 1's port and ready stay as bound.
TEST_F(SetupSlotsTest, ReleaseOfNoPlayerOrWithoutATableChangesNothing) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    bind(1, 0);
    call(game::scr_slot_release, {-1});
    call(game::scr_slot_release, {5});
    call(game::scr_slot_release, {0});
    EXPECT_EQ(s32_at(entry(1) + ss::port), 0);
    EXPECT_EQ(s32_at(entry(1) + ss::ready), 0);
    // Without a table, release changes nothing and step finds no player.
    put_u32(ss::player_slot_table, 0);
    call(game::scr_slot_release, {1});
    EXPECT_EQ(s32_at(entry(1) + ss::port), 0);
    EXPECT_EQ(step(1, true, 0), -1);
}

TEST_F(SetupSlotsTest, AnObjectFindsItsPanelsEntryThroughItsAncestors) {
    const std::uint32_t root = panel(3, {40});
    const std::uint32_t row = find(root, 40);
    // An object two levels under the panel root must still resolve to entry 3.
    const std::uint32_t leaf = make(41);
    attach(row, leaf);
    EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, leaf), entry(3));
    EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, root), entry(3)) << "the root answers for itself";
    // An unattached object has no panel root among its ancestors.
    EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, make(42)), 0u) << "outside any panel";
    EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, 0), 0u);
    put_u32(ss::player_slot_table, 0);
    EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, leaf), 0u) << "no set-up screen";
}

TEST_F(SetupSlotsTest, APlayerNumberOutsideOneToFourNamesNoEntry) {
    for (const std::uint32_t n : {0u, 5u, 0xFFFFFFFFu}) {
        // These roots are made directly rather than through panel(), so no entry is bound to them.
        // Their out-of-range player numbers alone must yield 0.
        const std::uint32_t root = ret(game::ui_obj_create_handler, {0, panel_handler, n});
        EXPECT_EQ(ss::scr_slot_of(rdram, &ctx, root), 0u) << n;
    }
}

}  // namespace
}  // namespace setup_slots_test
