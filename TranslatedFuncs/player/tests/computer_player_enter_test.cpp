// The enter functions of the computer player's states: what each member restarts and sets in
// the record it finds through its owner, the strafe draws and the wander state's first node.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_enter_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;
namespace ng = game::nav_graph;

// Checks the enter members of the computer player's states. Each is called with an owner address
// whose self word leads to a second record, whose ai word leads to the per-state record. Each test
// first fills the checked fields of that record with a marker pattern, queues draws for the random
// function and counts them. It then compares every field with the value the member should leave,
// so a field still holding the marker was not written. The wander member is also run over a small
// node graph to show which draws it rejects and when it draws nothing.
constexpr std::uint32_t owner = 0x80310000;
constexpr std::uint32_t self = 0x80318000;  // the owner's own record, through +0x1E8
constexpr std::uint32_t ai = 0x80300000;
constexpr std::uint32_t untouched = 0x5A5A5A5A;
constexpr std::int32_t keep = 0x7FFF;  // in the table: the field keeps its old value

class ComputerPlayerEnterTest : public testkit::GameTest {
protected:
    // Links the chain the enter members walk: owner to self through the self word, then self to
    // the ai record through the ai word; both links must be in place before any call.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(owner + big::self, self);
        put_u32(self + big::ai, ai);
        // Hands out the queued values in order and answers 0 once the queue is empty, so a member
        // that draws more than was queued still runs; draws counts every call, queued or not.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            std::uint32_t v = 0;
            if (!rand_values.empty()) {
                v = rand_values.front();
                rand_values.pop_front();
            }
            ++draws;
            vexo::return_s32(c, static_cast<std::int32_t>(v));
        });
    }

    // Marks every field the tests look at, so any field a member leaves alone reads back as u;
    // picked_node is marked too, and no case in the table expects it written.
    void fill_record() {
        for (const std::uint32_t field :
             {ob::step_index, ob::cost_occupied, ob::cost_weights, ob::cost_items, ob::goal_node, ob::route_index,
              ob::press_count, ob::los_count, ob::los_clear, ob::goal_obj, ob::goal_reached, ob::strafe_count,
              ob::strafe_side, ob::picked_node})
            put_u32(ai + field, untouched);
    }

    std::int32_t field(std::uint32_t offset) const { return static_cast<std::int32_t>(u32_at(ai + offset)); }

    std::deque<std::uint32_t> rand_values;
    int draws = 0;
};

// The marker in the signed form that field() returns, so it can sit in the table's int columns.
constexpr std::int32_t u = static_cast<std::int32_t>(untouched);

TEST_F(ComputerPlayerEnterTest, EachMemberRestartsItsState) {
    // Each row gives the values one member must leave; u means the field keeps the marker.
    struct Case {
        const char* what;
        MipsFunction enter;
        std::int32_t cost_items;  // keep: the route member leaves all three costs as they were
        std::int32_t goal_node;
        std::int32_t strafe_count;  // with draws 7 and 3
        std::int32_t press;         // press_count; los words cleared with -1
        std::int32_t route_index;
    };
    const Case cases[] = {
        {"strafe a", game::objb_enter_strafe_a, 1, u, 15, u, u},
        {"strafe b", game::objb_enter_strafe_b, 1, u, 15, u, u},
        {"strafe press", game::objb_enter_strafe_press, 1, u, 15, -1, u},
        {"strafe fast", game::objb_enter_strafe_fast, 1, u, 5, -1, u},
        {"no items a", game::objb_enter_no_items_a, 0, u, u, u, u},
        {"no items b", game::objb_enter_no_items_b, 0, u, u, u, u},
        {"no items c", game::objb_enter_no_items_c, 0, u, u, u, u},
        {"no items d", game::objb_enter_no_items_d, 0, u, u, u, u},
        {"items a", game::objb_enter_items_a, 1, u, u, u, u},
        {"items b", game::objb_enter_items_b, 1, u, u, u, u},
        {"items, no goal a", game::objb_enter_items_no_goal_a, 1, -1, u, u, u},
        {"items, no goal b", game::objb_enter_items_no_goal_b, 1, -1, u, u, u},
        {"no goal", game::objb_enter_no_goal, 0, -1, u, u, u},
        {"goal object", game::objb_enter_goal_object, 1, u, u, u, u},
        {"no items, press", game::objb_enter_no_items_press, 0, u, u, keep, u},
        {"route", game::objb_enter_route, keep, u, u, u, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_record();
        // Both draws are requeued for each case: 7 fixes the count and 3 the side, so the strafe
        // rows expect 15 (5 for the fast one) and side 1.
        rand_values = {7, 3};
        draws = 0;
        call(c.enter, {owner, 0});
        // Every member zeroes the step index, the route member included.
        EXPECT_EQ(field(ob::step_index), 0);
        // Only the route row holds keep in cost_items, and for it all three cost words keep the
        // marker; every other row has the first two zeroed and cost_items set to 0 or 1 from the
        // table.
        const bool costs_kept = c.cost_items == keep;
        EXPECT_EQ(field(ob::cost_occupied), costs_kept ? u : 0);
        EXPECT_EQ(field(ob::cost_weights), costs_kept ? u : 0);
        EXPECT_EQ(field(ob::cost_items), costs_kept ? u : c.cost_items);
        EXPECT_EQ(field(ob::goal_node), c.goal_node);
        EXPECT_EQ(field(ob::route_index), c.route_index);
        EXPECT_EQ(field(ob::strafe_count), c.strafe_count);
        // Only the strafe rows set a side, which is 1 with a second draw of 3; they are also the
        // only rows that draw, two draws each.
        EXPECT_EQ(field(ob::strafe_side), c.strafe_count == u ? u : 1);
        EXPECT_EQ(draws, c.strafe_count == u ? 0 : 2);
        // keep in the press column: press_count -1 without the line-check words.
        EXPECT_EQ(field(ob::press_count), c.press == keep ? -1 : c.press);
        // The line-check words are zeroed only where the press column holds -1, so the no-items
        // press member writes press_count -1 but leaves them marked.
        EXPECT_EQ(field(ob::los_count), c.press == -1 ? 0 : u);
        EXPECT_EQ(field(ob::los_clear), c.press == -1 ? 0 : u);
        // Only the goal-object member clears the goal object and its reached flag.
        const bool goal_object = c.enter == game::objb_enter_goal_object;
        EXPECT_EQ(field(ob::goal_obj), goal_object ? 0 : u);
        EXPECT_EQ(field(ob::goal_reached), goal_object ? 0 : u);
        EXPECT_EQ(field(ob::picked_node), u);
    }
}

TEST_F(ComputerPlayerEnterTest, StrafeCountsAndSidesSpanTheirRanges) {
    struct Case {
        MipsFunction enter;
        std::uint32_t first, second;
        std::int32_t count, side;
    };
    // The counts fit 12 plus the first draw mod 4 (6 gives 14, 0x7FFFFFFF gives 15), or 2 plus it
    // for the fast member (0 gives 2). The side fits the second draw's low bit (5 gives 1, 2 gives
    // 0).
    const Case cases[] = {
        {game::objb_enter_strafe_a, 0, 0, 12, 0},   {game::objb_enter_strafe_a, 0x7FFFFFFF, 0x7FFFFFFF, 15, 1},
        {game::objb_enter_strafe_b, 4, 2, 12, 0},   {game::objb_enter_strafe_press, 6, 5, 14, 1},
        {game::objb_enter_strafe_fast, 0, 0, 2, 0}, {game::objb_enter_strafe_fast, 0x7FFFFFFF, 1, 5, 1},
    };
    for (const Case& c : cases) {
        // The rows reuse the record without refilling it, since both checked fields are written on
        // every call.
        rand_values = {c.first, c.second};
        call(c.enter, {owner, 0});
        EXPECT_EQ(field(ob::strafe_count), c.count) << c.first;
        EXPECT_EQ(field(ob::strafe_side), c.side) << c.second;
    }
}

TEST_F(ComputerPlayerEnterTest, WanderStartsTowardARandomNodeForgettingTheOldPick) {
    constexpr std::uint32_t node_array = 0x80320000;
    // Builds a graph of four nodes: the array's first word is 0x30, and nodes of that size follow
    // from offset 8. Only node 3 carries the costly flag.
    put_u32(ng::holder + ng::nodes, node_array);
    put_u32(node_array, 0x30);
    put_u32(ng::holder + ng::node_count, 4);
    put_u16(node_array + 8 + 0x30 * 3 + ng::node::flags, ng::node::costly);
    fill_record();
    put_u32(ai + ob::picked_node, 2);  // the last pick may be drawn again
    rand_values = {3, 6};              // node 3 carries flag 0x400; 6 mod 4 = 2
    call(game::objb_enter_wander, {owner, 0});
    // Two draws show that the costly node 3 was passed over rather than taken.
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(field(ob::picked_node), 2);
    EXPECT_EQ(field(ob::goal_node), 2);
    EXPECT_EQ(field(ob::step_index), 0);
    EXPECT_EQ(field(ob::cost_occupied), 0);
    EXPECT_EQ(field(ob::cost_weights), 0);
    EXPECT_EQ(field(ob::cost_items), 1);
    // Wander restarts like the item members: step 0, costs 0, 0 and 1, and press_count -1.
    EXPECT_EQ(field(ob::press_count), -1);

    put_u32(ng::holder + ng::node_count, 1);  // too small a graph to draw: node 1
    // Reset so the count below covers this call alone.
    draws = 0;
    call(game::objb_enter_wander, {owner, 0});
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(field(ob::goal_node), 1);
}

}  // namespace
}  // namespace computer_player_enter_test
