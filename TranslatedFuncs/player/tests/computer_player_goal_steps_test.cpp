// The computer player's goal steps: item goals of the mode records, the plan to the seek list
// (skipped entries, a plan that stands, a plan that fails), the plan to free code-1614 objects
// with its miss count, and goal nodes by item code over the graph entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../../world/object_records.hpp"
#include "../../world/world_records.hpp"
#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_goal_steps_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;
namespace ng = game::nav_graph;

// Exercises the computer player's goal steps, each called with the ai record and returning its
// result in v0. The fixture links the record to its owner and sets up the graph's node array and
// entry chain. List appends are recorded in order. The path search is counted and writes the node
// it reached, -1 until a test sets one, into the holder's found word. Tests check the goal node
// and goal object a step leaves, what it appended, and how many searches and path reads it made.
// Goals come from side items, the seek list, free code-1614 objects and item codes.
constexpr std::uint32_t nodes = 0x80600000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t entries = 0x80620000;
constexpr std::uint32_t objects = 0x80640000;
constexpr std::uint32_t item_records = 0x80660000;
constexpr std::uint32_t codes = 0x80680000;
constexpr std::uint32_t side_a = 0x801251E4;
constexpr std::uint32_t plan_misses = 0x801098A0;

class CpGoalStepsTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(ai + ob::owner, record);
        put_u32(ng::holder + ng::nodes, nodes);
        put_u32(nodes, node_size);
        put_u32(ng::holder + ng::entries, entries);
        fake(game::objb_list_append, [this](std::uint8_t*, MipsContext* c) {
            appended.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        stub("reset", game::objb_search_reset, 1);
        stub("clear", game::objb_list_clear, 1);
        stub("lists_clear", game::objb_lists_clear, 1);
        stub("read", game::objb_path_read, 3);
        // The search stores reached as the found node, so each test picks the outcome before
        // calling the step.
        fake(game::objb_path_from, [this](std::uint8_t*, MipsContext*) {
            ++searches;
            put_u32(ng::holder + ng::found_node, static_cast<std::uint32_t>(reached));
        });
    }

    std::int32_t s32(std::uint32_t at) { return static_cast<std::int32_t>(u32_at(at)); }
    void put_s32(std::uint32_t at, std::int32_t v) { put_u32(at, static_cast<std::uint32_t>(v)); }
    // Steps take only the ai record; v0 is read back as signed.
    std::int32_t run(MipsFunction f) {
        call(f, {static_cast<std::int64_t>(ai)});
        return static_cast<std::int32_t>(v0());
    }

    // Graph entry i for node i, linked after the previous one.
    void add_entry(std::uint32_t i, std::uint16_t flags, std::uint16_t code, std::uint32_t item_record) {
        // Nodes start 8 bytes into the array, node_size apart.
        const std::uint32_t node = nodes + 8 + node_size * i;
        put_u16(node + ng::node::flags, flags);
        put_u16(node + ng::node::item_code, code);
        const std::uint32_t e = entries + ng::entry::size * i;
        put_u32(e + ng::entry::node, i);
        put_u32(e + ng::entry::item_binding, item_record);
        // Each entry after the first is linked from its predecessor's next word, giving the chain
        // 0, 1, 2 and so on; node_count always covers the entries added so far.
        if (i > 0) put_u32(e - ng::entry::size + ng::entry::next, e);
        put_u32(ng::holder + ng::node_count, i + 1);
    }

    std::vector<std::int32_t> appended;
    std::int32_t reached = -1;
    int searches = 0;
};

TEST_F(CpGoalStepsTest, OwnSideWithoutItemLeavesNoGoalAndIsDone) {
    put_s32(ai + ob::goal_node, 7);
    // The own side's item word is 0, so the step drops the goal without a nearest-node query and
    // still returns 1.
    put_u32(side_a + 0x0C, 0);
    stub("nearest", game::path_nearest_node, 2);
    EXPECT_EQ(run(game::objb_step_goal_own_item), 1);
    EXPECT_EQ(s32(ai + ob::goal_node), -1);
    EXPECT_EQ(count("nearest"), 0u);
}

TEST_F(CpGoalStepsTest, ItemGoalIsTheNodeNearestToTheSidesItem) {
    constexpr std::uint32_t item = 0x806A0000;
    put_u8(sel + 0x22, 1);  // side 1: own record at 0x80125204, the other is side_a
    put_u32(side_a + 0x0C, item);
    answers["nearest"] = 12;
    stub("nearest", game::path_nearest_node, 2);
    // The other side's item gives goal 12, the nearest-node answer for the item's position.
    EXPECT_EQ(run(game::objb_step_goal_other_item), 1);
    EXPECT_EQ(s32(ai + ob::goal_node), 12);
    EXPECT_EQ(last("nearest"), (player_test::Args{ng::holder, item + game::object::position}));
    // The own side's item word is unset here, so asking for it clears the goal again.
    EXPECT_EQ(run(game::objb_step_goal_own_item), 1);
    EXPECT_EQ(s32(ai + ob::goal_node), -1);
}

TEST_F(CpGoalStepsTest, SeekListPlanSkipsUnsetEntriesAndBindsTheGoalObject) {
    // Builds 41 chained entries, none bound except entry 40, so node 40 carries the goal object.
    for (std::uint32_t i = 0; i < 41; ++i) add_entry(i, 0, 0, 0);
    put_u32(entries + ng::entry::size * 40 + ng::entry::item_binding, 0x806B0000);
    // The middle seek entry is -1 and is skipped: only 12 and 40 are appended.
    put_s32(ai + ob::idlist, 12);
    put_s32(ai + ob::idlist + 4, -1);
    put_s32(ai + ob::idlist + 8, 40);
    put_s32(ai + ob::idlist_count, 3);
    put_s32(ai + ob::cur_node, 5);
    fake(game::objb_entry80_addr, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(entries + ng::entry::size * vexo::arg_u32(c, 1)));
    });
    // The search reaches 40, which becomes the goal. Entry 40's binding becomes the goal object,
    // and the path is read into the record's path field with 4 as the third argument.
    reached = 40;
    EXPECT_EQ(run(game::objb_step_plan_idlist), 1);
    EXPECT_EQ(appended, (std::vector<std::int32_t>{12, 40}));
    EXPECT_EQ(s32(ai + ob::goal_node), 40);
    EXPECT_EQ(u32_at(ai + ob::goal_obj), 0x806B0000u);
    EXPECT_EQ(last("read"), (player_test::Args{ng::holder, ai + ob::path, 4}));

    // The plan stands while its goal object is set.
    appended.clear();
    // A second call with the goal object still set neither appends, searches nor reads again.
    EXPECT_EQ(run(game::objb_step_plan_idlist), 1);
    EXPECT_TRUE(appended.empty());
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(count("read"), 1u);
}

TEST_F(CpGoalStepsTest, SeekListPlanWithoutAReachableNodeClearsTheList) {
    // No entries are set up and reached stays -1, so nothing is found. The lists are cleared, the
    // old goal 9 is kept and no path is read.
    put_s32(ai + ob::idlist, 3);
    put_s32(ai + ob::idlist_count, 1);
    put_s32(ai + ob::goal_node, 9);
    EXPECT_EQ(run(game::objb_step_plan_idlist), 1);
    EXPECT_EQ(count("lists_clear"), 1u);
    EXPECT_EQ(s32(ai + ob::goal_node), 9);
    EXPECT_EQ(count("read"), 0u);
}

TEST_F(CpGoalStepsTest, PlanToFreeObjectsCountsMissesAndAppendsOnlyFreeOnes) {
    // With no active objects the step returns 0 and raises the miss count from 4 to 5, without
    // searching.
    put_s32(plan_misses, 4);
    put_u32(game::world::record + game::world::active_count, 0);
    EXPECT_EQ(run(game::objb_step_plan_1614), 0);
    EXPECT_EQ(s32(plan_misses), 5);
    EXPECT_EQ(searches, 0);

    // Free at node 8; busy; of another code; without a node; a null slot.
    const std::uint16_t codes_of[] = {1614, 1614, 1615, 1614};
    const std::uint8_t busy[] = {0, 1, 0, 0};
    const std::int32_t node_of[] = {8, 9, 10, -1};
    // Objects sit 0x400 apart in the world's active list; the fifth slot counted by active_count
    // is the null one.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t obj = objects + 0x400 * i;
        put_u16(obj + game::object::type_id, codes_of[i]);
        put_u8(obj + game::object::current_entry_id, busy[i]);
        put_s32(obj + game::object::code1614_node, node_of[i]);
        put_u32(game::world::record + game::world::active_list + 4 * i, obj);
    }
    put_u32(game::world::record + game::world::active_count, 5);
    reached = 8;
    // Only object 0 is free, of code 1614 and on a node, so only node 8 is appended. The search
    // reaches it, the goal becomes 8 and the miss count drops to 0.
    EXPECT_EQ(run(game::objb_step_plan_1614), 1);
    EXPECT_EQ(appended, std::vector<std::int32_t>{8});
    EXPECT_EQ(s32(plan_misses), 0);
    EXPECT_EQ(s32(ai + ob::goal_node), 8);

    appended.clear();
    // Called alone, the add function appends the same node 8 and returns 1 for it. It makes no
    // search: the count stays at the one from the step above.
    call(game::objb_goals_add_1614);
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 1);
    EXPECT_EQ(appended, std::vector<std::int32_t>{8});
    EXPECT_EQ(searches, 1);
}

TEST_F(CpGoalStepsTest, GoalsByItemCodeSkipNodesWithoutABoundRecord) {
    const std::uint32_t available = item_records;
    const std::uint32_t used_up = item_records + 0x400;
    // Only the available record has its kind-3 word set to 1; used_up has no such word written.
    put_u32(available + game::object::kind3_available, 1);
    add_entry(0, ng::node::item, 500, available);
    add_entry(1, ng::node::item, 1619, 0);  // kept flagged, never bound
    add_entry(2, 0, 500, available);        // not an item node
    add_entry(3, ng::node::item, 500, used_up);
    add_entry(4, ng::node::item, 600, 0);  // a listed code whose binding did not run
    // The code table holds 500 at slots 3 and 29, 1619 at slot 7 and 600 at slot 12; the step is
    // passed its address.
    put_u32(codes + 4 * 3, 500);
    put_u32(codes + 4 * 7, 1619);
    put_u32(codes + 4 * 29, 500);
    put_u32(codes + 4 * 12, 600);
    call(game::objb_goals_add_items, {static_cast<std::int64_t>(codes)});
    // Only node 0 is flagged as an item with an available bound record. It is appended once for
    // each of the two 500 slots, so the count is 2.
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 2);
    EXPECT_EQ(appended, (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace computer_player_goal_steps_test
