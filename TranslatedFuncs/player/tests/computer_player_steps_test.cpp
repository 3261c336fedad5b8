// The computer player's step lists (order, wrap-around, restart on a state switch) and its
// engage states: the near threshold with its bonus, the strafe side without room, the owner
// flag, the distance band of the range members, random presses, and the hand-overs when the
// target is lost, out of line or out of sight from the owner's node.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "../../player/computer_player_record.hpp"
#include "../../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_steps_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

constexpr std::uint32_t step_lists = 0x80109E60;
constexpr std::uint32_t list_a = 0x80200000;
constexpr std::uint32_t list_b = 0x80200100;
// Step functions live at game addresses of their own, as the cartridge's lists name them.
constexpr std::uint32_t step_first = 0x00500000;
constexpr std::uint32_t step_second = 0x00500010;
// What follows a list in the cartridge's data: here the first step of another list.
constexpr std::uint32_t step_stray = 0x00500020;

constexpr std::uint32_t graph_nodes = 0x80600000;
constexpr std::uint32_t graph_pairs = 0x80610000;
constexpr std::uint32_t node_size = 0x30;
constexpr std::uint32_t graph_node_count = 4;

class CpStepListTest : public player_test::PlayerTest {
protected:
    static constexpr std::uint32_t target_ai = 0x80580000;
    static constexpr std::uint32_t target_record = second_record;

    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(ai + ob::owner, record);
        put_u32(record + big::self, record);
        put_u32(target_record + big::self, target_record);
        put_u32(target_record + big::ai, target_ai);
        fake(game::objb_find_entry, [this](std::uint8_t* ram, MipsContext* c) {
            entered.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            calls.push_back("enter");
            vexo::store_u32(ram, vexo::arg_u32(c, 0) + ob::state_id, vexo::arg_u32(c, 1));
            vexo::return_s32(c, 1);
        });
    }

    // The two step functions of the lists: each logs its name and answers its `done` word;
    // the first may switch state.
    void install_steps() {
        auto make = [this](const char* name, const std::uint32_t& done, const std::int32_t& switch_to) {
            return [this, name, &done, &switch_to](std::uint8_t* ram, MipsContext* c) {
                calls.push_back(name);
                EXPECT_EQ(vexo::arg_u32(c, 0), ai);
                if (switch_to >= 0) vexo::store_u32(ram, ai + ob::state_id, static_cast<std::uint32_t>(switch_to));
                vexo::return_s32(c, static_cast<std::int32_t>(done));
            };
        };
        fake_at(step_first, make("first", first_done, first_switch));
        fake_at(step_second, make("second", second_done, no_switch));
        fake_at(step_stray, make("stray", second_done, no_switch));
    }

    std::uint32_t first_done = 1;
    std::uint32_t second_done = 1;
    std::int32_t first_switch = -1;
    const std::int32_t no_switch = -1;
    std::vector<std::int32_t> entered;
};

struct CycleCase {
    const char* name;
    std::uint32_t state;
    std::uint32_t index;
    std::uint32_t first_done;
    std::uint32_t second_done;
    std::int32_t switch_to;  // state the first step enters, -1 none
    const char* ran;         // the step that ran, "" none
    std::uint32_t state_after;
    std::uint32_t index_after;
};

TEST_F(CpStepListTest, OneStepOfTheStateListRunsPerCall) {
    const CycleCase cases[] = {
        // An id beyond the table runs list 0 from its start and keeps index 0.
        {"beyond_table", 20, 0, 1, 0, -1, "first", 0, 0},
        // The reset keeps the index for this call and clears it after.
        {"negative_id", 0xFFFFFFFF, 1, 1, 1, -1, "second", 0, 0},
        {"done_moves_on", 5, 0, 1, 0, -1, "first", 5, 1},
        {"not_done_stays", 5, 1, 0, 0, -1, "second", 5, 1},
        // Past the last step the terminating 0 wraps to the first step in the same call.
        {"wraps", 5, 2, 1, 1, -1, "first", 5, 1},
        {"switch_restarts", 5, 0, 1, 0, 7, "first", 7, 0},
        // An index left over from another state's longer list never runs past the end of
        // this one: it wraps like the terminating word.
        {"index_past_the_end", 5, 3, 1, 1, -1, "first", 5, 1},
        {"index_far_past_the_end", 5, 0x40000000, 1, 1, -1, "first", 5, 1},
        {"negative_index", 5, 0xFFFFFFFF, 1, 1, -1, "first", 5, 1},
    };
    install_steps();
    put_u32(step_lists + 0, list_a);
    put_u32(step_lists + 4 * 5, list_a);
    put_u32(list_a, step_first);
    put_u32(list_a + 4, step_second);
    put_u32(list_a + 8, 0);
    put_u32(list_a + 12, step_stray);
    put_u32(list_a - 4, step_stray);
    for (const CycleCase& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        first_done = k.first_done;
        second_done = k.second_done;
        first_switch = k.switch_to;
        put_u32(ai + ob::state_id, k.state);
        put_u32(ai + ob::step_index, k.index);
        call(game::objb_cycle_list, {ai});
        EXPECT_EQ(calls, std::vector<std::string>{k.ran});
        EXPECT_EQ(u32_at(ai + ob::state_id), k.state_after);
        EXPECT_EQ(u32_at(ai + ob::step_index), k.index_after);
    }
}

TEST_F(CpStepListTest, AStateWithoutStepsOrWithAnEmptyListRunsNothing) {
    install_steps();
    put_u32(ai + ob::state_id, 6);
    put_u32(ai + ob::step_index, 3);
    call(game::objb_cycle_list, {ai});  // no list for state 6
    EXPECT_EQ(u32_at(ai + ob::step_index), 3u);

    put_u32(step_lists + 4 * 6, list_b);
    put_u32(list_b, 0);
    call(game::objb_cycle_list, {ai});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u32_at(ai + ob::step_index), 0u);
}

// The engage states with a target in line straight ahead: every step list empty, the
// callees of the next issue faked.
class CpEngageTest : public CpStepListTest {
protected:
    void SetUp() override {
        CpStepListTest::SetUp();
        put_u32(ai + ob::target, target_record);
        put_u32(ai + ob::cur_node, 1);
        put_u32(ai + ob::target_node, 2);
        put_u32(target_ai + ob::cur_node, 2);
        put_u32(ai + ob::state_id, 4);
        put_u32(0x8015ABD0, graph_nodes);
        put_u32(0x8015ABD4, graph_node_count);
        put_u32(0x8015ABE0, graph_pairs);
        put_u32(graph_nodes, node_size);
        put_u32(graph_pairs, 1);
        for (std::uint32_t pair = 0; pair < graph_node_count * graph_node_count; ++pair)
            put_u8(graph_pairs + 8 + pair, 1);
        place_target(0.0f, 0.0f, 100.0f);
        for (std::uint32_t d = 0; d < 8; ++d) put_f32(ai + ob::sector_free_dist + 4 * d, 500.0f);

        answers["objb_line_clear"] = 1;
        stub("objb_line_clear", game::objb_line_clear, 2);
        stub("objb_path_steer_point", game::objb_path_steer_point, 1);
        stub("objb_turn_toward", game::objb_turn_toward, 4);
        stub("objb_move_toward", game::objb_move_toward, 1);
        float_answers["objb_skill_sq_param_38"] = 4.0f;
        stub("objb_skill_sq_param_38", game::objb_skill_sq_param_38, 1);
        float_answers["objb_random_delay"] = 0.25f;
        stub("objb_random_delay", game::objb_random_delay, 1);
        stub_with(
            "objb_trigger_update", game::objb_trigger_update,
            [this] { path_at_trigger = static_cast<std::int32_t>(u32_at(ai + ob::path)); }, 1);
        fake(game::objb_angle_to_sector, [this](std::uint8_t*, MipsContext* c) {
            sector_angles.push_back(vexo::fpr_f32(c, 12));
            calls.push_back("objb_angle_to_sector");
            vexo::return_s32(c, static_cast<std::int32_t>(answers["objb_angle_to_sector"]));
        });
        stub("objb_sector_probe_walk", game::objb_sector_probe_walk, 2);
        stub("objb_choose_goal", game::objb_choose_goal, 1);
        stub("util_float_helper", game::util_float_helper, 0);
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            std::uint32_t n = 0;
            if (!draws.empty()) {
                n = draws.front();
                draws.pop_front();
            }
            vexo::return_s32(c, static_cast<std::int32_t>(n));
        });
    }

    void place_target(float x, float y, float z) {
        put_f32(target_record + big::pos, x);
        put_f32(target_record + big::pos + 4, y);
        put_f32(target_record + big::pos + 8, z);
    }

    void run(MipsFunction member) { call(member, {record, 0}); }

    // The squared distance between owner and target that every following frame sees.
    void distance_is(float d2) {
        fixed_d2 = d2;
        if (distance_faked) return;
        distance_faked = true;
        fake(game::math_vec3_dist_sq, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, fixed_d2); });
    }

    float fixed_d2 = 0.0f;
    bool distance_faked = false;

    std::deque<std::uint32_t> draws;
    std::vector<float> sector_angles;
    std::int32_t path_at_trigger = 0;
};

TEST_F(CpEngageTest, TheNearThresholdIsTheLargerOfBonusAndRangeAsAWholeNumber) {
    put_f32(0x800FCC90, 1500.7f);  // bonus while the target is protected
    put_f32(0x800FCC94, 2500.0f);
    struct Case {
        float target_protect;
        float target_kind;  // the target's +0xD18
        float owner_glow;   // the owner's +0xD08
        float d2;
        bool near;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 999.0f, true},   {0.0f, 0.0f, 0.0f, 1000.0f, false},  // near_range_sq 1000 alone
        {1.0f, 0.0f, 0.0f, 1499.5f, true},  {1.0f, 0.0f, 0.0f, 1500.0f, false},  // 1500.7 counts as 1500
        {1.0f, 1.0f, 0.0f, 1500.0f, false},                                      // protection's bonus first
        {0.0f, 1.0f, 0.0f, 2499.0f, true},                                       // the second bonus
        {0.0f, 1.0f, 1.0f, 2499.0f, false},                                      // not while the owner's +0xD08 runs
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d2);
        entered.clear();
        put_u32(ai + ob::near_range_sq, 1000);
        put_u32(ai + ob::resume_state, 0);
        put_u32(ai + ob::state_id, 4);
        put_f32(target_record + big::protect_time, k.target_protect);
        put_f32(target_record + big::kind_time, k.target_kind);
        put_f32(record + big::glow_time, k.owner_glow);
        distance_is(k.d2);
        run(game::objb_engage_close_frame);
        EXPECT_EQ(entered == std::vector<std::int32_t>{8}, k.near);
        EXPECT_EQ(u32_at(ai + ob::resume_state), k.near ? 4u : 0u);
    }
}

TEST_F(CpEngageTest, TheOwnersOwnProtectionCancelsTheBonus) {
    put_f32(0x800FCC90, 1500.0f);
    put_u32(ai + ob::near_range_sq, 1000);
    put_f32(target_record + big::protect_time, 1.0f);
    put_f32(record + big::protect_time, 1.0f);
    distance_is(1200.0f);
    run(game::objb_engage_close_frame);
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(count("objb_trigger_update"), 1u);
    EXPECT_EQ(path_at_trigger, -1);
}

TEST_F(CpEngageTest, ASideWithoutRoomStopsStrafingUntilTheNextDraw) {
    put_f64(0x800FCC98, 0.5);  // speed = raw 4.0 x 0.5
    put_f32(0x800FCCAC, 0.5f);
    put_f32(0x800FCCB0, 0.25f);
    put_f32(0x800FCCB4, 100.0f);  // room side 1 needs
    put_f32(record + big::heading, 1.0f);
    answers["objb_angle_to_sector"] = 3;
    put_u32(ai + ob::strafe_count, 5);
    put_u32(ai + ob::strafe_side, 1);

    put_f32(ai + ob::sector_free_dist + 12, 99.0f);
    put_f32(record + big::strafe_input, 7.0f);
    run(game::objb_engage_close_frame);
    EXPECT_EQ(f32_at(record + big::strafe_input), 0.0f);
    EXPECT_EQ(u32_at(ai + ob::strafe_side), 2u);
    ASSERT_EQ(sector_angles.size(), 1u);
    EXPECT_FLOAT_EQ(sector_angles[0], 1.0f - 0.5f + 0.25f);
    EXPECT_EQ(u32_at(ai + ob::strafe_count), 4u);
    // The turn toward the target with the rate 2.0 and the drawn jitter.
    EXPECT_EQ(last("objb_turn_toward"), (player_test::Args{ai, target_record + big::pos, 0x40000000u, 0x3E800000u}));

    put_u32(ai + ob::strafe_side, 1);
    put_f32(ai + ob::sector_free_dist + 12, 100.0f);
    run(game::objb_engage_close_frame);
    EXPECT_FLOAT_EQ(f32_at(record + big::strafe_input), 2.0f);
    EXPECT_EQ(u32_at(ai + ob::strafe_side), 1u);
}

TEST_F(CpEngageTest, EachMemberStrafesAtItsOwnSpeed) {
    struct Case {
        MipsFunction member;
        std::uint32_t scale;  // the member's speed factor, 0 none
        float speed;
    } cases[] = {
        {game::objb_engage_close_frame, 0x800FCC98, 2.0f},
        {game::objb_engage_range_frame, 0x800FCCB8, 1.0f},
        {game::objb_engage_range_fast_frame, 0, 4.0f},  // the raw skill value
        {game::objb_engage_close_hold_frame, 0x800FCD50, 3.0f},
    };
    put_u32(ai + ob::far_range_sq, 1000000);
    put_f32(0x800FCD48, -1.0f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.speed);
        if (k.scale != 0) put_f64(k.scale, k.speed / 4.0);
        put_u32(ai + ob::strafe_count, 9);
        put_u32(ai + ob::strafe_side, 1);
        run(k.member);
        EXPECT_EQ(f32_at(record + big::strafe_input), k.speed);
    }
}

TEST_F(CpEngageTest, ARunOutCountDrawsCountAndSideAndTheThirdDrawStopsStrafing) {
    put_u32(ai + ob::strafe_count, 1);
    draws = {7, 4, 3};  // count 7 % 4 + 12, side 0, then odd: no strafing
    put_f32(record + big::strafe_input, 7.0f);
    run(game::objb_engage_close_frame);
    EXPECT_EQ(u32_at(ai + ob::strafe_count), 15u);
    EXPECT_EQ(u32_at(ai + ob::strafe_side), 2u);
    EXPECT_EQ(f32_at(record + big::strafe_input), 0.0f);

    // The range member draws no third time: side 1 stays.
    put_u32(ai + ob::strafe_count, 0);
    draws = {1, 3, 1};
    run(game::objb_engage_range_frame);
    EXPECT_EQ(u32_at(ai + ob::strafe_count), 13u);
    EXPECT_EQ(u32_at(ai + ob::strafe_side), 1u);
}

TEST_F(CpEngageTest, AFlaggedOwnerChasingAnUnflaggedTargetGoesToState16BeforeMoving) {
    put_u32(record + big::move_flags, 0x1000);
    run(game::objb_engage_close_frame);
    EXPECT_EQ(entered, std::vector<std::int32_t>{16});
    EXPECT_EQ(count("objb_turn_toward"), 0u);
    EXPECT_EQ(count("objb_trigger_update"), 0u);

    entered.clear();
    put_u32(target_record + big::move_flags, 0x2000);  // both flagged: engage as usual
    run(game::objb_engage_close_frame);
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(count("objb_turn_toward"), 1u);
}

TEST_F(CpEngageTest, TheLineCheckRunsOnEveryFourthFrameWithATarget) {
    for (int frame = 0; frame < 8; ++frame) run(game::objb_engage_close_frame);
    EXPECT_EQ(count("objb_line_clear"), 2u);
    EXPECT_EQ(u32_at(ai + ob::los_count), 8u);
    EXPECT_EQ(last("objb_line_clear"), (player_test::Args{ai, target_record}));
}

TEST_F(CpEngageTest, OutOfLineTheOwnerFollowsTheGraphToTheTargetsNode) {
    answers["objb_line_clear"] = 0;
    put_u32(ai + ob::goal_node, 0);
    for (MipsFunction member :
         {game::objb_engage_close_frame, game::objb_engage_range_frame, game::objb_engage_range_fast_frame}) {
        calls.clear();
        put_u32(ai + ob::los_count, 0);
        run(member);
        EXPECT_EQ(u32_at(ai + ob::goal_node), 2u);
        EXPECT_EQ(calls, (std::vector<std::string>{"objb_line_clear", "objb_path_steer_point", "objb_move_toward"}));
    }
    EXPECT_TRUE(entered.empty());
}

TEST_F(CpEngageTest, ATargetOnANodeHiddenFromTheOwnersNodeSendsTheOwnerToState1) {
    put_u32(target_ai + ob::cur_node, 3);
    put_u8(graph_pairs + 8 + 1 * graph_node_count + 3, 0);
    run(game::objb_engage_close_frame);
    EXPECT_EQ(u32_at(ai + ob::target_node), 3u);
    EXPECT_EQ(entered, std::vector<std::int32_t>{1});
    EXPECT_EQ(u32_at(ai + ob::target), target_record);

    // The same node again is not compared a second time.
    entered.clear();
    run(game::objb_engage_close_frame);
    EXPECT_TRUE(entered.empty());
}

TEST_F(CpEngageTest, TheHoldingMemberDropsALostTargetAndGoesBackToState3) {
    struct Case {
        const char* name;
        std::uint32_t target;
        std::uint32_t line_clear;
        std::vector<std::int32_t> states;
    } cases[] = {
        {"no_target", 0, 1, {3}},
        {"out_of_line", target_record, 0, {3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entered.clear();
        put_u32(ai + ob::target, k.target);
        put_u32(ai + ob::los_count, 0);
        answers["objb_line_clear"] = k.line_clear;
        run(game::objb_engage_close_hold_frame);
        EXPECT_EQ(u32_at(ai + ob::target), 0u);
        EXPECT_EQ(entered, k.states);
        EXPECT_EQ(count("objb_move_toward"), 0u);
    }
    // Without a target the other members just return.
    entered.clear();
    run(game::objb_engage_close_frame);
    EXPECT_TRUE(entered.empty());
}

TEST_F(CpEngageTest, TheHoldingMemberHandsANearTargetToState8WithResumeState17) {
    put_f32(0x800FCD48, 50.0f);
    distance_is(49.0f);
    run(game::objb_engage_close_hold_frame);
    EXPECT_EQ(entered, std::vector<std::int32_t>{8});
    EXPECT_EQ(u32_at(ai + ob::resume_state), 17u);
}

TEST_F(CpEngageTest, TheRangeMembersHandOverToTheGoalChoiceOnANodeWithFlag0x400) {
    for (MipsFunction member : {game::objb_engage_range_frame, game::objb_engage_range_fast_frame}) {
        calls.clear();
        put_u32(ai + ob::target, target_record);
        put_u16(graph_nodes + 8 + 2 * node_size + 0xC, 0x400);
        run(member);
        EXPECT_EQ(u32_at(ai + ob::target), 0u);
        EXPECT_EQ(last("objb_choose_goal"), player_test::Args{ai});
        EXPECT_EQ(count("objb_turn_toward"), 0u);
    }
}

TEST_F(CpEngageTest, ATargetOffTheGraphIsNeverLookedUpInIt) {
    // What lies just before the node array and the sight table reads as a costly node
    // -1 that the owner's node sees.
    put_u16(graph_nodes + 8 - node_size + 0xC, 0x400);
    put_u8(graph_pairs + 8 + 1 * graph_node_count - 1, 1);
    put_u32(target_ai + ob::cur_node, 0xFFFFFFFF);
    run(game::objb_engage_range_frame);
    EXPECT_EQ(count("objb_choose_goal"), 0u);
    EXPECT_EQ(u32_at(ai + ob::target), target_record);
    // A node the owner cannot see: the chase goes on from the last seen point.
    EXPECT_EQ(u32_at(ai + ob::target_node), 0xFFFFFFFFu);
    EXPECT_EQ(entered, std::vector<std::int32_t>{1});

    // So does a node number beyond the graph's count.
    entered.clear();
    put_u32(target_ai + ob::cur_node, graph_node_count);
    put_u16(graph_nodes + 8 + graph_node_count * node_size + 0xC, 0x400);
    put_u8(graph_pairs + 8 + 1 * graph_node_count + graph_node_count, 1);
    run(game::objb_engage_range_frame);
    EXPECT_EQ(count("objb_choose_goal"), 0u);
    EXPECT_EQ(entered, std::vector<std::int32_t>{1});
}

TEST_F(CpEngageTest, TheRangeMembersKeepTheTargetInsideTheirBand) {
    put_u32(ai + ob::near_range_sq, 100);
    put_u32(ai + ob::far_range_sq, 400);
    put_f32(record + big::heading, 2.0f);
    put_u32(ai + ob::strafe_count, 9);
    put_u32(ai + ob::strafe_side, 2);
    put_f32(0x800FCCC8, 50.0f);  // near: room needed
    put_f32(0x800FCCCC, -1.0f);  // near: back off
    put_f32(0x800FCCD0, 3.0f);   // far: turn
    put_f32(0x800FCCD4, 60.0f);  // far: room needed
    put_f32(0x800FCCD8, 1.0f);   // far: close in
    struct Case {
        float d2;
        float room;
        float forward;
        float angle;  // the sector asked for, NaN none
    } cases[] = {
        {99.0f, 50.0f, -1.0f, 2.0f},  {99.0f, 49.0f, 0.0f, 2.0f},  {401.0f, 60.0f, 1.0f, -1.0f},
        {401.0f, 59.0f, 0.0f, -1.0f}, {250.0f, 500.0f, 0.0f, NAN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d2);
        sector_angles.clear();
        put_u32(ai + ob::press_count, 5);
        put_f32(ai + ob::sector_free_dist, k.room);
        put_f32(record + big::forward_input, 9.0f);
        distance_is(k.d2);
        run(game::objb_engage_range_frame);
        EXPECT_EQ(f32_at(record + big::forward_input), k.forward);
        if (std::isnan(k.angle)) {
            EXPECT_TRUE(sector_angles.empty());
        } else {
            ASSERT_EQ(sector_angles.size(), 1u);
            EXPECT_FLOAT_EQ(sector_angles[0], k.angle);
        }
        EXPECT_EQ(f32_at(record + big::strafe_input), 0.0f);  // side 2: no strafing
    }
}

TEST_F(CpEngageTest, TheSectorIsMeasuredAgainOnlyInTheOwnersPhaseOfFrames) {
    put_u32(ai + ob::strafe_count, 9);
    put_u32(ai + ob::strafe_side, 0);
    answers["objb_angle_to_sector"] = 6;
    put_u32(record + big::player_index, 3);
    for (std::uint32_t parity : {0u, 1u}) {
        SCOPED_TRACE(parity);
        args.clear();
        put_u32(0x80104E6C, parity);
        run(game::objb_engage_close_frame);
        EXPECT_EQ(args["objb_sector_probe_walk"].size(), parity);
    }
    EXPECT_EQ(last("objb_sector_probe_walk"), (player_test::Args{record, 6}));
}

TEST_F(CpEngageTest, TheRangeMemberPressesTheJumpButtonNowAndThen) {
    put_u32(ai + ob::strafe_count, 9);
    put_u32(ai + ob::strafe_side, 2);
    put_u32(ai + ob::far_range_sq, 1000000);
    put_f32(0x800FCCF4, 10.0f);  // chance: raw 4.0 x 10 = 40 in 100
    put_f32(0x800FCCF8, 6.0f);   // low bound of the draw
    put_f32(0x800FCCFC, 8.0f);
    put_f32(0x800FCD00, 3.0f);
    float_answers["util_float_helper"] = 1.5f;

    // The first frame only draws the countdown: (6 - 4) x 1.5 x 3 = 9.
    put_u32(ai + ob::press_count, 0xFFFFFFFF);
    run(game::objb_engage_range_frame);
    EXPECT_EQ(u32_at(ai + ob::press_count), 9u);
    EXPECT_EQ(u32_at(record + big::buttons_new), 0u);

    struct Case {
        std::uint32_t draw;
        std::uint32_t buttons;
    } cases[] = {{139, 0x10}, {140, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.draw);
        put_u32(record + big::buttons_new, 0);
        put_u32(ai + ob::press_count, 1);
        draws = {k.draw};
        run(game::objb_engage_range_frame);
        EXPECT_EQ(u32_at(record + big::buttons_new), k.buttons);
        EXPECT_EQ(u32_at(ai + ob::press_count), 0u);
    }
}

}  // namespace
}  // namespace computer_player_steps_test
