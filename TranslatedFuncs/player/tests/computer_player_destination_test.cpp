// Where a computer player heads next: the random pick and its fallbacks, the flagged pick and
// its capacity, the neighbour away from the target and the neighbour the fewest opponents see,
// on a small graph laid out in RDRAM.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_destination_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;
namespace ng = game::nav_graph;

constexpr std::uint32_t ai = 0x80300000;
constexpr std::uint32_t owner = 0x80310000;
constexpr std::uint32_t node_array = 0x80320000;
constexpr std::uint32_t link_array = 0x80330000;
constexpr std::uint32_t sight = 0x80340000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t link_size = 8;
constexpr std::uint32_t mode_word = 0x801660F4;
constexpr std::uint32_t away_threshold = 0x800FCD70;
constexpr std::uint32_t slots = 0x80165C60;
constexpr std::uint32_t players = 0x80350000;  // player j's record at players + 0x2000 * j
constexpr std::uint32_t player_ais = 0x80360000;

std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

class ComputerPlayerDestinationTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + ob::owner, owner);
        put_u32(ng::holder + ng::nodes, node_array);
        put_u32(node_array, node_size);
        put_u32(ng::holder + ng::links, link_array);
        put_u32(link_array, link_size);
        put_u32(ng::holder + ng::sight_table, sight);
        put_u32(sight, 1);
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            std::uint32_t v = 0;
            if (!rand_values.empty()) {
                v = rand_values.front();
                rand_values.pop_front();
            }
            vexo::return_s32(c, static_cast<std::int32_t>(v));
        });
        fake(game::table_word_at, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(players + 0x2000 * vexo::arg_u32(c, 0)));
        });
    }

    void nodes(std::uint32_t count) { put_u32(ng::holder + ng::node_count, count); }
    std::uint32_t node(std::uint32_t i) const { return node_array + 8 + node_size * i; }
    void place(std::uint32_t i, float x, float y, float z) {
        put_f32(node(i), x);
        put_f32(node(i) + 4, y);
        put_f32(node(i) + 8, z);
    }
    void flag(std::uint32_t i, std::uint16_t flags) { put_u16(node(i) + ng::node::flags, flags); }
    void seen(std::uint32_t from, std::uint32_t to) {
        put_u8(sight + 8 + from * u32_at(ng::holder + ng::node_count) + to, 1);
    }
    // Link e joins nodes a and b with the given kind and fills a's next link slot.
    void link(std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind) {
        const std::uint32_t at = link_array + 8 + link_size * e;
        put_u16(at + ng::link::node_a, a);
        put_u16(at + ng::link::node_b, b);
        put_u8(at + ng::link::kind, kind);
        put_u32(ng::holder + ng::link_count, std::max(u32_at(ng::holder + ng::link_count), e + 1));
        for (std::uint32_t s = 0; s < ng::node::link_slot_count; ++s) {
            if (u16_at(node(a) + ng::node::link_slots + 2 * s) == 0) {
                put_u16(node(a) + ng::node::link_slots + 2 * s, static_cast<std::uint16_t>(e + 1));
                return;
            }
        }
    }
    void pick_random() {
        put_u32(ai + ob::goal_node, 77);
        call(game::objb_choose_random_node, {ai});
        ASSERT_EQ(u32_at(ai + ob::picked_node), u32_at(ai + ob::goal_node));
    }

    std::deque<std::uint32_t> rand_values;
    int draws = 0;
};

TEST_F(ComputerPlayerDestinationTest, RandomPickDrawsAndFallsBack) {
    struct Case {
        const char* what;
        std::uint32_t count;
        std::int32_t old_pick;
        std::vector<std::uint32_t> values;
        std::int32_t node;
        int draws;
    };
    // Nodes 2 and 5 carry flag 0x400.
    const Case cases[] = {
        {"no nodes: node 1 without drawing", 0, -1, {}, 1, 0},
        {"one node: node 1 without drawing", 1, -1, {}, 1, 0},
        {"two nodes draw", 2, -1, {14}, 0, 1},
        {"0x400 and the old pick are drawn again", 6, 3, {2, 9, 5, 3, 10}, 4, 5},
        {"ten failed draws give node 1", 6, 3, {2, 5, 3, 8, 11, 9, 2, 5, 3, 3, 4}, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodes(c.count);
        flag(2, ng::node::costly);
        flag(5, ng::node::costly);
        put_u32(ai + ob::picked_node, bits(c.old_pick));
        rand_values.assign(c.values.begin(), c.values.end());
        draws = 0;
        pick_random();
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(ai + ob::goal_node)), c.node);
        EXPECT_EQ(draws, c.draws);
    }
}

TEST_F(ComputerPlayerDestinationTest, ModeThreeTakesTheFarthestNodeOnDrawsUpToThirty) {
    nodes(4);
    place(0, 1.0f, 0.0f, 0.0f);
    place(1, 9.0f, 0.0f, 0.0f);
    place(2, -20.0f, 0.0f, 0.0f);
    place(3, 3.0f, 0.0f, 0.0f);
    put_f32(owner + big::pos, 2.0f);
    put_u32(ai + ob::picked_node, bits(-1));
    put_u32(mode_word, 3);
    rand_values = {130};
    pick_random();
    EXPECT_EQ(u32_at(ai + ob::goal_node), 2u);
    EXPECT_EQ(draws, 1);

    rand_values = {31, 7};  // 31 goes on to the random draws: 7 mod 4 = 3
    draws = 0;
    pick_random();
    EXPECT_EQ(u32_at(ai + ob::goal_node), 3u);
    EXPECT_EQ(draws, 2);

    put_u32(mode_word, 2);  // other modes never take the farthest node
    rand_values = {130};
    draws = 0;
    pick_random();
    EXPECT_EQ(u32_at(ai + ob::goal_node), 2u);  // 130 mod 4
    EXPECT_EQ(draws, 1);
}

TEST_F(ComputerPlayerDestinationTest, FlaggedPickDrawsAmongFlaggedNodesElseRandom) {
    nodes(6);
    flag(1, 0x0800);
    flag(4, 0x0C00);
    rand_values = {3};
    call(game::objb_choose_flagged_node, {ai});
    EXPECT_EQ(u32_at(ai + ob::goal_node), 4u);
    EXPECT_EQ(u32_at(ai + ob::picked_node), 4u);

    flag(1, 0);
    flag(4, ng::node::costly);
    put_u32(ai + ob::picked_node, bits(-1));
    rand_values = {4, 5};
    draws = 0;
    call(game::objb_choose_flagged_node, {ai});
    EXPECT_EQ(u32_at(ai + ob::goal_node), 5u);
    EXPECT_EQ(draws, 2);
}

// The list has room for 32 nodes. With 40 flagged nodes the first 32 are listed, so a draw of
// 32 wraps to the first of them and 31 takes the last one listed.
TEST_F(ComputerPlayerDestinationTest, FlaggedPickListsAtMostThirtyTwoNodes) {
    nodes(40);
    for (std::uint32_t i = 0; i < 40; ++i) flag(i, 0x0800);
    for (const auto& [draw, expected] : {std::pair{32u, 0u}, {31u, 31u}, {70u, 6u}}) {
        rand_values = {draw};
        call(game::objb_choose_flagged_node, {ai});
        EXPECT_EQ(u32_at(ai + ob::goal_node), expected) << "draw " << draw;
    }
}

class ComputerPlayerAwayTest : public ComputerPlayerDestinationTest {
protected:
    static constexpr std::uint32_t target = 0x80370000;
    static constexpr std::uint32_t target_player = 0x80380000;
    static constexpr std::uint32_t target_ai = 0x80390000;

    void SetUp() override {
        ComputerPlayerDestinationTest::SetUp();
        nodes(7);
        put_u32(ai + ob::cur_node, 0);
        put_u32(ai + ob::target, target);
        put_u32(target + big::self, target_player);
        put_u32(target_player + big::ai, target_ai);
        put_u32(target_ai + ob::cur_node, 6);
        put_f32(away_threshold, 10.0f);
        // Neighbours of node 0 along x, the target at the origin.
        const std::uint8_t kinds[] = {1, 2, 7, 3, 1};
        for (std::uint32_t k = 0; k < 5; ++k) {
            place(k + 1, 4.0f + 2.0f * static_cast<float>(k), 0.0f, 0.0f);
            link(k, 0, static_cast<std::uint16_t>(k + 1), kinds[k]);
        }
    }
    std::int32_t away() {
        call(game::objb_choose_node_away, {ai});
        return static_cast<std::int32_t>(u32_at(ai + ob::goal_node));
    }
};

TEST_F(ComputerPlayerAwayTest, FarthestSeenNeighbourOverUsableLinksBeyondTheThreshold) {
    // Node 5 (kind 1, 12 away) is not in sight of the target's node; node 4 (10 away) is
    // reached by a link of kind 3; node 3 (kind 7, 8 away) wins.
    for (std::uint32_t n = 1; n <= 4; ++n) seen(6, n);
    EXPECT_EQ(away(), 3);
    seen(6, 5);
    EXPECT_EQ(away(), 5);
    put_f32(away_threshold, 144.0f);  // strictly farther than the threshold only
    EXPECT_EQ(away(), -1);
    put_f32(away_threshold, 143.9f);
    EXPECT_EQ(away(), 5);
}

TEST_F(ComputerPlayerAwayTest, NothingSeenOrNoTargetNodeGivesNone) {
    EXPECT_EQ(away(), -1);
    for (std::uint32_t n = 1; n <= 5; ++n) {
        seen(6, n);
        seen(0, n);
    }
    put_u32(target_player + big::ai, 0);  // a target without a computer-player record is at no node
    EXPECT_EQ(away(), -1);
    put_u32(ai + ob::target, 0);  // no target at all: nothing to move away from
    EXPECT_EQ(away(), -1);
}

class ComputerPlayerLeastSeenTest : public ComputerPlayerDestinationTest {
protected:
    static constexpr std::uint32_t own_slot = 0x80165C60;

    void SetUp() override {
        ComputerPlayerDestinationTest::SetUp();
        nodes(8);
        put_u32(ai + ob::cur_node, 0);
        put_u32(owner + big::sel, own_slot);
        for (std::uint32_t k = 0; k < 4; ++k) {
            place(k + 1, 10.0f * static_cast<float>(k + 1), 0.0f, 0.0f);
            link(k, 0, static_cast<std::uint16_t>(k + 1), 1);
        }
    }
    // Slot j (1..4) in play on `team`, its player standing at x on node `at`.
    void opponent(std::uint32_t j, std::uint8_t team, float x, std::int32_t at) {
        const std::uint32_t slot = slots + 264 * (j - 1);
        put_u8(slot + 5, 1);
        put_u8(slot + 0x1B, team);
        const std::uint32_t player = players + 0x2000 * j;
        put_f32(player + big::pos, x);
        put_u32(player + big::ai, player_ais + 0x1000 * j);
        put_u32(player_ais + 0x1000 * j + ob::cur_node, bits(at));
    }
    std::int32_t least_seen() {
        call(game::objb_choose_node_least_seen, {ai});
        return static_cast<std::int32_t>(u32_at(ai + ob::goal_node));
    }
};

TEST_F(ComputerPlayerLeastSeenTest, WithoutOpponentsTheFirstNeighbourWithoutFlag400) {
    put_u8(own_slot + 5, 1);
    put_u8(own_slot + 0x1B, 2);
    flag(1, ng::node::costly);
    EXPECT_EQ(least_seen(), 2);
    for (std::uint32_t n = 2; n <= 4; ++n) flag(n, ng::node::costly);
    EXPECT_EQ(least_seen(), -1);
}

TEST_F(ComputerPlayerLeastSeenTest, FewestSightsThenLargestSummedDistance) {
    put_u8(own_slot + 5, 1);
    put_u8(own_slot + 0x1B, 2);
    opponent(2, 1, 0.0f, 6);
    opponent(3, 1, 100.0f, 7);
    opponent(4, 2, 0.0f, 5);  // own team: neither counted nor measured
    seen(5, 1);
    seen(5, 2);
    seen(5, 3);
    seen(5, 4);
    // Nodes 1 and 2 seen by one opponent each, 3 and 4 by none: of 3 (x = 30) and 4 (x = 40)
    // the sums 30 + 70 and 40 + 60 squared are 900 + 4900 against 1600 + 3600.
    seen(6, 1);
    seen(7, 2);
    EXPECT_EQ(least_seen(), 3);
    // Equal counts and equal sums: the earlier in list order stays.
    place(4, 70.0f, 0.0f, 0.0f);
    EXPECT_EQ(least_seen(), 3);
    place(4, 75.0f, 0.0f, 0.0f);
    EXPECT_EQ(least_seen(), 4);
    // An opponent without a computer-player record stands at no node and sees nothing, so
    // node 1 is seen by none and lies farthest from them all (100 + 8100).
    seen(0, 1);
    put_u32(players + 0x2000 * 2 + big::ai, 0);
    EXPECT_EQ(least_seen(), 1);
}

}  // namespace
}  // namespace computer_player_destination_test
