// The computer player's per-frame state functions: the retreat without a usable node, the route
// walk with and without routes, the first frame of the press variant, the timing of the wander
// jump, and the goal-object frame whose second neighbour list comes back empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../../world/large_records.hpp"
#include "../../world/nav_graph_records.hpp"
#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_frames_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;
namespace ng = game::nav_graph;

// Drives the computer player's per-frame state functions one frame at a time. The record serves as
// its own self and as the ai record's owner, over a ten-node graph at a fixed address. A state
// change shows up as the number passed to the entry function, collected in entered. Moves, replans
// and other helpers are counted stubs, and the random function serves queued draws. Each test sets
// only the fields its frame reads, runs one or more frames, then checks the states entered, the
// fields written and the helpers called. Sub-fixtures add a route table or per-node neighbour
// lists.
constexpr std::uint32_t nodes = 0x80600000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t route_block = 0x80620000;
constexpr std::uint32_t route_steps = 0x80621000;
constexpr std::uint32_t route_points = 0x80622000;
constexpr std::uint32_t world_state = 0x801660F4;
constexpr std::uint32_t frame_bits = 0x80131F80;
constexpr std::uint32_t jump_counter = 0x80109EB0;

class CpFramesTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The record is its own self, and the ai record names it as owner, so both lookups land on
        // the same record.
        put_u32(record + big::self, record);
        put_u32(ai + ob::owner, record);
        put_u32(ng::holder + ng::nodes, nodes);
        put_u32(nodes, node_size);
        put_u32(ng::holder + ng::node_count, 10);
        // Entering a state is recorded rather than run: argument 1, the state number, is appended
        // to entered in call order.
        fake(game::objb_find_entry, [this](std::uint8_t*, MipsContext* c) {
            entered.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // Queued draws come out in order, then 0 once the queue runs dry.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t v = draws.empty() ? 0 : draws.front();
            if (!draws.empty()) draws.pop_front();
            vexo::return_s32(c, static_cast<std::int32_t>(v));
        });
        stub("cycle", game::objb_cycle_list, 1);
        stub("steer", game::objb_path_steer_point, 1);
        stub("move", game::objb_move_toward, 1);
        stub("move_aim", game::objb_move_toward_aim, 1);
        stub("random_pick", game::objb_choose_random_node, 1);
        stub("replan", game::objb_path_replan, 1);
        stub("stuck", game::objb_stuck_jump_due, 1);
    }

    std::int32_t s32(std::uint32_t at) { return static_cast<std::int32_t>(u32_at(at)); }
    void put_s32(std::uint32_t at, std::int32_t v) { put_u32(at, static_cast<std::uint32_t>(v)); }
    // Every frame takes the record as its first argument and 0 as its second.
    void run(MipsFunction f) { call(f, {static_cast<std::int64_t>(record), 0}); }

    std::vector<std::int32_t> entered;
    std::deque<std::uint32_t> draws;
};

TEST_F(CpFramesTest, RetreatWhoseChosenNodeIsTheCurrentOneEngages) {
    put_u32(ai + ob::target, second_record);
    put_u32(second_record + big::self, second_record);
    put_s32(ai + ob::cur_node, 4);
    put_s32(ai + ob::goal_node, -1);
    // The node the retreat picks is the one the record already stands on, 4. The frame therefore
    // takes state 5 at once, without cycling or making an aimed move.
    stub_with(
        "away", game::objb_choose_node_away, [this] { put_s32(ai + ob::goal_node, 4); }, 1);
    run(game::objb_retreat_frame);
    EXPECT_EQ(entered, std::vector<std::int32_t>{5});
    EXPECT_EQ(count("cycle"), 0u);
    EXPECT_EQ(count("move_aim"), 0u);
}

// The target's record is the second player record; its computer-player record says where it
// stands.
TEST_F(CpFramesTest, FollowResumesOnArrivalAndChasesATargetOutOfSight) {
    constexpr std::uint32_t target_ai = 0x80580000;
    put_u32(ai + ob::target, second_record);
    put_u32(second_record + big::self, second_record);
    put_u32(second_record + big::ai, target_ai);
    put_f32(second_record + big::pos, 50.0f);
    put_s32(ai + ob::resume_state, 7);
    // A far range of 0 against the answered squared distance of 2500 is what the first frame's
    // comment calls far apart.
    put_s32(ai + ob::far_range_sq, 0);
    put_s32(ai + ob::cur_node, 2);
    put_s32(ai + ob::target_node, 4);
    put_s32(target_ai + ob::cur_node, 4);
    float_answers["dist_sq"] = 2500.0f;
    stub("dist_sq", game::math_vec3_dist_sq, 2);
    run(game::objb_follow_target_frame);  // not there yet, far apart: keeps following
    EXPECT_TRUE(entered.empty());
    // Still short of the target's node, the frame sets that node, 4, as its goal and makes one
    // aimed move.
    EXPECT_EQ(s32(ai + ob::goal_node), 4);
    EXPECT_EQ(count("move_aim"), 1u);

    put_s32(ai + ob::cur_node, 4);
    run(game::objb_follow_target_frame);  // arrived
    // Standing on target_node 4 hands control to the saved resume state, 7.
    EXPECT_EQ(entered, std::vector<std::int32_t>{7});

    entered.clear();
    put_s32(target_ai + ob::cur_node, 9);  // a new node the sight table says is hidden
    stub("seen", game::objb_table_byte, 3);
    // With the target on node 9 and the sight table reporting it hidden, the frame stores 9 as
    // target_node and enters state 1. It still makes an aimed move, the second in all.
    run(game::objb_follow_target_frame);
    EXPECT_EQ(entered, std::vector<std::int32_t>{1});
    EXPECT_EQ(s32(ai + ob::target_node), 9);
    EXPECT_EQ(count("move_aim"), 2u);
}

// Route 0 of the scene: its step list says how many points it has, the node table where they
// are; path_nearest_node answers the point's index as the node.
class CpRouteFrameTest : public CpFramesTest {
protected:
    void SetUp() override {
        CpFramesTest::SetUp();
        // The word at 0x8013DCF0 points at route_block, whose first word the tests set to 1 or 0
        // to give a scene with or without routes.
        put_u32(0x8013DCF0, route_block);
        put_f32(0x800FCD90, 5.0f);
        // Only route 0 may be asked for; its step list is route_steps.
        fake(game::scene_block80_entry_chunk0, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            vexo::return_s32(c, static_cast<std::int32_t>(route_steps));
        });
        // Point n lies 0x10 bytes after point n-1, and the nearest-node function turns that
        // address back into n. A point's index and its goal node therefore coincide.
        fake(game::scene_block80_entry_elem, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(route_points + 0x10 * vexo::arg_u32(c, 2)));
        });
        fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>((vexo::arg_u32(c, 1) - route_points) / 0x10));
        });
        // The owner stands on its node: every goal is reached the frame after it is set.
        float_answers["dist"] = 1.0f;
        stub("dist", game::math_vec3_dist, 2);
        // -1 marks a record that has not taken a route yet.
        put_s32(ai + ob::route_index, -1);
    }
};

TEST_F(CpRouteFrameTest, ARouteOfThreePointsRunsRoundAndStartsOver) {
    put_u32(route_block, 1);
    put_u16(route_steps + 2, 3);
    std::vector<std::int32_t> positions;
    // Each pass runs one frame and records the route position, then puts the record on its goal so
    // the next frame finds it arrived.
    for (int frame = 0; frame < 4; ++frame) {
        run(game::objb_route_frame);
        positions.push_back(s32(ai + ob::route_pos));
        EXPECT_EQ(s32(ai + ob::goal_node), s32(ai + ob::route_pos));
        put_s32(ai + ob::cur_node, s32(ai + ob::goal_node));
    }
    EXPECT_EQ(s32(ai + ob::route_index), 0);
    // After position 2 the walk wraps to 0 on route 0 again instead of taking a new route.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2, 0}));
}

TEST_F(CpRouteFrameTest, ASceneWithoutRoutesWalksToRandomNodes) {
    put_u32(route_block, 0);
    draws = {23, 7};
    run(game::objb_route_frame);
    // With no routes, the index becomes -2 and the position -1, and goals are drawn from the
    // ten-node graph instead.
    EXPECT_EQ(s32(ai + ob::route_index), -2);
    EXPECT_EQ(s32(ai + ob::route_pos), -1);
    EXPECT_EQ(s32(ai + ob::goal_node), 3);  // 23 mod 10
    put_s32(ai + ob::cur_node, 3);
    run(game::objb_route_frame);
    // Arriving on 3 draws the next goal, 7 mod 10 = 7; the position stays -1.
    EXPECT_EQ(s32(ai + ob::goal_node), 7);
    EXPECT_EQ(s32(ai + ob::route_pos), -1);
}

TEST_F(CpFramesTest, PressVariantRearmsOnItsFirstFrameWithoutPressing) {
    put_u8(sel + 0x00, 1);
    put_s32(ai + ob::press_count, -1);
    put_s32(ai + ob::goal_node, 2);
    float_answers["node_distance"] = 100.0f;
    stub("node_distance", game::objb_node_distance, 2);
    put_f32(0x800FCDB0, 10.0f);
    draws = {7};  // 7 mod 5 = 2: (2 + 3) * 15 frames
    run(game::objb_special_press_frame);
    // A press_count of -1 is rearmed rather than counted down, and no press is made and no state
    // entered on that frame.
    EXPECT_EQ(s32(ai + ob::press_count), 75);
    EXPECT_EQ(u32_at(record + big::buttons_new) & 0x10, 0u);
    EXPECT_TRUE(entered.empty());
}

TEST_F(CpFramesTest, PressVariantPressesWhenItsCountRunsOut) {
    put_u8(sel + 0x00, 1);
    put_s32(ai + ob::press_count, 1);
    put_s32(ai + ob::goal_node, 2);
    float_answers["node_distance"] = 100.0f;
    stub("node_distance", game::objb_node_distance, 2);
    put_f32(0x800FCDB0, 10.0f);
    run(game::objb_special_press_frame);
    // A count of 1 runs down to 0 on this frame, and the press lands as bit 0x10 of the
    // new-buttons word.
    EXPECT_EQ(s32(ai + ob::press_count), 0);
    EXPECT_EQ(u32_at(record + big::buttons_new) & 0x10, 0x10u);
}

TEST_F(CpFramesTest, WanderJumpWaitsForNonZeroLowFrameBits) {
    put_u32(world_state, 3);
    put_s32(jump_counter, 60);
    // 0x30 has its lowest bit clear, so this frame only advances the jump counter from 60 to 61
    // and leaves the node alone.
    put_u32(frame_bits, 0x30);
    put_s32(ai + ob::cur_node, 1);
    put_s32(ai + ob::picked_node, 5);
    put_s32(ai + ob::goal_node, 5);
    put_s32(ai + ob::press_count, 50);
    put_f32(0x800FCDC0, 2.0f);
    // The word at offset 4 inside node i holds 10 * i, so node 4 holds 40.
    for (std::uint32_t i = 0; i < 10; ++i) put_f32(nodes + 8 + node_size * i + 4, 10.0f * static_cast<float>(i));

    run(game::objb_wander_frame);
    EXPECT_EQ(s32(jump_counter), 61);
    EXPECT_EQ(count("replan"), 0u);
    EXPECT_EQ(s32(ai + ob::cur_node), 1);

    // Setting the lowest bit lets the jump run: the counter resets to 0, one random pick and one
    // replan are made, and the draw 14 gives node 4.
    put_u32(frame_bits, 0x31);
    draws = {14};  // node 4
    run(game::objb_wander_frame);
    EXPECT_EQ(s32(jump_counter), 0);
    EXPECT_EQ(count("replan"), 1u);
    EXPECT_EQ(count("random_pick"), 1u);
    EXPECT_EQ(s32(ai + ob::cur_node), 4);
    EXPECT_EQ(s32(ai + ob::prev_node), 4);
    EXPECT_EQ(s32(ai + ob::goal_node), -1);
    // The record lands at node 4's 40 plus the 2.0 stored at 0x800FCDC0. Both current and previous
    // node become 4, and the goal is cleared.
    EXPECT_FLOAT_EQ(f32_at(record + big::pos + 4), 42.0f);
}

// The goal object is reached: the record turns to the neighbours of the goal's nearest
// neighbour. The fake lists answer per node asked.
class CpGoalObjectFrameTest : public CpFramesTest {
protected:
    static constexpr std::uint32_t object = 0x80640000;

    void SetUp() override {
        CpFramesTest::SetUp();
        // The record stands on its goal node 6 with a one-entry seek list and a goal object bound.
        put_s32(ai + ob::idlist_count, 1);
        put_u32(ai + ob::goal_obj, object);
        put_s32(ai + ob::goal_node, 6);
        put_s32(ai + ob::cur_node, 6);
        put_f32(0x800FCDA0, 5.0f);
        put_f32(0x800FCDA4, 5.0f);
        stub("node_distance", game::objb_node_distance, 2);
        stub("dist", game::math_vec3_dist, 2);
        float_answers["dist"] = 1.0f;
        stub("path_clear", game::objb_path_clear, 1);
        // Checks that word 63 of the list is still -1, then writes the answer for the node asked
        // and returns its length.
        fake(game::objb_node_neighbours, [this](std::uint8_t* ram, MipsContext* c) {
            const auto node = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
            const std::uint32_t list = vexo::arg_u32(c, 3);
            EXPECT_EQ(vexo::load_s32(ram, list + 4 * 63), -1);  // filled with -1 before each call
            // operator[] gives an empty list for any node the test did not fill, so such nodes
            // report no neighbours.
            const std::vector<std::int32_t>& answer = lists[node];
            for (std::size_t i = 0; i < answer.size(); ++i)
                vexo::store_u32(ram, list + 4 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(answer[i]));
            vexo::return_s32(c, static_cast<std::int32_t>(answer.size()));
        });
    }

    std::map<std::int32_t, std::vector<std::int32_t>> lists;
};

TEST_F(CpGoalObjectFrameTest, ReachingTheObjectTakesTheFarthestSecondNeighbour) {
    // Node 6 lists 2 and 8, and node 2 lists 6, 3 and 9. The frame marks the goal reached, checks
    // one path and settles on 9 from node 2's list.
    lists[6] = {2, 8};
    lists[2] = {6, 3, 9};
    run(game::objb_goal_object_frame);
    EXPECT_EQ(s32(ai + ob::goal_reached), 1);
    EXPECT_EQ(count("path_clear"), 1u);
    EXPECT_EQ(s32(ai + ob::goal_node), 9);
}

TEST_F(CpGoalObjectFrameTest, AnEmptySecondNeighbourListLeavesNoGoal) {
    lists[6] = {2};
    // Node 2 has no neighbours, so there is nothing to pick. The goal is cleared to -1 while the
    // reached flag is still set.
    lists[2] = {};
    run(game::objb_goal_object_frame);
    EXPECT_EQ(s32(ai + ob::goal_reached), 1);
    EXPECT_EQ(s32(ai + ob::goal_node), -1);
}

TEST_F(CpGoalObjectFrameTest, AnEmptySeekListHandsOverToStateThree) {
    // With the seek list empty, the frame hands over to state 3 before cycling anything.
    put_s32(ai + ob::idlist_count, 0);
    run(game::objb_goal_object_frame);
    EXPECT_EQ(entered, std::vector<std::int32_t>{3});
    EXPECT_EQ(count("cycle"), 0u);
}

}  // namespace
}  // namespace computer_player_frames_test
