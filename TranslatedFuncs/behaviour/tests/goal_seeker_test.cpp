// The goal-seeking type: the goal from the waypoint graph, the regeneration rate, the route
// step, the health check, regeneration, the meter and the end; its step bodies and small
// state routines.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Fixed guest addresses: the object with its actor block 0x180 inside it, a sub-record, the
// waypoint array, a path element, a target, the meter record and the flag that says the meter is
// shown.
constexpr std::uint32_t goal_object = 0x80300000;
constexpr std::uint32_t goal_actor = goal_object + 0x180;
constexpr std::uint32_t goal_sub = 0x80310000;
constexpr std::uint32_t goal_points = 0x80320000;
constexpr std::uint32_t goal_element = 0x80330000;
constexpr std::uint32_t goal_target = 0x80340000;
constexpr std::uint32_t goal_meter = 0x8015B0A0;
constexpr std::uint32_t goal_shown = 0x8016A550;

// Written by the obj_float_step fake into a block at offsets 0x00, 0x04, 0x08 and 0x24. Kind
// defaults to 3.
struct GoalRecord {
    std::int32_t kind = 3;
    std::uint32_t target = 0;
    float angle = 0.0f;
    float distance = 0.0f;
};

// The limit and angle arguments, in registers 2 and 3, of one obj_clamp_step call.
struct GoalTurn {
    float limit, angle;
};

class GoalSeekerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Offset 0x18 of the object points at the sub-record, and the multiplier at 0x80104E78 is
        // 1 unless a test changes it.
        put_u32(goal_object + 0x18, goal_sub);
        put_f32(0x80104E78, 1.0f);
        // Logs each started state id and the health at that moment. It also writes the id into
        // actor+0x34, so later reads see the started state as current.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            health_at_start.push_back(vexo::load_s32(r, goal_actor + 0x04));
            vexo::store_u8(r, goal_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            turns.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
        // Fills two records 0x44 apart in the block passed in register 2: first, then second.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t block = vexo::arg_u32(c, 2);
            write_record(r, block, first);
            write_record(r, block + 0x44, second);
        });
        // Logs the kind in the block's second record and returns action as the choice.
        fake(game::actor_helper_b, [this](std::uint8_t* r, MipsContext* c) {
            chosen_with_kind2.push_back(vexo::load_s32(r, vexo::arg_u32(c, 2) + 0x44));
            vexo::return_s32(c, action);
        });
        fake(game::actor_helper_c, [this](std::uint8_t*, MipsContext*) { ++random_turns; });
        // Answers window in f0 to whichever routine calls this address.
        fake_at(0x0029A994, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, window); });
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            picks.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, 6);
        });
    }
    static void write_record(std::uint8_t* r, std::uint32_t at, const GoalRecord& k) {
        vexo::store_u32(r, at + 0x00, static_cast<std::uint32_t>(k.kind));
        vexo::store_u32(r, at + 0x04, k.target);
        vexo::store_f32(r, at + 0x08, k.angle);
        vexo::store_f32(r, at + 0x24, k.distance);
    }
    // Only clears the logs; first, second, window and action keep their values.
    void clear() {
        started.clear();
        health_at_start.clear();
        turns.clear();
        picks.clear();
        chosen_with_kind2.clear();
        random_turns = 0;
    }
    // Waypoint i at (10 i, 20 i, 30 i) with the given flags, in the graph's element array.
    void graph(const std::vector<std::uint16_t>& flags) {
        // The array pointer and count go into two globals. Each element is 0x20 bytes and starts 8
        // bytes in, with its flags at +0xC.
        put_u32(0x8015ABD0, goal_points);
        put_u32(0x8015ABD4, static_cast<std::uint32_t>(flags.size()));
        put_u32(goal_points, 0x20);
        for (std::uint32_t i = 0; i < flags.size(); ++i) {
            const std::uint32_t point = goal_points + 8 + 0x20 * i;
            put_f32(point, 10.0f * i);
            put_f32(point + 4, 20.0f * i);
            put_f32(point + 8, 30.0f * i);
            put_u16(point + 0xC, flags[i]);
        }
    }

    GoalRecord first, second;
    float window = 1.0f;
    std::int32_t action = 0;
    std::vector<std::uint32_t> started, picks;
    std::vector<std::int32_t> health_at_start, chosen_with_kind2;
    std::vector<GoalTurn> turns;
    int random_turns = 0;
};

TEST_F(GoalSeekerTest, SetUpTakesTheHighestFlaggedWaypointAsTheGoal) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> flags;
        std::uint32_t goal;  // 99: the globals keep their values
    };
    // Flagged means bit 0x2 is set: 0xFFFD lacks it, so only index 1 qualifies in the second case.
    const Case cases[] = {
        {"two flagged", {0x2, 0x3, 0x1}, 1},
        {"only the first", {0xFFFD, 0x2, 0xFFFD, 0xFFFD}, 1},
        {"none flagged", {0x1, 0x4}, 99},
        {"empty graph", {}, 99},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The goal preset (99 and -1, -2, -3) equals what i = -0.1 gives below, so the same checks
        // prove that the globals are left alone.
        put_u32(0x8016A560, 99);
        put_f32(0x8016A570, -1.0f);
        put_f32(0x8016A574, -2.0f);
        put_f32(0x8016A578, -3.0f);
        graph(k.flags);
        call(game::actor_type_init_goal, {goal_object, goal_actor});
        EXPECT_EQ(u32_at(0x8016A560), k.goal);
        const float i = k.goal == 99 ? -0.1f : static_cast<float>(k.goal);
        EXPECT_FLOAT_EQ(f32_at(0x8016A570), 10.0f * i);
        EXPECT_FLOAT_EQ(f32_at(0x8016A574), 20.0f * i);
        EXPECT_FLOAT_EQ(f32_at(0x8016A578), 30.0f * i);
    }
}

TEST_F(GoalSeekerTest, SetUpFillsTheHookHealthOffsetsAndTheRateOfTheSetting) {
    graph({});
    put_u32(goal_actor + 0x08, 5000);
    put_u32(goal_actor + 0x1A4, 1);
    put_u8(goal_actor + 0x187, 2);
    put_u32(goal_shown, 1);
    // The random fake returns how many draws it has made, so each field shows which draw filled
    // it.
    std::vector<std::pair<float, float>> draws;
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        draws.emplace_back(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14));
        vexo::set_fpr_f32(c, 0, static_cast<float>(draws.size()));
    });
    put_f32(0x800FC114, -4.0f);
    put_f32(0x800FC118, 4.0f);
    put_f32(0x800FC11C, 0.5f);
    put_f32(0x800FC120, 0.25f);
    put_f32(0x800FC124, 0.125f);
    // Setting 0 takes the value at 0x800FC11C, settings 2 and 3 take the one at 0x800FC120, and
    // every other setting takes the one at 0x800FC124.
    const std::pair<std::uint32_t, float> rates[] = {{0, 0.5f},   {1, 0.125f}, {2, 0.25f},          {3, 0.25f},
                                                     {4, 0.125f}, {5, 0.125f}, {0xFFFFFFFF, 0.125f}};
    for (const auto& [setting, rate] : rates) {
        SCOPED_TRACE(setting);
        put_u32(0x801659CC, setting);
        call(game::actor_type_init_goal, {goal_object, goal_actor});
        EXPECT_EQ(f32_at(0x8016A540), rate);
    }
    // The third hook slot holds 0x002A0AAC, the routine the next test calls.
    EXPECT_EQ(u32_at(goal_actor + 0x15C), 0x002A0AACu);
    EXPECT_EQ(u32_at(goal_actor + 0x1A4), 0u);
    // Seen health is copied from the maximum at +0x08.
    EXPECT_EQ(u32_at(goal_actor + 0x1A8), 5000u);
    EXPECT_EQ(u8_at(goal_actor + 0x187), 0);
    EXPECT_EQ(u32_at(goal_shown), 0u);
    // Seven setups at three draws each make 21 draws; the last setup's draws 19, 20 and 21 fill
    // the three offsets in order.
    EXPECT_EQ(f32_at(goal_actor + 0x6C), 19.0f);
    EXPECT_EQ(f32_at(goal_actor + 0x70), 20.0f);
    EXPECT_EQ(f32_at(goal_actor + 0x74), 21.0f);
    EXPECT_EQ(draws.back(), (std::pair<float, float>{-4.0f, 4.0f}));
}

TEST_F(GoalSeekerTest, TheThirdHookTogglesTheMeterMode) {
    // Exactly 1 becomes 0 and any other value becomes 1; the new value is also returned.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {1, 0}, {7, 1}};
    for (const auto& [before, after] : cases) {
        put_u32(goal_actor + 0x1A4, before);
        call_at(0x002A0AAC, {0, goal_actor});
        EXPECT_EQ(u32_at(goal_actor + 0x1A4), after);
        EXPECT_EQ(v0(), after);
    }
}

TEST_F(GoalSeekerTest, TheRouteStepTurnsTowardTheNextPointUntilTheGoalIsNear) {
    // Only the low half, 7, is copied to actor+0x114.
    put_u32(0x8016A560, 0x00050007);
    put_f32(0x8016A570, 100.0f);
    put_f32(0x8016A578, 0.0f);
    put_f32(0x800FC0F0, 2.0f);
    put_f32(0x800FC0F4, 25.0f);
    put_u32(0x8013EBC8, 0xFFFFFFFF);
    put_u8(goal_actor + 0xCE, 0xFF);
    std::uint32_t found = 1;
    std::vector<float> goal_seen;
    // Checks the goal position passed in, with z on the stack, and writes the next point (50, 8)
    // to the stack output.
    fake(game::brain_next_waypoint, [&](std::uint8_t* r, MipsContext* c) {
        goal_seen = {std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3)),
                     std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0))};
        const std::uint32_t out = vexo::stack_arg_u32(r, c, 1);
        vexo::store_f32(r, out, 50.0f);
        vexo::store_f32(r, out + 4, 8.0f);
        vexo::return_s32(c, static_cast<std::int32_t>(found));
    });
    fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 50.0f);
        vexo::set_fpr_f32(c, 0, -0.75f);
    });

    struct Case {
        const char* what;
        std::uint32_t found;
        std::uint8_t variant;
        float x;
        std::vector<std::uint32_t> started;
        bool turns;
    };
    // With the goal at x 100, x 96 counts as near and starts state 26, while x 95 does not.
    // Variant 1 neither turns nor starts. No route starts state 3 without turning.
    const Case cases[] = {
        {"on the way", 1, 0, 0.0f, {}, true},          {"near the goal", 1, 0, 96.0f, {26}, true},
        {"at the goal's edge", 1, 0, 95.0f, {}, true}, {"another variant", 1, 1, 0.0f, {}, false},
        {"no route", 0, 0, 96.0f, {3}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        found = k.found;
        put_u8(goal_actor + 0x187, k.variant);
        put_f32(goal_object + 0x08, k.x);
        put_f32(goal_actor + 0x90, 0.0f);
        call_at(0x0029FFA0, {goal_object, goal_actor});
        EXPECT_EQ(u16_at(goal_actor + 0x114), 7);
        EXPECT_EQ(goal_seen, (std::vector<float>{100.0f, 0.0f, 0.0f}));
        EXPECT_EQ(started, k.started);
        ASSERT_EQ(turns.size(), k.turns ? 1u : 0u);
        if (!k.turns) continue;
        EXPECT_EQ(turns[0].limit, std::bit_cast<float>(0x3EB2B8C4u));
        EXPECT_EQ(turns[0].angle, -0.75f);
        EXPECT_EQ(f32_at(goal_actor + 0x90), 10.0f);
    }

    // Out of the actor's time slot it only starts moving.
    clear();
    put_u16(goal_actor + 0x114, 0);
    put_u32(0x8013EBC8, 3);
    call_at(0x0029FFA0, {goal_object, goal_actor});
    EXPECT_EQ(started, std::vector<std::uint32_t>{3});
    // Outside the slot the goal index is not copied into the actor.
    EXPECT_EQ(u16_at(goal_actor + 0x114), 0);
}

TEST_F(GoalSeekerTest, TheGoalAnimationAnswersWhenTheObjectHasIt) {
    std::int32_t index = 2;
    fake(game::obj_anim_pick, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 11902u);
        EXPECT_EQ(vexo::arg_u32(c, 2), 0xFFFFFFFFu);
        vexo::return_s32(c, index);
    });
    call_at(0x002A0410, {goal_object});
    // Any index of 0 or above returns the animation id; -1 returns -1.
    EXPECT_EQ(v0(), 11902u);
    index = -1;
    call_at(0x002A0410, {goal_object});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
}

TEST_F(GoalSeekerTest, TheHealthCheckPicksTheStateByModeAndHealth) {
    struct Case {
        const char* what;
        std::int8_t state;
        std::uint32_t mode;
        std::int32_t health, seen;
        std::vector<std::uint32_t> started;
        std::int32_t seen_after;
    };
    // Outside state 0, seen health always becomes the current health. Meter mode starts 26 at zero
    // health and 4 from state 3. Normal mode starts 6 when health fell and 3 when it grew.
    const Case cases[] = {
        {"state 0 changes nothing", 0, 0, 10, 20, {}, 20},
        {"bookkeeping state", 53, 1, 0, 20, {}, 0},
        {"meter mode, exhausted", 4, 1, 0, 20, {26}, 0},
        {"meter mode, already done", 26, 1, -5, 20, {}, -5},
        {"meter mode, moving normally", 3, 1, 10, 20, {4}, 10},
        {"meter mode, other state", 7, 1, 10, 20, {}, 10},
        {"normal mode, health fell", 3, 0, 10, 20, {6}, 10},
        {"normal mode, already hurt", 6, 0, 10, 20, {}, 10},
        {"normal mode, health grew", 4, 0, 30, 20, {3}, 30},
        {"normal mode, moving", 3, 0, 20, 20, {}, 20},
        {"normal mode, fall to negative seen unsigned", 4, 0, -1, 20, {3}, -1},
    };
    std::vector<std::uint32_t> meters;
    fake(game::actor_goal_meter, [&](std::uint8_t*, MipsContext* c) { meters.push_back(vexo::arg_u32(c, 1)); });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        meters.clear();
        put_u8(goal_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(goal_actor + 0x1A4, k.mode);
        put_u32(goal_actor + 0x04, static_cast<std::uint32_t>(k.health));
        put_u32(goal_actor + 0x1A8, static_cast<std::uint32_t>(k.seen));
        call_at(0x002A05B8, {goal_object, goal_actor});
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(goal_actor + 0x1A8)), k.seen_after);
        // The meter routine runs once on every check except in state 0.
        EXPECT_EQ(meters.size(), k.state == 0 ? 0u : 1u);
    }
}

TEST_F(GoalSeekerTest, TheMeterShowsTheTruncatedShareInMeterModeOnly) {
    put_f32(0x800FC128, 100.0f);
    put_u32(goal_actor + 0x04, 999);
    put_u32(goal_actor + 0x08, 1000);
    put_u32(goal_actor + 0x1A4, 1);
    put_u32(goal_shown, 0);
    call(game::actor_goal_meter, {goal_object, goal_actor});
    EXPECT_EQ(u32_at(goal_shown), 1u);
    // The first call in meter mode claims the meter for the object, sets the value at +0x3C and
    // marks the meter shown.
    EXPECT_EQ(u32_at(goal_meter + 0x40), goal_object);
    EXPECT_EQ(u32_at(goal_meter + 0x3C), 0x800F3E1Cu);
    // 999 / 1000 * 100 = 99.9, truncated to 99.
    EXPECT_EQ(u32_at(goal_meter + 0x44), 99u);

    // Shown already: only the level changes.
    put_u32(goal_meter + 0x40, goal_target);
    put_u32(goal_actor + 0x04, 50);
    call(game::actor_goal_meter, {goal_object, goal_actor});
    // Already shown, so the owner is not rewritten; the level is 50 / 1000 * 100 = 5.
    EXPECT_EQ(u32_at(goal_meter + 0x40), goal_target);
    EXPECT_EQ(u32_at(goal_meter + 0x44), 5u);

    // Out of meter mode the meter is taken down once.
    put_u32(goal_actor + 0x1A4, 0);
    call(game::actor_goal_meter, {goal_object, goal_actor});
    EXPECT_EQ(u32_at(goal_meter + 0x40), 0u);
    // Leaving meter mode clears the owner and the shown flag. The next call sees the flag cleared
    // and leaves the owner alone.
    EXPECT_EQ(u32_at(goal_shown), 0u);
    put_u32(goal_meter + 0x40, goal_target);
    call(game::actor_goal_meter, {goal_object, goal_actor});
    EXPECT_EQ(u32_at(goal_meter + 0x40), goal_target);
}

TEST_F(GoalSeekerTest, RegenerationGrowsTheHealthAndClampsAtTheMaximumBeforeMovingOn) {
    put_f32(0x8016A540, 0.25f);
    // The factor 0.5 is read as a double.
    put_f64(0x800FC130, 0.5);
    put_f32(0x80104E78, 2.0f);
    put_u32(goal_actor + 0x08, 100);
    int releases = 0;
    fake(game::obj_release_slot_10c, [&](std::uint8_t*, MipsContext*) { ++releases; });
    struct Case {
        const char* what;
        std::int32_t health;
        std::uint32_t mode;
        std::int32_t after;
        std::vector<std::uint32_t> started;
    };
    // Each step adds 0.5 * (100 * 0.25) * 2 = 25.
    const Case cases[] = {
        {"grows", 10, 0, 35, {}},          {"reaches exactly", 75, 0, 100, {3}},   {"overshoots", 90, 1, 100, {4}},
        {"already full", 100, 0, 100, {}}, {"above the maximum", 120, 0, 120, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        releases = 0;
        put_u32(goal_actor + 0x04, static_cast<std::uint32_t>(k.health));
        put_u32(goal_actor + 0x1A4, k.mode);
        call_at(0x002A09E4, {goal_object, goal_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(goal_actor + 0x04)), k.after);
        EXPECT_EQ(started, k.started);
        // Each start comes with one release of slot 10c.
        EXPECT_EQ(releases, k.started.empty() ? 0 : 1);
        // Health is already clamped when the state starts.
        for (const std::int32_t h : health_at_start) EXPECT_EQ(h, 100);
    }
}

TEST_F(GoalSeekerTest, TheEndTakesDownTheMeterAndReleasesTheObject) {
    std::vector<std::uint32_t> order;
    fake_at(0x0029AB64, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), goal_object);
        order.push_back(1);
    });
    fake_at(0x0029C4E4, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), goal_object);
        EXPECT_EQ(vexo::arg_u32(c, 1), goal_actor);
        order.push_back(2);
    });
    put_u32(goal_meter + 0x40, goal_object);
    put_u32(goal_sub + 0x18, 0xFF);
    put_u32(goal_shown, 1);
    call_at(0x002A0900, {goal_object, goal_actor});
    EXPECT_EQ(u32_at(goal_meter + 0x40), 0u);
    // Bit 0x20 of the sub-record word is cleared: 0xFF becomes 0xDF.
    EXPECT_EQ(u32_at(goal_sub + 0x18), 0xDFu);
    EXPECT_EQ(u32_at(goal_shown), 0u);
    // The routine at 0x0029AB64 runs before the one at 0x0029C4E4.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2}));
}

class GoalSeekerStepTest : public GoalSeekerTest {
protected:
    void SetUp() override {
        GoalSeekerTest::SetUp();
        // The values at 0x800FC0F8 onward are read by the step routines below; the cases show
        // their effect.
        put_f32(0x800FC0F8, 0.1f);
        put_f32(0x800FC0FC, 0.2f);
        put_f32(0x800FC100, 10.0f);
        put_f32(0x800FC104, 3.0f);
        put_f32(0x800FC108, 5.0f);
        put_f32(0x800FC10C, 6.0f);
        put_f32(0x800FC110, 7.0f);
        put_u32(goal_actor + 0x194, 32000);
        // Starts in state 4 with bit 0x1 set in the sub-record's field word.
        put_u8(goal_actor + 0x34, 4);
        put_u16(goal_sub + 0x92, 0x0001);
        put_f32(goal_sub + 0x54, 8.0f);
        // The path element lookup must be given actor+0x94; it answers with element_held.
        fake(game::world_ref_elem, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), goal_actor + 0x94);
            vexo::return_s32(c, static_cast<std::int32_t>(element_held));
        });
        fake(game::world_ref_advance, [this](std::uint8_t*, MipsContext*) { ++advances; });
        // Second record far by default, so no distance rule fires unless a case sets it.
        second.distance = 100.0f;
    }
    // One move step for the object.
    void move() { call_at(0x002A011C, {goal_object, goal_actor}); }
    int advances = 0;
    std::uint32_t element_held = goal_element;  // 0: the path is not in the level
};

TEST_F(GoalSeekerStepTest, TheMoveStepTurnsOnlyTheFirstVariantWithItsStatesLimit) {
    struct Case {
        const char* what;
        std::uint8_t variant;
        std::int8_t state;
        float distance;
        std::vector<float> limits;
    };
    // A far target in state 4 gives limit 0.1, and in state 3 gives 0.2; at distance 9 the limit
    // is 0.3. Other variants never turn, yet every case makes one random turn.
    const Case cases[] = {
        {"far", 0, 4, 100.0f, {0.1f}},
        {"far in state 3", 0, 3, 100.0f, {0.2f}},
        {"near", 0, 4, 9.0f, {0.3f}},
        {"another variant", 2, 4, 9.0f, {}},
    };
    second.angle = -1.25f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u8(goal_actor + 0x187, k.variant);
        put_u8(goal_actor + 0x34, static_cast<std::uint8_t>(k.state));
        second.distance = k.distance;
        move();
        ASSERT_EQ(turns.size(), k.limits.size());
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_FLOAT_EQ(turns[i].limit, k.limits[i]);
            EXPECT_EQ(turns[i].angle, -1.25f);
        }
        EXPECT_EQ(random_turns, 1);
    }
    // After the steps, bits 0x20020000 of object+0x114 are set.
    EXPECT_EQ(u32_at(goal_object + 0x114) & 0x20020000u, 0x20020000u);
}

TEST_F(GoalSeekerStepTest, TheCloseActionStartsOnlyInMeterModeForTheFirstVariantWithinRange) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::uint8_t variant;
        std::int8_t state;
        std::int32_t kind1, kind2;
        std::uint32_t target;
        float angle, distance;
        std::uint16_t fields;
        std::vector<std::uint32_t> started;
        int random_turns;
    };
    // Only the first case starts 14. Each other case needs meter mode, variant 0, a target, first
    // kind 1, second kind 0, field bit 0x1, an angle within the window of 1.0 and a distance of at
    // most 8.0. Missing any of these falls back to start 4.
    const Case cases[] = {
        {"in range", 1, 0, 4, 1, 0, goal_target, -0.5f, 8.0f, 0x1, {14}, 0},
        {"already acting", 1, 0, 14, 0, 0, goal_target, 0.5f, 8.0f, 0x1, {}, 0},
        {"normal mode", 0, 0, 4, 1, 0, goal_target, 0.5f, 8.0f, 0x1, {4}, 1},
        {"another variant", 1, 1, 4, 1, 0, goal_target, 0.5f, 8.0f, 0x1, {4}, 1},
        {"no first target", 1, 0, 4, 1, 0, 0, 0.5f, 8.0f, 0x1, {4}, 1},
        {"outside the window", 1, 0, 4, 1, 0, goal_target, -1.5f, 8.0f, 0x1, {4}, 1},
        {"out of range", 1, 0, 4, 1, 0, goal_target, 0.5f, 8.5f, 0x1, {4}, 1},
        {"first kind 2", 1, 0, 4, 2, 0, goal_target, 0.5f, 8.0f, 0x1, {4}, 1},
        {"second kind 5", 1, 0, 4, 1, 5, goal_target, 0.5f, 8.0f, 0x1, {4}, 1},
        {"second kind 7", 1, 0, 4, 1, 7, goal_target, 0.5f, 8.0f, 0x1, {4}, 1},
        {"no field of variant 0", 1, 0, 4, 1, 0, goal_target, 0.5f, 8.0f, 0x3E0, {4}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u32(goal_actor + 0x1A4, k.mode);
        put_u8(goal_actor + 0x187, k.variant);
        put_u8(goal_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(goal_actor + 0x35, 0);
        put_u32(goal_actor + 0x190, 1);
        put_u32(goal_actor + 0x194, 500);
        put_u16(goal_sub + 0x92, k.fields);
        first = {k.kind1, k.target, k.angle, k.distance};
        second.kind = k.kind2;
        move();
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(random_turns, k.random_turns);
        EXPECT_EQ(u8_at(goal_actor + 0x35), k.started == std::vector<std::uint32_t>{14} ? 0xFF : 0);
        // A step that returns early leaves the animation request alone.
        EXPECT_EQ(u32_at(goal_actor + 0x190), k.random_turns == 0 ? 1u : 0u);
    }
}

TEST_F(GoalSeekerStepTest, TheMoveStepStartsMovingByTheSecondKindAndStopsAtMarkedPathPoints) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::int8_t state;
        float distance;
        std::uint16_t element_flags;
        std::vector<std::uint32_t> started;
        int advances;
        std::uint32_t element = goal_element;
    };
    // Second kind 4 reaches the path point at distance 5.0 in state 4 but not at 5.5, and at 6.0
    // in state 3. With the stop mark at element+0x14 it starts 11. Without the mark, or when the
    // level holds no element, it starts 3 and advances once.
    const Case cases[] = {
        {"path point with the stop mark", 4, 4, 5.0f, 0x1, {11}, 0},
        {"path the level does not hold", 4, 4, 5.0f, 0x1, {3}, 1, 0},
        {"path point without it", 4, 4, 5.0f, 0x2, {3}, 1},
        {"path point not reached", 4, 4, 5.5f, 0x1, {3}, 0},
        {"path point reached later in state 3", 4, 3, 6.0f, 0x1, {11}, 0},
        {"calm target", 3, 4, 1.0f, 0x1, {3}, 0},
        {"other target", 0, 4, 1.0f, 0x1, {4}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        advances = 0;
        put_u8(goal_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u16(goal_element + 0x14, k.element_flags);
        element_held = k.element;
        second.kind = k.kind;
        second.distance = k.distance;
        move();
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(advances, k.advances);
    }
}

TEST_F(GoalSeekerStepTest, TheMoveStepServesTheAnimationRequest) {
    put_u32(goal_actor + 0x190, 1);
    put_u32(goal_actor + 0x194, 32000);
    move();
    EXPECT_EQ(u32_at(goal_actor + 0x190), 1u);
    EXPECT_TRUE(picks.empty());

    // A request word other than 32000 is served: the pick gets the whole word, +0xCA takes the
    // pick's answer 6, and +0xC8 the low half 0x1234.
    put_u32(goal_actor + 0x194, 0x00011234);
    put_u8(goal_actor + 0xCB, 3);
    put_u32(goal_actor + 0x00, 0x81);
    move();
    EXPECT_EQ(u32_at(goal_actor + 0x190), 0u);
    EXPECT_EQ(u32_at(goal_actor + 0x198), 1u);
    EXPECT_EQ(picks, std::vector<std::uint32_t>{0x00011234});
    EXPECT_EQ(u8_at(goal_actor + 0xCA), 6);
    EXPECT_EQ(u16_at(goal_actor + 0xC8), 0x1234);
    EXPECT_EQ(u8_at(goal_actor + 0xCB), 0);
    // Bit 0 of actor+0x00 is cleared: 0x81 becomes 0x80.
    EXPECT_EQ(u32_at(goal_actor + 0x00), 0x80u);
}

TEST_F(GoalSeekerStepTest, TurningInPlaceMovesOnAfterACycle) {
    first.angle = 0.5f;
    put_u8(goal_actor + 0x187, 0);
    call_at(0x002A096C, {goal_object, goal_actor});
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].limit, std::bit_cast<float>(0x3EB2B8C4u));
    EXPECT_EQ(turns[0].angle, 0.5f);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(random_turns, 1);

    clear();
    // A set +0xCB means a cycle has finished, and it makes the routine start state 3.
    put_u8(goal_actor + 0xCB, 1);
    call_at(0x002A096C, {goal_object, goal_actor});
    EXPECT_EQ(turns.size(), 2u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{3});
    EXPECT_EQ(random_turns, 2);
}

TEST_F(GoalSeekerStepTest, TheTurningAnimationStepPicksTheNextAnimationForTheFirstVariantOnly) {
    std::int32_t selected = 77;
    fake(game::tabsel_entry_106e80, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, selected); });
    struct Case {
        const char* what;
        std::uint8_t variant;
        std::int32_t selected;
        std::uint32_t target;
        bool plays;
        std::size_t turns;
    };
    // Only variant 0 with a selection plays it, setting +0xC8 to 77. The turn depends on the
    // target, not the variant. Every case clears +0xCB and object+0x122 and sets +0x123.
    const Case cases[] = {
        {"first variant", 0, 77, goal_target, true, 1},
        {"nothing selected", 0, -1, 0, false, 0},
        {"another variant", 1, 77, goal_target, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        selected = k.selected;
        first.target = k.target;
        put_u8(goal_actor + 0x187, k.variant);
        put_u8(goal_actor + 0xCB, 2);
        put_u16(goal_actor + 0xC8, 5);
        put_u8(goal_object + 0x122, 1);
        call_at(0x002A0808, {goal_object, goal_actor});
        EXPECT_EQ(turns.size(), k.turns);
        EXPECT_EQ(u16_at(goal_actor + 0xC8), k.plays ? 77 : 5);
        EXPECT_EQ(picks.size(), k.plays ? 1u : 0u);
        EXPECT_EQ(u8_at(goal_actor + 0xCB), 0);
        EXPECT_EQ(u8_at(goal_object + 0x122), 0);
        EXPECT_EQ(u8_at(goal_object + 0x123), 1);
    }
    // The state lasts its duration, then moving starts.
    clear();
    put_f32(goal_actor + 0x64, 30.0f);
    // 29.5 is short of the duration 30; reaching exactly 30 starts state 3.
    put_f32(goal_actor + 0x40, 29.5f);
    call_at(0x002A0808, {goal_object, goal_actor});
    EXPECT_TRUE(started.empty());
    put_f32(goal_actor + 0x40, 30.0f);
    call_at(0x002A0808, {goal_object, goal_actor});
    EXPECT_EQ(started, std::vector<std::uint32_t>{3});
}

TEST_F(GoalSeekerStepTest, WindowRoutinesChooseWithTheSecondKindCleared) {
    // This address answers 0.4, which the turning routine uses as its limit.
    fake_at(0x0029A9A4, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.4f); });
    struct Case {
        const char* what;
        std::uint32_t routine;
        float angle;
        std::int32_t action;
        std::vector<std::uint32_t> started;
        std::size_t turns;
    };
    // The first routine starts the chosen action, or 10 when none is chosen. The second turns
    // first and then starts the action. An angle outside the window starts nothing.
    const Case cases[] = {
        {"action chosen", 0x002A0B24, -1.0f, 16, {16}, 0},
        {"none chosen", 0x002A0B24, 0.25f, 0, {10}, 0},
        {"outside the window", 0x002A0B24, 1.5f, 16, {}, 0},
        {"turning, action chosen", 0x002A0CF4, 0.5f, 15, {15}, 1},
        {"turning, outside the window", 0x002A0CF4, -1.01f, 15, {}, 1},
    };
    // Second kind is 5, yet the chooser sees 0, so these routines clear it before choosing.
    second.kind = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u8(goal_actor + 0x35, 0);
        first.angle = k.angle;
        action = k.action;
        call_at(k.routine, {goal_object, goal_actor});
        EXPECT_EQ(started, k.started);
        ASSERT_EQ(turns.size(), k.turns);
        if (k.turns != 0) {
            EXPECT_FLOAT_EQ(turns[0].limit, 0.4f);
        }
        EXPECT_EQ(u8_at(goal_actor + 0x35), k.action != 0 && !k.started.empty() ? 0xFF : 0);
        for (const std::int32_t kind : chosen_with_kind2) EXPECT_EQ(kind, 0);
    }
}

TEST_F(GoalSeekerStepTest, AfterACycleAnActionOrIdleStarts) {
    call_at(0x002A0C60, {goal_object, goal_actor});
    // Without a finished cycle in +0xCB nothing starts.
    EXPECT_TRUE(started.empty());
    put_u8(goal_actor + 0xCB, 1);
    action = 17;
    call_at(0x002A0C60, {goal_object, goal_actor});
    action = 0;
    call_at(0x002A0C60, {goal_object, goal_actor});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{17, 10}));
    EXPECT_EQ(u8_at(goal_actor + 0x35), 0xFF);
    // The block handed over holds no target.
    EXPECT_EQ(chosen_with_kind2, (std::vector<std::int32_t>{3, 3}));
}

TEST_F(GoalSeekerStepTest, SmallRoutinesSetTheirFields) {
    std::vector<std::pair<float, float>> blends;
    fake_at(0x0029A9D0, [&](std::uint8_t*, MipsContext* c) {
        blends.emplace_back(std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3)));
        vexo::set_fpr_f32(c, 0, 42.0f);
    });
    // A value of 10 at +0x36 zeroes +0x64; a value of 3 stores the blend result 42.
    put_u8(goal_actor + 0x36, 10);
    put_f32(goal_actor + 0x64, 9.0f);
    call_at(0x002A077C, {goal_object, goal_actor});
    EXPECT_EQ(f32_at(goal_actor + 0x64), 0.0f);
    put_u8(goal_actor + 0x36, 3);
    call_at(0x002A077C, {goal_object, goal_actor});
    EXPECT_EQ(f32_at(goal_actor + 0x64), 42.0f);

    put_u32(goal_object + 0x114, 0x0FFFFFFF);
    put_u32(goal_actor + 0x00, 0xFFFF);
    call_at(0x002A0C04, {goal_object, goal_actor});
    // Clears bit 0x08000000 of object+0x114 and bit 0x8000 of actor+0x00, and stores the blend
    // result at +0x174.
    EXPECT_EQ(u32_at(goal_object + 0x114), 0x07FFFFFFu);
    EXPECT_EQ(u32_at(goal_actor + 0x00), 0x7FFFu);
    EXPECT_EQ(f32_at(goal_actor + 0x174), 42.0f);
    // Holds both blend calls in call order.
    EXPECT_EQ(blends, (std::vector<std::pair<float, float>>{{75.0f, 15.0f}, {1.0f, 6.0f}}));

    // Sets +0x37 to 1 and returns 1; the routine at 0x002A07D0 clears it.
    call_at(0x002A07D8, {goal_object, goal_actor});
    EXPECT_EQ(u8_at(goal_actor + 0x37), 1);
    EXPECT_EQ(v0(), 1u);
    call_at(0x002A07D0, {goal_object, goal_actor});
    EXPECT_EQ(u8_at(goal_actor + 0x37), 0);

    for (const std::uint32_t routine : {0x002A0AC0u, 0x002A0CD0u}) {
        put_f32(goal_actor + 0x6C, 1.0f);
        put_f32(goal_actor + 0x70, 1.0f);
        put_f32(goal_actor + 0x74, 1.0f);
        // Both routines zero the three floats and turn 0x70001 into 0x40001, clearing bits
        // 0x30000.
        put_u32(goal_object + 0x114, 0x70001);
        call_at(routine, {goal_object, goal_actor});
        EXPECT_EQ(u32_at(goal_actor + 0x6C) | u32_at(goal_actor + 0x70) | u32_at(goal_actor + 0x74), 0u);
        EXPECT_EQ(u32_at(goal_object + 0x114), 0x40001u);
    }

    std::vector<std::uint32_t> sounds;
    fake(game::obj_sound_slot_start, [&](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 2)); });
    call_at(0x002A07EC, {goal_object, goal_actor});
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{15908});

    // These two routines leave actor+0x00 as it was.
    const auto before = u32_at(goal_actor + 0x00);
    call_at(0x002A07C8, {goal_object, goal_actor});
    call_at(0x002A07E4, {goal_object, goal_actor});
    EXPECT_EQ(u32_at(goal_actor + 0x00), before);
}

TEST_F(GoalSeekerStepTest, TheCountdownRunsUntilItPassesZero) {
    put_f32(0x80104E78, 1.5f);
    // Each call subtracts the multiplier 1.5, and the flag at +0x37 is set only once the count is
    // below zero.
    put_f32(goal_actor + 0x44, 2.0f);
    put_u8(goal_actor + 0x37, 0);
    call_at(0x002A0AE4, {goal_object, goal_actor});
    EXPECT_EQ(f32_at(goal_actor + 0x44), 0.5f);
    EXPECT_EQ(u8_at(goal_actor + 0x37), 0);
    put_f32(goal_actor + 0x44, 1.5f);
    call_at(0x002A0AE4, {goal_object, goal_actor});
    EXPECT_EQ(u8_at(goal_actor + 0x37), 0);  // exactly 0 is not below 0
    call_at(0x002A0AE4, {goal_object, goal_actor});
    EXPECT_EQ(f32_at(goal_actor + 0x44), -1.5f);
    EXPECT_EQ(u8_at(goal_actor + 0x37), 1);
    // With the flag set, a further call leaves the count at -1.5.
    call_at(0x002A0AE4, {goal_object, goal_actor});
    EXPECT_EQ(f32_at(goal_actor + 0x44), -1.5f);
}

}  // namespace
}  // namespace behaviour_test
