// Path planning of a computer-player record on a small graph: when the queue is planned again,
// what an unreachable goal leaves, the node costs raised before the search, and the goal from
// which the target's node is seen.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "computer_player_graph_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_planning_test {
namespace {

using computer_player_graph_fixture::GraphTest;
namespace ng = game::nav_graph;
namespace objb = game::objb;
using Path = std::vector<std::int32_t>;

// Runs objb_path_replan and its cost helpers on a line of nodes 0-1-2-3 plus an unlinked node 4,
// with the owner at node 0. SetUp sets the search's sentinel constants to 1e30 and stores the
// three cost constants. It presets link6_count to 7 and link6_node to 2 so a test can see whether
// planning reset them to 0 and -1. replan() also checks that the routine returns 1 on every call.
constexpr std::uint32_t occupied_cost = 0x800FCAE0;
constexpr std::uint32_t weight_factor = 0x800FCAE4;
constexpr std::uint32_t item_cost = 0x800FCAE8;
// Stored in every search constant that has to start out above any real cost.
constexpr float unset = 1.0e30f;

class ComputerPlayerPlanningTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        for (std::uint32_t c :
             {ng::constants::estimate_start, ng::constants::estimate_link_start, ng::constants::open_sentinel,
              ng::constants::open_best, ng::constants::take_best_sentinel})
            put_f32(c, unset);
        put_f32(occupied_cost, 500.0f);
        put_f32(weight_factor, 0.5f);
        put_f32(item_cost, 40.0f);
        put_u32(ai + objb::cost_items, 0);
        add_line(4);                    // 0 - 1 - 2 - 3
        add_node({0.0f, 0.0f, 90.0f});  // 4: no link reaches it
        put_s32(ai + objb::cur_node, 0);
        put_s32(ai + objb::link6_count, 7);
        put_s32(ai + objb::link6_node, 2);
    }

    void replan() {
        call(game::objb_path_replan, {ai});
        EXPECT_EQ(v0(), 1u);
    }
};

TEST_F(ComputerPlayerPlanningTest, AGoalAtTheCurrentNodeOrNoGoalChangesNothing) {
    for (const std::int32_t goal : {0, -1}) {
        SCOPED_TRACE(goal);
        put_s32(ai + objb::goal_node, goal);
        set_path({9, 9});
        replan();
        // Neither the owner's own node 0 nor -1 starts a search: the queue, planned_goal and
        // link6_count all keep their values.
        EXPECT_EQ(path(), (Path{9, 9, -1, -1}));
        EXPECT_EQ(s32_at(ai + objb::planned_goal), -1);
        EXPECT_EQ(s32_at(ai + objb::link6_count), 7);
    }
}

TEST_F(ComputerPlayerPlanningTest, AQueueOfOneNodeIsPlannedAgainAndAGoodQueueIsKept) {
    put_s32(ai + objb::goal_node, 3);
    put_s32(ai + objb::planned_goal, 3);
    set_path({0});
    replan();
    // A one-node queue is planned again from node 0 to node 3, giving 1, 2, 3, and a new plan
    // resets link6_count to 0 and link6_node to -1.
    EXPECT_EQ(path(), (Path{1, 2, 3, -1}));
    EXPECT_EQ(s32_at(ai + objb::planned_goal), 3);
    EXPECT_EQ(s32_at(ai + objb::link6_count), 0);
    EXPECT_EQ(s32_at(ai + objb::link6_node), -1);

    // A queue for the same goal that starts next to the owner stays, whatever it holds after.
    set_path({1, 3});
    // link6_count is raised again to show that a kept queue does not reset it; node 1 is next to
    // node 0, and the following entry 3 is not checked.
    put_s32(ai + objb::link6_count, 7);
    replan();
    EXPECT_EQ(path(), (Path{1, 3, -1, -1}));
    EXPECT_EQ(s32_at(ai + objb::link6_count), 7);

    // One that no longer starts at or next to it is planned again.
    set_path({2, 3});
    // Node 2 is not next to node 0, so a fresh queue replaces this one.
    replan();
    EXPECT_EQ(path(), (Path{1, 2, 3, -1}));
}

TEST_F(ComputerPlayerPlanningTest, AnUnreachableGoalKeepsTheOldQueueButCountsAsPlanned) {
    put_s32(ai + objb::goal_node, 4);
    put_s32(ai + objb::planned_goal, 3);
    set_path({1, 2});
    // Node 4 has no links, so the search finds nothing: the queue stays 1, 2, but planned_goal
    // becomes 4 and the link6 fields are reset as after a successful plan.
    replan();
    EXPECT_EQ(path(), (Path{1, 2, -1, -1}));
    EXPECT_EQ(s32_at(ai + objb::planned_goal), 4);
    EXPECT_EQ(s32_at(ai + objb::link6_count), 0);
    EXPECT_EQ(s32_at(ai + objb::link6_node), -1);
}

TEST_F(ComputerPlayerPlanningTest, TheCostSwitchesRunTheirCostsBeforeTheSearchInOrder) {
    std::vector<int> order;
    // Each fake only logs its number, so the faked path search writes no queue.
    fake(game::objb_cost_occupied, [&](std::uint8_t*, MipsContext*) { order.push_back(1); });
    fake(game::objb_cost_weights, [&](std::uint8_t*, MipsContext*) { order.push_back(2); });
    fake(game::objb_cost_items, [&](std::uint8_t*, MipsContext*) { order.push_back(3); });
    fake(game::objb_path_from, [&](std::uint8_t*, MipsContext*) { order.push_back(4); });
    put_s32(ai + objb::goal_node, 3);
    put_u32(ai + objb::cost_weights, 1);
    put_u32(ai + objb::cost_items, 1);
    replan();
    put_u32(ai + objb::cost_occupied, 1);
    put_s32(ai + objb::goal_node, 2);
    replan();
    // The first call runs weights, items and the search; once cost_occupied is on, the occupied
    // cost runs first and then the same three.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(ComputerPlayerPlanningTest, CandidatesSetTheCostOfTheirNodeOnceAndThoseAtNoNodeAddNothing) {
    const std::uint32_t cand_base = 0x80580000;
    // Slots 0 and 2 stand on node 2, slot 3 at no node, slot 4 has no player record.
    const std::int32_t node_of[] = {2, 0, 2, -1};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t cand = cand_base + 0x1000 * i;
        const std::uint32_t other = cand + 0x400;
        const std::uint32_t other_ai = cand + 0x800;
        if (i == 1) continue;  // an empty slot
        put_u32(ai + objb::cand + 4 * i, cand);
        // Each candidate reaches its node through its +0x1E8 field, then that record's ai field,
        // then cur_node.
        put_u32(cand + 0x1E8, other);
        put_u32(other + game::bigrec::ai, other_ai);
        put_s32(other_ai + objb::cur_node, node_of[i]);
    }
    put_u32(ai + objb::cand + 16, cand_base + 0x4000);
    for (std::int32_t n = 0; n < node_count; ++n) put_f32(entry_at(n) + ng::entry::extra_cost, 3.0f);
    call(game::objb_cost_occupied, {ai});
    for (std::int32_t n = 0; n < node_count; ++n)
        EXPECT_EQ(f32_at(entry_at(n) + ng::entry::extra_cost), n == 2 ? 500.0f : 3.0f) << n;
}

TEST_F(ComputerPlayerPlanningTest, WeightsAndItemNodesRaiseTheExtraCost) {
    put_s32(entry_at(1) + ng::entry::weight, 7);
    put_f32(entry_at(1) + ng::entry::extra_cost, 1.0f);
    call(game::objb_cost_weights, {ai});
    // A weight of 7 adds 210 times the factor 0.5 to the existing 1; node 2 has no weight and
    // keeps 0.
    EXPECT_EQ(f32_at(entry_at(1) + ng::entry::extra_cost), 1.0f + 210.0f * 0.5f);
    EXPECT_EQ(f32_at(entry_at(2) + ng::entry::extra_cost), 0.0f);

    struct Case {
        std::uint16_t flags;
        std::uint16_t code;
        float cost;
    };
    const Case cases[] = {{1, 1724, 40.0f}, {1, 2252, 40.0f}, {1, 2120, 40.0f}, {1, 3038, 40.0f},
                          {1, 3033, 0.0f},  {1, 3034, 0.0f},  {0, 1720, 0.0f},  {1, 1719, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        put_u16(node_at(3) + ng::node::flags, c.flags);
        put_u16(node_at(3) + ng::node::item_code, c.code);
        // Reset before each case, so the expected cost is what a single call adds.
        put_f32(entry_at(3) + ng::entry::extra_cost, 0.0f);
        call(game::objb_cost_items, {ai});
        EXPECT_EQ(f32_at(entry_at(3) + ng::entry::extra_cost), c.cost);
    }
}

TEST_F(ComputerPlayerPlanningTest, TheItemCodeTestsCoverTheirRangesAndSet) {
    struct Case {
        MipsFunction test;
        std::uint32_t code;
        std::uint32_t member;
    };
    // The three range tests include both ends; among these cases, the set test holds 1724, 3032,
    // 3035 and 3038 but not 3033, 3034 or 3039.
    const Case cases[] = {
        {game::objb_code_in_1720_1724, 1719, 0}, {game::objb_code_in_1720_1724, 1720, 1},
        {game::objb_code_in_1720_1724, 1724, 1}, {game::objb_code_in_1720_1724, 1725, 0},
        {game::objb_code_in_2100_2120, 2099, 0}, {game::objb_code_in_2100_2120, 2120, 1},
        {game::objb_code_in_2100_2120, 2121, 0}, {game::objb_code_in_2250_2255, 2250, 1},
        {game::objb_code_in_2250_2255, 2256, 0}, {game::objb_code_in_set_3032, 1724, 1},
        {game::objb_code_in_set_3032, 3032, 1},  {game::objb_code_in_set_3032, 3033, 0},
        {game::objb_code_in_set_3032, 3034, 0},  {game::objb_code_in_set_3032, 3035, 1},
        {game::objb_code_in_set_3032, 3038, 1},  {game::objb_code_in_set_3032, 3039, 0},
    };
    for (const Case& c : cases) {
        call(c.test, {c.code});
        EXPECT_EQ(v0(), c.member) << c.code;
    }
}

TEST_F(ComputerPlayerPlanningTest, AGoalForSightIsChosenOnlyWhenTheTargetNodeIsNotSeen) {
    std::vector<std::uint32_t> searches;
    fake(game::objb_path_to_sight, [&](std::uint8_t*, MipsContext* c) {
        // Logs the third argument, the node that must be seen, and answers with node 3 as the new
        // goal.
        searches.push_back(vexo::arg_u32(c, 2));
        vexo::return_s32(c, 3);
    });
    put_s32(ai + objb::goal_node, 1);
    put_s32(ai + objb::target_node, 2);
    call(game::objb_goal_for_sight, {ai});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(s32_at(ai + objb::goal_node), 3);

    put_s32(ai + objb::goal_node, 1);
    // The sight table has one row of five bytes per node, one byte per node: row 0, column 2 marks
    // node 2 as seen from the current node 0.
    put_u8(sight + ng::elements + 0 * 5 + 2, 1);  // node 2 is seen from node 0
    call(game::objb_goal_for_sight, {ai});
    // A target node of -1, or the owner's own node 0, starts no search either, so only the first
    // call searched and the goal stays 1.
    put_s32(ai + objb::target_node, -1);
    call(game::objb_goal_for_sight, {ai});
    put_s32(ai + objb::target_node, 0);
    call(game::objb_goal_for_sight, {ai});
    EXPECT_EQ(s32_at(ai + objb::goal_node), 1);
    EXPECT_EQ(searches, (std::vector<std::uint32_t>{2}));
}

}  // namespace
}  // namespace computer_player_planning_test
