// The computer player's path following: the steer point toward the goal or the next node, the pop
// of reached nodes, the link sequences of kinds 5 and 8 with their button presses, and the small
// routines beside it (queue pop, line check, state-id tests).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "computer_player_steering_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_steer_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;
using computer_player_steering_fixture::Point;

// The bit of the owner's new-button word that the kind-5 and kind-8 sequences press;
// steer_and_pressed looks at this bit alone.
constexpr std::uint32_t button_use = 0x10;
// No node, goal or use point in these tests sits here, so a steer point still equal to it shows
// that the call wrote none.
constexpr Point untouched{-99.0f, -99.0f, -99.0f};

// Lays out nodes a, b and c ten apart on the x axis with the goal at c, and fakes the turn and the
// ride lookup so each test chooses their answers through turn_left and riding.
class ComputerPlayerSteerTest : public computer_player_steering_fixture::SteeringTest {
protected:
    void SetUp() override {
        SteeringTest::SetUp();
        put_f32(0x800FC7C4, 1.0f);  // raise factor
        put_f64(0x800FC7C8, 3.0);   // kind 8: reach of the node before the link
        put_f32(0x800FC7D0, 0.1f);  // kind 8: angle still to turn, negative side
        put_f32(0x800FC7D4, 0.1f);
        put_f64(0x800FC7D8, 3.0);     // kind 5: reach of the node before the link
        put_f64(0x800FC7E0, 1.0);     // the used record stands at its use point
        put_f64(0x800FC7E8, 2.0);     // close enough to board
        put_f64(0x800FC7F0, 1.0);     // the carrier arrived
        put_f32(0x800FC7F8, 2.0f);    // node reach
        put_f32(0x800FC7FC, 4.0f);    // node reach of the last node
        // With the raise factor 1.0 above, a raised owner is measured 1 x 10 = 10 higher, which
        // the climbing test relies on.
        put_f32(type + 0xF8, 10.0f);  // the owner type's height

        // The base fixture adds no node, so a, b and c get the numbers 0, 1 and 2; at a spacing of
        // 10, the node reach 2 and the last-node reach 4 separate the pop cases.
        a = add_node({0.0f, 0.0f, 0.0f});
        b = add_node({10.0f, 0.0f, 0.0f});
        c = add_node({20.0f, 0.0f, 0.0f});
        put_s32(ai + objb::goal_node, c);
        put_point(ai + objb::steer_point, untouched);

        // Logs the point address passed as the second argument and answers turn_left in f0 as the
        // angle still to turn; the kind-8 test uses -0.5 to keep the turn going and 0.05 to finish
        // it, against the 0.1 set above.
        fake(game::objb_turn_toward, [this](std::uint8_t*, MipsContext* ctx) {
            turn_points.push_back(vexo::arg_u32(ctx, 1));
            vexo::set_fpr_f32(ctx, 0, turn_left);
        });
        // Answers the record the owner rides, with 0 meaning none; the kind-5 tests set riding to
        // the carrier to stand for boarding.
        fake(game::obj_kind1_link34,
             [this](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(riding)); });
    }

    void steer() { call(game::objb_path_steer_point, {ai}); }

    // One frame of the owner: the movement step clears the pressed buttons afterwards.
    bool steer_and_pressed() {
        // Cleared here because no movement step runs between test calls, so the result shows only
        // this call's press.
        put_u32(player + big::buttons_new, 0);
        steer();
        return (u32_at(player + big::buttons_new) & button_use) != 0;
    }

    void expect_steer(Point p) {
        const Point s = point_at(ai + objb::steer_point);
        EXPECT_FLOAT_EQ(s.x, p.x);
        EXPECT_FLOAT_EQ(s.y, p.y);
        EXPECT_FLOAT_EQ(s.z, p.z);
    }

    std::int32_t field(std::uint32_t offset) const { return s32_at(ai + offset); }

    std::int32_t a = 0, b = 0, c = 0;
    float turn_left = 0.0f;
    std::uint32_t riding = 0;
    std::vector<std::uint32_t> turn_points;
};

TEST_F(ComputerPlayerSteerTest, WithoutAGoalOrQueueTheMovementIsSkipped) {
    struct Case {
        const char* name;
        std::int32_t goal;
        bool queued;
    };
    // In both cases no_goal must come back as 1 and the steer point must stay untouched: a goal of
    // -1 with b queued, and a goal of -2 with an empty queue.
    for (const Case& k : {Case{"no goal", -1, true}, Case{"a negative goal, empty queue", -2, false}}) {
        SCOPED_TRACE(k.name);
        put_s32(ai + objb::goal_node, k.goal);
        set_path(k.queued ? std::initializer_list<std::int32_t>{b} : std::initializer_list<std::int32_t>{});
        put_s32(ai + objb::no_goal, 0);
        steer();
        EXPECT_EQ(field(objb::no_goal), 1);
        expect_steer(untouched);
    }
}

TEST_F(ComputerPlayerSteerTest, AnEmptyQueueSteersToTheGoalNodeEveryFrame) {
    put_s32(ai + objb::no_goal, 1);
    put_s32(ai + objb::hold, 1);
    // The owner moves between frames, yet the steer point stays on c, and no_goal and hold, both
    // set to 1 first, are cleared.
    for (int frame = 0; frame < 2; ++frame) {
        place_owner({1.0f + frame, 0.0f, 5.0f});
        steer();
        expect_steer({20.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(field(objb::no_goal), 0);
    EXPECT_EQ(field(objb::hold), 0);
}

TEST_F(ComputerPlayerSteerTest, TheNextNodeIsPoppedOnlyWhenReachedAndStoodOn) {
    struct Case {
        const char* name;
        float owner_x;  // along the line of nodes
        std::int32_t cur_node;
        std::vector<std::int32_t> path;
        std::int32_t first_after;
        Point steer;
    };
    // Worked through: at x 6 the owner is 4 from b, beyond reach 2; at x 9 it is 1 from b, but
    // cur_node is still a; with cur_node b it pops b and steers to c; at 7.5 it is 2.5 from b,
    // outside 2 while c is queued, but inside the last-node reach 4 when b is last, so the queue
    // empties.
    const Case cases[] = {
        {"far from the next node", 6.0f, a, {b, c}, b, {10.0f, 0.0f, 0.0f}},
        {"within reach but not yet its node", 9.0f, a, {b, c}, b, {10.0f, 0.0f, 0.0f}},
        {"reached and standing on it", 9.0f, b, {b, c}, c, {20.0f, 0.0f, 0.0f}},
        {"outside the near reach with more nodes queued", 7.5f, b, {b, c}, b, {10.0f, 0.0f, 0.0f}},
        {"inside the far reach of the last node", 7.5f, b, {b}, -1, untouched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_point(ai + objb::steer_point, untouched);
        place_owner({k.owner_x, 0.0f, 0.0f});
        put_s32(ai + objb::cur_node, k.cur_node);
        // Clears all four slots to -1 before the case's nodes are written straight into the queue.
        set_path({});
        for (std::size_t i = 0; i < k.path.size(); ++i)
            put_s32(ai + objb::path + 4 * static_cast<std::uint32_t>(i), k.path[i]);
        steer();
        EXPECT_EQ(field(objb::path), k.first_after);
        expect_steer(k.steer);
    }
}

TEST_F(ComputerPlayerSteerTest, ANodeWithFlag2SteersToTheKind6PointAndClimbNodesMarkTheLink) {
    // With flags 0x0002 and 0x0020 together, the steer point becomes the stored link6 point
    // instead of the node's position, and climb_link is set.
    const std::int32_t d = add_node({30.0f, 0.0f, 0.0f}, 0x0002 | 0x0020);
    put_point(ai + objb::link6_point, {31.0f, 2.0f, 3.0f});
    place_owner({0.0f, 0.0f, 0.0f});
    put_s32(ai + objb::cur_node, a);
    set_path({d});
    steer();
    expect_steer({31.0f, 2.0f, 3.0f});
    EXPECT_EQ(field(objb::climb_link), 1);
}

TEST_F(ComputerPlayerSteerTest, WhileClimbingARaisedNodeIsMeasuredFromTheOwnersHeight) {
    // The node lies 10 above the owner with c still queued, so its reach is 2: the first call
    // keeps it, and once move_flags has 0x2000 the raise of 10 puts the owner at the node and it
    // pops.
    const std::int32_t high = add_node({0.0f, 10.0f, 0.0f}, 0x0010);
    set_path({high, c});
    put_s32(ai + objb::cur_node, high);
    place_owner({0.0f, 0.0f, 0.0f});
    steer();
    EXPECT_EQ(field(objb::path), high) << "10 below it, the owner has not reached it";

    put_u32(player + big::move_flags, 0x2000);
    steer();
    EXPECT_EQ(field(objb::path), c) << "raised by 1 x 10, it stands at the node";
}

TEST_F(ComputerPlayerSteerTest, OnlyLinkKinds4And8MarkTheirLinkAndOtherKindsResetTheStep) {
    struct Case {
        std::uint8_t kind;
        std::int32_t special4;
        std::int32_t special8;
    };
    // Each case adds two fresh nodes at z 50 so that earlier links stay out of their slots; the
    // owner is 1 from `to`, and link_step starts at 4 so that a reset to 0 shows.
    for (const Case& k : {Case{1, 0, 0}, Case{3, 0, 0}, Case{4, 1, 0}, Case{6, 0, 0}, Case{8, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        const std::int32_t from = add_node({0.0f, 0.0f, 50.0f});
        const std::int32_t to = add_node({10.0f, 0.0f, 50.0f});
        add_link(from, to, k.kind);
        put_s32(ai + objb::cur_node, from);
        put_s32(ai + objb::link_step, 4);
        place_owner({9.0f, 0.0f, 50.0f});
        set_path({to});
        steer();
        EXPECT_EQ(field(objb::special_link4), k.special4);
        EXPECT_EQ(field(objb::special_link8), k.special8);
        if (k.kind != 8) {
            EXPECT_EQ(field(objb::link_step), 0);
        }
    }
}

TEST_F(ComputerPlayerSteerTest, LinkNumberZeroGetsNoSpecialHandling) {
    // Link 0 exists in the array, of kind 8, joining a and b.
    put_u16(links + 8 + 0, static_cast<std::uint16_t>(a));
    put_u16(links + 8 + 2, static_cast<std::uint16_t>(b));
    put_u8(links + 8 + 4, 8);
    // The lookup answers link 0, which this test has rewritten as a kind-8 link from a to b; the
    // checks show that 0 still counts as no link: no kind-8 flag, the step is reset, and the owner
    // steers on to b.
    fake(game::objb_find_link, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 0); });
    put_s32(ai + objb::cur_node, a);
    put_s32(ai + objb::link_step, 5);
    place_owner({1.0f, 0.0f, 0.0f});
    set_path({b});
    steer();
    EXPECT_EQ(field(objb::special_link8), 0);
    EXPECT_EQ(field(objb::link_step), 0);
    expect_steer({10.0f, 0.0f, 0.0f});
}

TEST_F(ComputerPlayerSteerTest, TheKind8LinkLinesUpRunsUpAndPressesOnce) {
    const std::int32_t link = add_link(a, b, 8);
    put_s32(ai + objb::cur_node, a);
    set_path({b, c});

    // First frame: 5 from a, beyond the kind-8 reach of 3.0, so the owner walks to a while the
    // link is recorded.
    place_owner({-5.0f, 0.0f, 0.0f});
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 0);
    EXPECT_EQ(field(objb::link8_index), link);
    EXPECT_EQ(field(objb::special_link8), 1);
    expect_steer({0.0f, 0.0f, 0.0f});

    // Second frame: within 3.0 of a, step 1 holds and turns toward b through the steer point; -0.5
    // left to turn keeps it there.
    place_owner({-1.0f, 0.0f, 0.0f});
    turn_left = -0.5f;
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 1);
    EXPECT_EQ(field(objb::hold), 1);
    expect_steer({10.0f, 0.0f, 0.0f});
    ASSERT_EQ(turn_points.size(), 1u);
    EXPECT_EQ(turn_points[0], ai + objb::steer_point);

    // Third frame: 0.05 is inside the 0.1 limit, so the turn ends and the run-up begins.
    turn_left = 0.05f;
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 3) << "the turn done, step 2 runs in the same call";
    EXPECT_EQ(field(objb::hold), 0);

    std::vector<bool> presses;
    std::vector<std::int32_t> steps;
    // Steps 4 to 6 take one frame each, and only the frame that reaches step 6 presses use.
    for (int frame = 0; frame < 3; ++frame) {
        presses.push_back(steer_and_pressed());
        steps.push_back(field(objb::link_step));
    }
    EXPECT_EQ(presses, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(steps, (std::vector<std::int32_t>{4, 5, 6}));

    // Move flag 0x1000 sends the sequence back to step 2; once the flag is cleared it moves on to
    // 3 again.
    put_u32(player + big::move_flags, 0x1000);
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 2) << "in the air, the run-up starts again";
    put_u32(player + big::move_flags, 0);
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 3);
}

TEST_F(ComputerPlayerSteerTest, AnotherKind8LinkRestartsTheSequence) {
    // The owner is on b with the first link's sequence at step 4; the link from b to c replaces
    // the index and restarts at step 0, steering to b, since the owner is 5 from it, beyond the
    // reach of 3.0.
    const std::int32_t first = add_link(a, b, 8);
    const std::int32_t second = add_link(b, c, 8);
    put_s32(ai + objb::link8_index, first);
    put_s32(ai + objb::link_step, 4);
    put_s32(ai + objb::cur_node, b);
    place_owner({10.0f, 0.0f, 5.0f});
    set_path({c});
    steer();
    EXPECT_EQ(field(objb::link8_index), second);
    EXPECT_EQ(field(objb::link_step), 0);
    expect_steer({10.0f, 0.0f, 0.0f});
}

// The kind-5 link: a carrier bound as the use record of the node before the link is called to its
// use point, boarded and ridden to the next node, whose entry binds the same carrier.
class ComputerPlayerUseLinkTest : public ComputerPlayerSteerTest {
protected:
    // A fake carrier record and its type record: carrier + 8 holds the position the tests move,
    // and its word at +0x18 points to the type, whose first word is 2.
    static constexpr std::uint32_t carrier = 0x80630000;
    static constexpr std::uint32_t carrier_type = 0x80631000;

    void SetUp() override {
        ComputerPlayerSteerTest::SetUp();
        // Both ends bind the same carrier, with use points 1 along z from a and from b.
        add_link(a, b, 5);
        put_u32(entry_at(a) + entry_use_rec, carrier);
        put_point(entry_at(a) + entry_use_point, {0.0f, 0.0f, 1.0f});
        put_u32(entry_at(b) + entry_use_rec, carrier);
        put_point(entry_at(b) + entry_use_point, {10.0f, 0.0f, 1.0f});
        put_u32(carrier + 0x18, carrier_type);
        put_u32(carrier_type, 2);
        put_s32(ai + objb::cur_node, a);
        set_path({b, c});
    }
};

TEST_F(ComputerPlayerUseLinkTest, TheOwnerCallsTheCarrierBoardsItAndRidesItToTheNextNode) {
    // Far from the node before the link: walk to it.
    place_owner({-5.0f, 0.0f, 0.0f});
    put_point(carrier + 8, {10.0f, 0.0f, 1.0f});
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 0);
    expect_steer({0.0f, 0.0f, 0.0f});

    // At the node, the carrier is away: wait (the queue's node replaces the use point).
    place_owner({-1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 1);
    EXPECT_EQ(field(objb::hold), 1);
    expect_steer({10.0f, 0.0f, 0.0f});

    // The carrier is at its use point: walk onto it and press use.
    put_point(carrier + 8, {0.0f, 0.0f, 1.5f});
    // The carrier is now 0.5 from its use point, within 1.0, so the owner steers to the carrier's
    // position and presses use.
    EXPECT_TRUE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 2);
    expect_steer({0.0f, 0.0f, 1.5f});

    // Not yet on it.
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 2);
    expect_steer({0.0f, 0.0f, 1.5f});

    // On it, riding: hold while the carrier is away from the far use point.
    riding = carrier;
    place_owner({0.0f, 0.0f, 1.0f});
    // While the owner rides, the carrier is still about 10 from b's use point, so the owner holds
    // at step 3.
    EXPECT_FALSE(steer_and_pressed());
    EXPECT_EQ(field(objb::link_step), 3);
    EXPECT_EQ(field(objb::hold), 1);
    expect_steer({10.0f, 0.0f, 0.0f});

    // Arrived: press use and head for the node.
    put_point(carrier + 8, {10.0f, 0.0f, 1.5f});
    place_owner({9.0f, 0.0f, 1.0f});
    // The carrier is 0.5 from b's use point, so use is pressed again and the hold lifts.
    EXPECT_TRUE(steer_and_pressed());
    EXPECT_EQ(field(objb::hold), 0);
    expect_steer({10.0f, 0.0f, 0.0f});

    // Stepped off: the sequence ends.
    riding = 0;
    steer_and_pressed();
    EXPECT_EQ(field(objb::link_step), 0);
}

TEST_F(ComputerPlayerUseLinkTest, ANodeWithoutAUseBindingIsFollowedLikeAnOrdinaryLink) {
    put_u32(entry_at(a) + entry_use_rec, 0);
    place_owner({-1.0f, 0.0f, 0.0f});
    // With no carrier bound at a, steps 0, 1 and 2 all fall back to 0 with no hold or press,
    // steering to b as on a plain link.
    for (const std::int32_t step : {0, 1, 2}) {
        SCOPED_TRACE(step);
        put_s32(ai + objb::link_step, step);
        EXPECT_FALSE(steer_and_pressed());
        EXPECT_EQ(field(objb::link_step), 0);
        EXPECT_EQ(field(objb::hold), 0);
        expect_steer({10.0f, 0.0f, 0.0f});
    }
}

TEST_F(ComputerPlayerUseLinkTest, AFarNodeWithoutAUseBindingHasNoCarrierToWaitFor) {
    put_u32(entry_at(b) + entry_use_rec, 0);
    riding = carrier;
    place_owner({0.0f, 0.0f, 1.0f});
    put_s32(ai + objb::link_step, 3);
    // With b unbound there is no arrival to wait for, so the riding owner presses use at once and
    // stays at step 3.
    EXPECT_TRUE(steer_and_pressed());
    EXPECT_EQ(field(objb::hold), 0);
    EXPECT_EQ(field(objb::link_step), 3);
    expect_steer({10.0f, 0.0f, 0.0f});
}

TEST_F(ComputerPlayerSteerTest, ThePopShiftsTheQueue) {
    // Four queued nodes shift left by one slot with -1 filling the last; the pop answers 1 while a
    // node remains and 0 when the only node leaves.
    set_path({4, 5, 6, 7});
    call(game::objb_path_pop, {ai});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ((std::vector<std::int32_t>{field(objb::path), field(objb::path + 4), field(objb::path + 8),
                                         field(objb::path + 12)}),
              (std::vector<std::int32_t>{5, 6, 7, -1}));
    set_path({4});
    call(game::objb_path_pop, {ai});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(field(objb::path), -1);
}

TEST_F(ComputerPlayerSteerTest, TheNodeDistanceIsFromTheOwner) {
    place_owner({10.0f, 3.0f, 4.0f});
    call(game::objb_node_distance, {ai, c});
    // The owner at (10, 3, 4) and c at (20, 0, 0) differ by (10, 3, 4), giving the square root of
    // 125.
    EXPECT_FLOAT_EQ(f0(), std::sqrt(100.0f + 9.0f + 16.0f));
}

TEST_F(ComputerPlayerSteerTest, TheLineCheckSweepsBetweenRaisedPositionsAndAcceptsOnlyTheOtherRecord) {
    constexpr std::uint32_t other = 0x80640000;
    constexpr std::uint32_t hit_record = 0x80641000;
    // Both ends are raised by this 2.0 in y: the owner at (1, 0, 2) sweeps from (1, 2, 2), and the
    // other record at (5, 1, 6) becomes (5, 3, 6).
    put_f32(0x800FC8CC, 2.0f);
    place_owner({1.0f, 0.0f, 2.0f});
    put_point(other + 8, {5.0f, 1.0f, 6.0f});
    std::vector<std::vector<std::uint32_t>> sweeps;
    std::uint32_t hits = 0;
    fake(game::sweep_segment_once, [&](std::uint8_t* r, MipsContext* ctx) {
        std::vector<std::uint32_t> args;
        for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::arg_u32(ctx, i));
        for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::stack_arg_u32(r, ctx, i));
        sweeps.push_back(args);
        vexo::return_s32(ctx, static_cast<std::int32_t>(hits));
    });

    struct Case {
        const char* name;
        std::uint32_t a0;
        std::uint32_t a1;
        std::uint32_t hits;
        std::uint32_t result_record;
        std::uint32_t hit_object;
        std::uint32_t clear;
        bool swept;
    };
    // A missing record on either side answers 0 without a sweep; with no hit the line is clear,
    // and with a hit it is clear only if the result record exists and names the other record.
    const Case cases[] = {
        {"no record", 0, other, 0, hit_record, 0, 0, false},
        {"no other record", ai, 0, 0, hit_record, 0, 0, false},
        {"nothing in the way", ai, other, 0, hit_record, 0, 1, true},
        {"the sweep ends on the other record", ai, other, 1, hit_record, other, 1, true},
        {"a wall in the way", ai, other, 1, hit_record, 0x80650000, 0, true},
        {"a hit without a result record", ai, other, 1, 0, other, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sweeps.clear();
        hits = k.hits;
        // This word gives the result record's address, and that record's first word names what the
        // sweep hit.
        put_u32(0x80126FE0, k.result_record);
        put_u32(hit_record, k.hit_object);
        call(game::objb_line_clear, {k.a0, k.a1});
        EXPECT_EQ(v0(), k.clear);
        ASSERT_EQ(sweeps.size(), k.swept ? 1u : 0u);
        if (!k.swept) continue;
        const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
        // The first four arguments come from registers: the owner record and the start x, y and z.
        // The other four come from the stack: the end x, y and z and a fixed address.
        EXPECT_EQ(sweeps[0], (std::vector<std::uint32_t>{player, bits(1.0f), bits(2.0f), bits(2.0f), bits(5.0f),
                                                         bits(3.0f), bits(6.0f), 0x80126E00}));
    }
}

TEST_F(ComputerPlayerSteerTest, TheStateIdTests) {
    // Every id from -1 to 18 is tried: the set test answers 1 only for these ids, and the other
    // test only for 10.
    const std::vector<std::int32_t> in_set{1, 2, 4, 5, 6, 7, 8, 17};
    for (std::int32_t state = -1; state <= 18; ++state) {
        SCOPED_TRACE(state);
        put_s32(ai + objb::state_id, state);
        call(game::objb_state_in_set, {ai});
        EXPECT_EQ(v0(), std::find(in_set.begin(), in_set.end(), state) != in_set.end() ? 1u : 0u);
        call(game::objb_state_is_10, {ai});
        EXPECT_EQ(v0(), state == 10 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace computer_player_steer_test
