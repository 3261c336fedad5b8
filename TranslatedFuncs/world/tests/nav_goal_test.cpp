// Target codes, flee nodes, goal updates and waypoints over a small hand-built graph.

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../large_records.hpp"
#include "game/functions.hpp"
#include "nav_fixture.hpp"

namespace {

namespace br = game::brain;
namespace obj = game::object;
namespace ng = game::nav_graph;

// Guest addresses the routines read. The expected numbers show goal heights gaining 0.5 and goal
// headings gaining 0.25, and 709 shows flee_best_start is the distance a neighbour must beat.
constexpr std::uint32_t flee_best_start = 0x800FCF68;
constexpr std::uint32_t goal_height_offset = 0x800FCE80;
constexpr std::uint32_t goal_heading_offset = 0x800FCE84;
constexpr std::uint32_t special_mode = 0x8015AAA4;

class NavGoalTest : public nav_test::NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        put_f32(flee_best_start, 0.0f);
        put_f32(goal_height_offset, 0.5f);
        put_f32(goal_heading_offset, 0.25f);
        // Node 0 links to node 1 with kind 1, to node 2 with kind 2 and to node 3 with kind 5.
        put_link(0, 0, 1, 1);
        put_link(1, 2, 0, 2);
        put_link(2, 0, 3, 5);
        // The heading of a vector is faked as its x, the angle to a point as a tenth of its x.
        fake(game::math_vec_xz_angle, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, f32_at(vexo::arg_u32(c, 0)));
        });
        fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::bit_cast<float>(vexo::arg_u32(c, 1)) / 10.0f);
        });
        // The actor stands at the origin, which is node 0's position. The scenery target stands at
        // (12, 4, 0).
        a = fleeing_actor(0, 0.0f, 0.0f);
        b = brain_of(a);
        target = object(1, obj::class_scenery, 0);
        put_vec3(target + obj::position, 12.0f, 4.0f, 0.0f);
    }
    std::int32_t code(std::uint32_t t) {
        call(game::brain_target_code, {a, b, t});
        return s32_v0();
    }
    std::uint32_t goal_update(std::uint32_t t) {
        call(game::brain_goal_update, {a, b, t});
        return v0();
    }
    std::int32_t flee_node() {
        call(game::brain_flee_node, {a, b, target});
        return s32_v0();
    }
    // Reads a brain field as signed, so 0xFFFF reads as -1.
    std::int16_t s16(std::uint32_t field) const { return static_cast<std::int16_t>(u16_at(b + field)); }

    std::uint32_t a = 0, b = 0, target = 0;
};

TEST_F(NavGoalTest, TargetCodesInTheirOrder) {
    const std::uint32_t player = large_record(0);
    struct Case {
        const char* name;
        std::function<void()> set_up;
        bool with_target;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"plain target flees", [] {}, true, 1},
        {"no hit points", [&] { put_u32(b + br::hit_points, 0); }, true, 6},
        {"wander state", [&] { put_u8(b + br::state_bytes, 16); }, true, 8},
        {"wander state in entry 6", [&] { put_u8(b + br::state_bytes, 16); put_u8(b + br::current_id, 6); }, false, 3},
        {"no target, no reference", [] {}, false, 3},
        {"no target, a reference", [&] { put_u8(b + br::world_ref, 3); }, false, 4},
        {"linked object", [&] { put_u32(b + br::linked_object, target); }, true, 2},
        {"type 1613", [&] { put_u16(target + obj::type_id, 1613); }, true, 0},
        {"kind 5", [&] { put_u32(type_of(target), 5); }, true, 5},
        {"type 1615", [&] { put_u16(target + obj::type_id, 1615); }, true, 7},
        {"special mode", [&] { put_u32(special_mode, 1); }, true, 0},
        {"actor may not flee", [&] { put_u32(a + obj::flags2, 0); }, true, 0},
        {"actor type 605", [&] { put_u16(a + obj::type_id, 605); }, true, 0},
        {"state 12", [&] { put_u8(b + br::state_bytes, 12); }, true, 0},
        {"current state byte 10", [&] { put_u8(b + br::state_index, 1); put_u8(b + br::state_bytes + 1, 10); }, true, 0},
        {"player that scares",
         [&] {
             // The actor's flags2 is cleared, which alone would give code 0. A scaring player
             // still makes the code 1.
             put_u32(target + obj::flags, obj::flag_player_own);
             put_u32(target + obj::linked_object, player);
             put_f32(player + game::bigrec::float_db0, 0.5f);
             put_u32(a + obj::flags2, 0);
         },
         true, 1},
        {"player dealing with the actor",
         [&] {
             put_u32(target + obj::flags, obj::flag_player_body);
             put_u32(target + obj::linked_object, player);
             put_u32(player + game::bigrec::word_ef0, a);
             put_u32(player + game::bigrec::word_ee4, 2);
             // The same setup with cur_kind 20 in "calm player" gives 0 instead of 1.
             put_u32(player + game::bigrec::cur_kind, 22);
             put_u32(a + obj::flags2, 0);
         },
         true, 1},
        {"calm player",
         [&] {
             put_u32(target + obj::flags, obj::flag_player_own);
             put_u32(target + obj::linked_object, player);
             put_u32(player + game::bigrec::word_ef0, a);
             put_u32(player + game::bigrec::word_ee4, 2);
             put_u32(player + game::bigrec::cur_kind, 20);
             put_u32(a + obj::flags2, 0);
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is framed by SetUp and TearDown, so its writes are made on the fixture's
        // starting state.
        SetUp();
        c.set_up();
        EXPECT_EQ(code(c.with_target ? target : 0), c.expected);
        TearDown();
    }
}

TEST_F(NavGoalTest, ReferenceWithoutANodeGoesWhereTheActorStands) {
    // With no reference element, the goal handed to the waypoint routine is the actor's own
    // position (x 6). The goal node is left as written.
    fake(game::world_ref_elem, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    std::vector<float> goal_x;
    fake(game::brain_next_waypoint, [&goal_x](std::uint8_t*, MipsContext* c) {
        goal_x.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        vexo::return_s32(c, 0);
    });
    put_u8(b + br::world_ref, 3);
    put_u16(b + br::goal_node, 0x1234);
    put_vec3(a + obj::position, 6.0f, 1.0f, 2.0f);
    EXPECT_EQ(goal_update(0), 0u);
    EXPECT_EQ(goal_x, (std::vector<float>{6.0f}));
    EXPECT_EQ(u16_at(b + br::goal_node), 0x1234u);
}

TEST_F(NavGoalTest, FleeNodeIsTheFarthestAllowedNeighbour) {
    // Neighbours of node 0: 1 (link kind 1), 2 (kind 2) and 3 (kind 5, never fled to).
    for (std::uint32_t column = 0; column < node_count; ++column) allow_pair(1, column, 1);
    EXPECT_EQ(flee_node(), 2);
    allow_pair(1, 2, 0);
    EXPECT_EQ(flee_node(), 1);
    put_f32(flee_best_start, 5000.0f);  // nothing is farther than the starting distance
    EXPECT_EQ(flee_node(), -1);
    put_f32(flee_best_start, 0.0f);
    // With no nodes in the graph there is no flee node.
    put_u32(ng::holder + ng::node_count, 0);
    EXPECT_EQ(flee_node(), -1);
}

TEST_F(NavGoalTest, FleeingWithoutAllowedNeighbourGoesForTheTargetAndItsNode) {
    // No pair is allowed. Since the current node matches the target's node 1, the goal becomes the
    // target: height 4 + 0.5, heading 12 + 0.25, and no route search.
    put_u16(b + br::current_node, 1);  // already at the target's node: the goal is the target
    EXPECT_EQ(goal_update(target), 1u);
    EXPECT_EQ(s16(br::goal_node), 1);
    EXPECT_EQ(s16(br::next_node), 1);
    EXPECT_EQ(f32_at(b + br::goal_height), 4.5f);
    EXPECT_EQ(f32_at(b + br::goal_heading), 12.25f);
    EXPECT_TRUE(route_calls.empty());
}

TEST_F(NavGoalTest, FleeingTowardANodeTakesTheRouteToIt) {
    allow_pair(1, 2, 1);
    route_next = 2;
    EXPECT_EQ(goal_update(target), 1u);
    // The search runs from the current node 0 to flee node 2. The goal is node 2 at height 2 +
    // 0.5, with heading -20 + 0.25.
    EXPECT_EQ(route_calls, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(s16(br::goal_node), 2);
    EXPECT_EQ(s16(br::next_node), 2);
    EXPECT_EQ(f32_at(b + br::goal_height), 2.5f);
    EXPECT_EQ(f32_at(b + br::goal_heading), -19.75f);
}

TEST_F(NavGoalTest, FailedWaypointStillSetsTheFleeHeadingButNoOtherCode) {
    allow_pair(1, 2, 1);
    route_found = 0;
    put_f32(a + obj::heading, 0.5f);
    EXPECT_EQ(goal_update(target), 1u);
    EXPECT_EQ(f32_at(b + br::goal_height), 2.0f);          // node 2's height
    EXPECT_EQ(f32_at(b + br::goal_heading), 0.5f - 2.0f);  // heading + the angle to node 2

    // Type 1613 yields code 0. The update returns 0 and leaves the goal height and heading as the
    // test wrote them.
    put_f32(b + br::goal_height, 7.0f);
    put_f32(b + br::goal_heading, 8.0f);
    put_u16(target + obj::type_id, 1613);
    EXPECT_EQ(goal_update(target), 0u);
    EXPECT_EQ(s16(br::goal_node), 1);
    EXPECT_EQ(f32_at(b + br::goal_height), 7.0f);
    EXPECT_EQ(f32_at(b + br::goal_heading), 8.0f);
}

TEST_F(NavGoalTest, GoalPointsOfHomeWanderAndNoHitPoints) {
    put_vec3(b + br::home_point, 3.0f, 6.0f, 9.0f);
    put_u16(b + br::home_node, 3);
    put_u16(b + br::current_node, 3);
    // The home point's height is 6 + 0.5.
    EXPECT_EQ(goal_update(0), 1u);  // code 3: the home point, at the home node
    EXPECT_EQ(s16(br::goal_node), 3);
    EXPECT_EQ(f32_at(b + br::goal_height), 6.5f);

    put_vec3(b + br::wander_goal, -5.0f, 1.0f, 2.0f);
    put_u8(b + br::state_bytes, 16);
    EXPECT_EQ(goal_update(target), 1u);  // code 8: the wander point
    // The wander goal's x of -5 plus 0.25.
    EXPECT_EQ(f32_at(b + br::goal_heading), -4.75f);

    put_u32(b + br::hit_points, 0);
    put_vec3(a + obj::position, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(goal_update(target), 1u);  // code 6: the actor's own place
    // The actor's own y of -1 plus 0.5.
    EXPECT_EQ(f32_at(b + br::goal_height), -0.5f);
}

TEST_F(NavGoalTest, WaypointNeedsAnActorAGraphAndAGoal) {
    const std::uint32_t out = 0x80700000;
    auto waypoint = [&](std::uint32_t who) {
        // The goal point (1, 2, 3) is passed as float bits, and the waypoint goes to `out`.
        call(game::brain_next_waypoint, {who, b, 0x3F800000, 0x40000000, 0x40400000, out});
        return v0();
    };
    put_u16(b + br::goal_node, 3);
    route_next = 1;
    EXPECT_EQ(waypoint(a), 1u);
    // route_next 1 makes the waypoint node 1, whose x is 10.
    EXPECT_EQ(f32_at(out), 10.0f);  // node 1's position
    EXPECT_EQ(s16(br::next_node), 1);

    put_u16(b + br::goal_node, 0);
    // The goal node equals the current node 0, so the waypoint is the goal point itself, with z 3.
    EXPECT_EQ(waypoint(a), 1u);  // at the goal node: the goal itself
    EXPECT_EQ(f32_at(out + 8), 3.0f);
    EXPECT_EQ(s16(br::next_node), 0);

    route_calls.clear();
    // A goal node of 0xFFFF fails before any route search.
    put_u16(b + br::goal_node, 0xFFFF);
    EXPECT_EQ(waypoint(a), 0u);
    EXPECT_TRUE(route_calls.empty());
    put_u16(b + br::goal_node, 3);
    route_found = 0;
    EXPECT_EQ(waypoint(a), 0u);
    route_found = 1;
    EXPECT_EQ(waypoint(target), 0u);  // not an actor
    put_u32(ng::holder + ng::node_count, 0);
    EXPECT_EQ(waypoint(a), 0u);
}

TEST_F(NavGoalTest, NodeOfAnObjectByWhatItIs) {
    const std::uint32_t player = large_record(0);
    const std::uint32_t stop = 0x80700100;
    const std::uint32_t body = object(2, obj::class_actor, 11);
    put_u32(body + obj::flags, obj::flag_player_body);
    put_u32(body + obj::linked_object, player);
    put_u32(player + game::bigrec::ai, stop);
    put_u32(stop + game::objb::cur_node, 3);
    put_u16(b + br::current_node, 2);
    nearest_node_answer = 1;
    // A player body answers with its AI record's current node 3, and the actor with its brain's
    // current node 2. The scenery object answers with the nearest-node query, 1.
    for (const auto& [o, expected] : std::vector<std::pair<std::uint32_t, std::int32_t>>{{body, 3}, {a, 2}, {target, 1}}) {
        call(game::obj_nav_node, {o});
        EXPECT_EQ(s32_v0(), expected);
    }
}

}  // namespace
