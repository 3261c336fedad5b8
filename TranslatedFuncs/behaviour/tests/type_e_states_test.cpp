// Type E's state routines: meter, chase under the ceiling, holding the ridden object,
// strikes in their frame windows, time-limit blends, recovery, waiting, deciding, the way
// home and the turning cycle.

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

// Runs Type E's state routines against a GameTest memory image and checks what each one leaves in
// memory and which helpers it calls. Each test writes the object record at es_object, its actor
// record 0x180 bytes further on and a few globals, then calls one routine with (object, actor).
// Replacements for sensing, turning, state starts, decisions, dodges, looks and random draws
// record their arguments in the fixture's vectors and counters. They answer from fixture fields,
// so a case chooses what the routine sees by setting those fields before run, and run clears the
// records so each expectation covers one call only.
constexpr std::uint32_t es_object = 0x80300000;
constexpr std::uint32_t es_actor = es_object + 0x180;
constexpr std::uint32_t es_sub = 0x80310000;
constexpr std::uint32_t es_target = 0x80320000;
constexpr std::uint32_t es_ridden = 0x80330000;
constexpr std::uint32_t es_large = 0x80340000;
constexpr std::uint32_t es_ceiling = 0x8016A8BC;
// Globals the hold routine keeps between calls: whether a hold is active, a latch that blocks a
// new hold, and the health copied from actor +0x04 when the hold starts (1000 in the hold test).
constexpr std::uint32_t es_hold_active = 0x80108C64, es_hold_latch = 0x80108C68, es_hold_health = 0x80108C6C;

class TypeEStatesTest : public testkit::GameTest {
protected:
    // Each test starts from health 1000 at actor +0x04, 1000 at +0x08, state 5 in the actor state
    // byte +0x34 and the sub record linked from object +0x18.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(es_object + 0x18, es_sub);
        put_u32(es_actor + 0x04, 1000);
        put_u32(es_actor + 0x08, 1000);
        put_u8(es_actor + 0x34, 5);
        put_f32(0x80104E78, 1.0f);
        put_f32(es_object + 0x1D4, 1e6f);  // resting point away from the object

        // The sensing replacement records its fourth argument (chase passes 1) and fills the block
        // given as its third argument: sensed object at +0x04, angle at +0x08, flat distance at
        // +0x40 and squared distance at +0x68.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t block = vexo::arg_u32(c, 2);
            senses.push_back(vexo::arg_u32(c, 3));
            vexo::store_u32(r, block + 0x04, sensed);
            vexo::store_f32(r, block + 0x08, angle);
            vexo::store_f32(r, block + 0x40, flat);
            vexo::store_f32(r, block + 0x44 + 0x24, distance2);
        });
        // Every recorded turn also checks that the angle passed in is the one the sensing
        // replacement reported.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            limits.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 3)), angle);
        });
        // The started state is written into the actor state byte, so code after the start in the
        // same call reads the new state.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t* r, MipsContext* c) {
            started.push_back(vexo::arg_u32(c, 2));
            vexo::store_u8(r, es_actor + 0x34, static_cast<std::uint8_t>(vexo::arg_u32(c, 2)));
        });
        // step_length lands at +0x18 of the output block; the chase test uses it when the object
        // climbs with the ridden one.
        fake(game::obj_vector_delta,
             [this](std::uint8_t* r, MipsContext* c) { vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x18, step_length); });
        fake(game::actor_shared_b, [this](std::uint8_t*, MipsContext* c) {
            ++decisions;
            vexo::return_s32(c, action);
        });
        // With a nonzero dodge_state a dodge also starts that state in the record passed as the
        // second argument; with 0 it only counts.
        fake(game::actor_e_dodge, [this](std::uint8_t* r, MipsContext* c) {
            ++dodges;
            if (dodge_state != 0) {
                started.push_back(dodge_state);
                vexo::store_u8(r, vexo::arg_u32(c, 1) + 0x34, static_cast<std::uint8_t>(dodge_state));
            }
        });
        fake(game::actor_e_look_track, [this](std::uint8_t*, MipsContext*) { ++looks; });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, random); });
    }
    void run(MipsFunction f) {
        started.clear();
        limits.clear();
        senses.clear();
        decisions = dodges = looks = 0;
        call(f, {es_object, es_actor});
    }
    // Byte +0xCB tells the routines whether the current animation cycle has ended; most of them
    // decide or change state only when it is 1.
    void cycle(bool done) { put_u8(es_actor + 0xCB, done ? 1 : 0); }

    std::uint32_t sensed = 0, dodge_state = 0;
    float angle = 0.25f, flat = 10.0f, distance2 = 100.0f, step_length = 0.0f;
    std::int32_t action = 0, random = 1;
    int decisions = 0, dodges = 0, looks = 0;
    std::vector<std::uint32_t> started, senses;
    std::vector<float> limits;
};

// From all flags set, chase keeps only 0x100000 in the actor and sets 0x20020000 in the object
// flags at +0x114; it senses once in mode 1 and looks once.
TEST_F(TypeEStatesTest, ChaseClearsEveryActorFlagBut0x100000) {
    put_u32(es_actor, 0xFFFFFFFF);
    run(game::actor_e_chase);
    EXPECT_EQ(u32_at(es_actor), 0x100000u);
    EXPECT_EQ(u32_at(es_object + 0x114) & 0x20020000u, 0x20020000u);
    EXPECT_EQ(senses, std::vector<std::uint32_t>{1});
    EXPECT_EQ(looks, 1);
}

TEST_F(TypeEStatesTest, ChaseTurnsByItsSituation) {
    put_f32(0x800FBCD4, 0.1f);
    put_f32(0x800FBCD8, 0.2f);
    put_f32(0x800FC3E8, 50.0f);
    put_f32(0x800FC3EC, 3.0f);
    put_f64(0x800FC3F0, 0.5);
    struct Case {
        const char* what;
        std::int8_t previous, state;
        std::uint32_t state_flags;
        float distance2;
        std::vector<float> limits;
    };
    const Case cases[] = {
        {"far", 0, 5, 0, 100.0f, {0.1f}},
        {"after state 2", 2, 5, 0, 100.0f, {0.2f}},
        {"near", 0, 5, 0, 49.0f, {0.1f * 3.0f}},
        {"near in state 3", 0, 3, 0, 49.0f, {static_cast<float>(0.1f * 3.0f * 0.5)}},
        {"state without turning", 0, 5, 0x400, 100.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // +0x36 holds the previous state; only 2 there switches the base limit to 0.2.
        put_u8(es_actor + 0x36, static_cast<std::uint8_t>(k.previous));
        put_u8(es_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(es_actor + 0x3C, k.state_flags);
        distance2 = k.distance2;
        run(game::actor_e_chase);
        EXPECT_EQ(limits, k.limits);
    }
}

// With the ceiling at 100 an object at height 120 is pulled down to 100, the actor copy at +0x58
// follows and the vertical speed at +0x20 is zeroed.
TEST_F(TypeEStatesTest, ChaseHoldsTheObjectUnderTheCeilingAndClimbsWithTheRidden) {
    put_f32(es_ceiling, 100.0f);
    put_f32(es_object + 0x0C, 120.0f);
    put_f32(es_object + 0x20, 5.0f);
    run(game::actor_e_chase);
    EXPECT_EQ(f32_at(es_object + 0x0C), 100.0f);
    EXPECT_EQ(f32_at(es_actor + 0x58), 100.0f);
    EXPECT_EQ(f32_at(es_object + 0x20), 0.0f);

    // Below the ceiling on a player: the vertical speed is limited, then clamped to 2.
    put_u32(es_object + 0x200, es_ridden);
    // Flag 0x200000 on the ridden object enables the climb; the limits 10, 2 and -2 with a step
    // length of 1 end with the speed clamped at its upper bound 2.
    put_u32(es_ridden + 0x114, 0x200000);
    put_f32(es_ridden + 0x0C, 50.0f);
    put_f32(es_object + 0x0C, 60.0f);
    put_f32(0x800FC3D8, 10.0f);
    put_f32(0x800FC3DC, 2.0f);
    put_f32(0x800FC3E0, -2.0f);
    step_length = 1.0f;
    run(game::actor_e_chase);
    EXPECT_EQ(f32_at(es_object + 0x20), 2.0f);
    // Without that flag the vertical speed is left as it was.
    put_u32(es_ridden + 0x114, 0);
    put_f32(es_object + 0x20, 7.0f);
    run(game::actor_e_chase);
    EXPECT_EQ(f32_at(es_object + 0x20), 7.0f);
}

// The far resting point set in SetUp and an unfinished cycle mean no decision on the first run.
TEST_F(TypeEStatesTest, ChaseDecidesAfterACycleOrAtItsRestingPointAndDodgesWithoutAnAction) {
    run(game::actor_e_chase);
    EXPECT_EQ(decisions, 0);
    put_f32(es_object + 0x1D4, 0.0f);  // the object stands on its resting point
    run(game::actor_e_chase);
    // An action of 0 from the decision makes chase fall back to the dodge.
    EXPECT_EQ(decisions, 1);
    EXPECT_EQ(dodges, 1);
    put_f32(es_object + 0x1D4, 1.0f);
    // A finished cycle decides even away from the resting point; a nonzero action is started
    // directly, +0x35 is set to 0xFF and no dodge follows.
    cycle(true);
    action = 16;
    run(game::actor_e_chase);
    EXPECT_EQ(started, std::vector<std::uint32_t>{16});
    EXPECT_EQ(u8_at(es_actor + 0x35), 0xFF);
    EXPECT_EQ(dodges, 0);
}

// The hold point is (10, 20) at object +0x32C/+0x330 and the ridden object stands at (11, 21);
// flag 0x100000 on the ridden object allows the hold.
TEST_F(TypeEStatesTest, HoldMovesTheRiddenObjectOnlyWhileTheHoldIsActive) {
    put_u32(es_object + 0x200, es_ridden);
    put_u32(es_ridden + 0x114, 0x100000);
    put_f32(es_object + 0x118, 5.0f);
    put_f32(0x800FC3F8, 5.0f);
    put_f32(0x800FC3FC, 4.0f);
    put_f64(0x800FC400, 2.0);
    put_f32(0x800FC408, -3.0f);
    put_f32(es_object + 0x32C, 10.0f);
    put_f32(es_object + 0x330, 20.0f);
    put_f32(es_ridden + 0x08, 11.0f);
    put_f32(es_ridden + 0x0C, 21.0f);  // 2 from the hold point: in reach

    // While holding, the ridden object is set to x 10 and y 40, its +0x1D8 copies 40, its vertical
    // speed takes the -3 global and chase does not turn.
    run(game::actor_e_hold);
    EXPECT_EQ(u32_at(es_hold_active), 1u);
    EXPECT_EQ(u32_at(es_hold_latch), 1u);
    EXPECT_EQ(u32_at(es_hold_health), 1000u);
    EXPECT_EQ(f32_at(es_ridden + 0x08), 10.0f);
    EXPECT_EQ(f32_at(es_ridden + 0x0C), 40.0f);
    EXPECT_EQ(f32_at(es_ridden + 0x1D8), 40.0f);
    EXPECT_EQ(f32_at(es_ridden + 0x20), -3.0f);
    EXPECT_TRUE(limits.empty());

    // Back in reach after a loss of health: the hold ends and the object turns again.
    put_f32(es_ridden + 0x0C, 20.5f);
    // Health 999 is below the 1000 saved at the start, so the hold ends without moving the ridden
    // object and one turn is made.
    put_u32(es_actor + 0x04, 999);
    run(game::actor_e_hold);
    EXPECT_EQ(u32_at(es_hold_active), 0u);
    EXPECT_EQ(f32_at(es_ridden + 0x0C), 20.5f);
    EXPECT_EQ(limits.size(), 1u);
    // The latch keeps a new hold from starting until a hold state ends a cycle.
    run(game::actor_e_hold);
    EXPECT_EQ(u32_at(es_hold_active), 0u);
    // A finished cycle with random 2 first lets the dodge start 9 and then starts 18, clearing the
    // latch and setting +0x35 to 0xFF.
    cycle(true);
    random = 2;
    dodge_state = 9;
    run(game::actor_e_hold);
    EXPECT_EQ(u32_at(es_hold_latch), 0u);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{9, 18}));
    EXPECT_EQ(u8_at(es_actor + 0x35), 0xFF);
}

TEST_F(TypeEStatesTest, StrikePushesOnlyInsideTheWindowOfItsAnimation) {
    const std::uint32_t windows[][5] = {{4200, 0x800FC40C, 0x800FC410, 0x800FC414, 0x800FC418},
                                        {4000, 0x800FC41C, 0x800FC420, 0x800FC424, 0x800FC428},
                                        {4001, 0x800FC42C, 0x800FC430, 0x800FC434, 0x800FC438}};
    for (const auto& w : windows) {
        put_f32(w[1], 10.0f);
        put_f32(w[2], 20.0f);
        put_f32(w[3], 0.5f);
        put_f32(w[4], 0.3f);
    }
    put_f32(0x800FC440, 0.0f);
    put_f32(0x800FC444, 1.0f);
    put_f32(0x800FC448, 2.0f);
    // Reach is 30 from sub +0x54; the target is named in actor +0x80 and also sensed.
    put_f32(es_sub + 0x54, 30.0f);
    put_f32(es_target + 0x08, 4.0f);
    put_u32(es_actor + 0x80, es_target);
    sensed = es_target;
    struct Case {
        const char* what;
        std::int16_t anim;
        float frame, angle, flat;
        bool pushes;
    };
    // Both frame ends count (10 and 20 push, 20.5 does not), -0.45 lies inside the left limit 0.5
    // while 0.3 equals the right limit and fails, and flat 29 is in reach while 30 is not.
    const Case cases[] = {
        {"4200 inside", 4200, 15.0f, 0.25f, 29.0f, true},
        {"4000 last frame, left", 4000, 20.0f, -0.45f, 10.0f, true},
        {"4001 first frame", 4001, 10.0f, 0.0f, 10.0f, true},
        {"right angle reached", 4000, 15.0f, 0.3f, 10.0f, false},
        {"after the window", 4200, 20.5f, 0.0f, 10.0f, false},
        {"reach reached", 4001, 15.0f, 0.0f, 30.0f, false},
        {"another animation", 4002, 15.0f, 0.0f, 10.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u16(es_actor + 0xC8, static_cast<std::uint16_t>(k.anim));
        put_f32(es_object + 0x118, k.frame);
        angle = k.angle;
        flat = k.flat;
        put_f32(es_target + 0x1C, 0.0f);
        run(game::actor_e_strike);
        // A push writes 2 to target +0x1C from these globals; every case still turns exactly once.
        EXPECT_EQ(f32_at(es_target + 0x1C), k.pushes ? 2.0f : 0.0f);
        EXPECT_EQ(limits.size(), 1u);
    }
}

// Actor +0x80 starts at zero here, so there is no target.
TEST_F(TypeEStatesTest, StrikeWithoutATargetStillTurnsAndDecides) {
    put_u16(es_actor + 0xC8, 4200);
    cycle(true);
    dodge_state = 8;
    // With actor flag 0x8000 and random 1 the dodge starts 8 and then 15; without the flag and
    // with random 3 it starts 4 after the dodge.
    put_u32(es_actor, 0x8000);
    run(game::actor_e_strike);
    EXPECT_EQ(limits.size(), 1u);
    EXPECT_EQ(decisions, 1);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{8, 15}));
    put_u32(es_actor, 0);
    random = 3;
    run(game::actor_e_strike);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{8, 4}));

    // A target named in the actor but not sensed this step: the strike lands on nothing.
    put_u32(es_actor + 0x80, es_target);
    put_f32(0x800FC410, 100.0f);
    put_f32(0x800FC414, 1.0f);
    put_f32(0x800FC418, 1.0f);
    put_f32(es_sub + 0x54, 30.0f);
    put_f32(es_object + 0x118, 50.0f);
    cycle(false);
    run(game::actor_e_strike);
    EXPECT_EQ(limits.size(), 1u);
    EXPECT_EQ(f32_at(es_target + 0x1C), 0.0f);
}

TEST_F(TypeEStatesTest, BlendsSetTheTimeLimitsAndClearTheirFlags) {
    std::vector<std::pair<float, float>> blends;
    // The blend replacement returns from + to, so each limit below is a sum of the routine's two
    // arguments.
    fake(game::actor_blend, [&](std::uint8_t*, MipsContext* c) {
        const float from = std::bit_cast<float>(vexo::arg_u32(c, 2)), to = std::bit_cast<float>(vexo::arg_u32(c, 3));
        blends.push_back({from, to});
        vexo::set_fpr_f32(c, 0, from + to);
    });
    put_f32(0x800FC478, 90.0f);
    put_f32(0x800FC47C, 1.5f);
    put_f32(0x800FC480, 2.5f);
    struct Case {
        const char* what;
        MipsFunction routine;
        std::int8_t state;
        float limit, reaction;
        std::uint32_t actor_flags, object_flags;
    };
    // Each routine writes its limit to actor +0x64; only b in state 17 writes a reaction at
    // +0x174. a and c keep both flag words, b clears 0x8000 in the actor and 0x08000000 in the
    // object, and d clears only the object bit.
    const Case cases[] = {
        {"a", game::actor_e_blend_64a, 5, 180.0f, 0.0f, 0x8001, 0x08000001},
        {"b", game::actor_e_blend_64b, 5, 120.0f, 0.0f, 0x0001, 0x00000001},
        {"b in state 17", game::actor_e_blend_64b, 17, 120.0f, 105.0f, 0x0001, 0x00000001},
        {"c", game::actor_e_blend_64c, 18, 45.0f, 0.0f, 0x8001, 0x08000001},
        {"d", game::actor_e_blend_64d, 18, 90.0f, 0.0f, 0x8001, 0x00000001},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u8(es_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(es_actor, 0x8001);
        put_u32(es_object + 0x114, 0x08000001);
        put_f32(es_actor + 0x174, 0.0f);
        run(k.routine);
        EXPECT_EQ(f32_at(es_actor + 0x64), k.limit);
        EXPECT_EQ(f32_at(es_actor + 0x174), k.reaction);
        EXPECT_EQ(u32_at(es_actor), k.actor_flags);
        EXPECT_EQ(u32_at(es_object + 0x114), k.object_flags);
    }
    // 64c picks one of two floats by the low bit of its random number.
    put_u32(0x80102750, 0);
    // Called directly rather than through run, so the records of earlier calls are kept.
    call(game::actor_e_blend_64c, {es_object, es_actor});
    const float first = f32_at(0x8016A8C4);
    call(game::actor_e_blend_64c, {es_object, es_actor});
    EXPECT_TRUE(first == 1.5f || first == 2.5f);
    EXPECT_TRUE(f32_at(0x8016A8C4) == 1.5f || f32_at(0x8016A8C4) == 2.5f);
}

// A set global at 0x8016A8C0 gives 18 first; otherwise actor flag 0x8000 with an even draw gives
// 15, no flag with an even draw gives 18 and an odd draw gives 4. Every case turns once with the
// same limit.
TEST_F(TypeEStatesTest, RecoverChoosesItsNextStateAfterACycle) {
    struct Case {
        const char* what;
        std::uint32_t id_flag, actor_flags;
        std::int32_t random;
        std::uint32_t state;
    };
    const Case cases[] = {
        {"packed id 200 seen", 1, 0x8000, 1, 18},
        {"attack again", 0, 0x8000, 2, 15},
        {"even", 0, 0, 2, 18},
        {"odd", 0, 0, 1, 4},
    };
    // Set once because run does not reset the cycle byte.
    cycle(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_u32(0x8016A8C0, k.id_flag);
        put_u32(es_actor, k.actor_flags);
        random = k.random;
        run(game::actor_e_recover);
        EXPECT_EQ(started, std::vector<std::uint32_t>{k.state});
        EXPECT_EQ(limits, std::vector<float>{std::bit_cast<float>(0x3EB2B8C4u)});
    }
}

// Time +0x40 equal to the limit +0x64 (30) is not past it; 30.5 is, and with action 0 and random 1
// the wait starts 4.
TEST_F(TypeEStatesTest, WaitDecidesOnceItsTimeLimitIsPassed) {
    put_f32(es_actor + 0x64, 30.0f);
    put_f32(es_actor + 0x40, 30.0f);
    run(game::actor_e_wait);
    EXPECT_EQ(decisions, 0);
    EXPECT_EQ(looks, 1);
    put_f32(es_actor + 0x40, 30.5f);
    run(game::actor_e_wait);
    EXPECT_EQ(decisions, 1);
    EXPECT_EQ(started, std::vector<std::uint32_t>{4});
    action = 14;
    // A nonzero action is started as it is, again without a dodge.
    run(game::actor_e_wait);
    EXPECT_EQ(started, std::vector<std::uint32_t>{14});
    EXPECT_EQ(dodges, 0);
}

TEST_F(TypeEStatesTest, DecideStartsTheActionOrAtRandomWithoutDodging) {
    // Without a finished cycle decide starts nothing.
    run(game::actor_e_decide);
    EXPECT_TRUE(started.empty());
    cycle(true);
    random = 4;
    run(game::actor_e_decide);
    EXPECT_EQ(started, std::vector<std::uint32_t>{18});
    EXPECT_EQ(dodges, 0);
    action = 17;
    run(game::actor_e_decide);
    EXPECT_EQ(started, std::vector<std::uint32_t>{17});
}

// The home point is (100, -500, 20) and the ceiling is 30; the object stands at height 30 and z
// 20, so it is already at the ceiling and at home z.
TEST_F(TypeEStatesTest, ReturnHomeAimsAtTheCeilingHeight) {
    put_f32(0x8016A8B0, 100.0f);
    put_f32(0x8016A8B4, -500.0f);
    put_f32(0x8016A8B8, 20.0f);
    put_f32(es_ceiling, 30.0f);
    put_f32(es_object + 0x08, 0.0f);
    put_f32(es_object + 0x0C, 30.0f);
    put_f32(es_object + 0x10, 20.0f);
    put_f32(es_object + 0x20, 9.0f);
    put_f32(es_object + 0x24, 9.0f);
    // x moves to 50 and +0x1C follows, while the actor target at +0x54..+0x5C becomes the home
    // point with its height replaced by the ceiling, (100, 30, 20).
    run(game::actor_e_return_home);
    EXPECT_EQ(f32_at(es_object + 0x08), 50.0f);
    EXPECT_EQ(f32_at(es_object + 0x1C), 50.0f);
    EXPECT_EQ(f32_at(es_object + 0x20), 9.0f);  // already at the ceiling
    EXPECT_EQ(f32_at(es_object + 0x24), 9.0f);  // already at home z
    EXPECT_EQ(f32_at(es_actor + 0x54), 100.0f);
    EXPECT_EQ(f32_at(es_actor + 0x58), 30.0f);
    EXPECT_EQ(f32_at(es_actor + 0x5C), 20.0f);
    EXPECT_TRUE(started.empty());
    cycle(true);
    // Above the ceiling with a finished cycle: height 50, vertical speed -20 and state 13 started.
    put_f32(es_object + 0x0C, 100.0f);
    run(game::actor_e_return_home);
    EXPECT_EQ(f32_at(es_object + 0x0C), 50.0f);
    EXPECT_EQ(f32_at(es_object + 0x20), -20.0f);
    EXPECT_EQ(started, std::vector<std::uint32_t>{13});
}

TEST_F(TypeEStatesTest, TurnCycleTurnsOnlyWithATarget) {
    // No target at actor +0x80, so no turn is made.
    run(game::actor_e_turn_cycle);
    EXPECT_TRUE(limits.empty());
    put_u32(es_actor + 0x80, es_target);
    cycle(true);
    run(game::actor_e_turn_cycle);
    EXPECT_EQ(limits.size(), 1u);
    EXPECT_EQ(started, std::vector<std::uint32_t>{18});
}

TEST_F(TypeEStatesTest, MeterPlaysTheHurtScriptLeavesState15AndCountsTheOneShotDown) {
    std::vector<std::uint32_t> scripts;
    // One replacement records the script id from its second argument; the other only silences its
    // call.
    fake_at(0x002091FC, [&](std::uint8_t*, MipsContext* c) { scripts.push_back(vexo::arg_u32(c, 1)); });
    fake_at(0x00207B88, [](std::uint8_t*, MipsContext*) {});
    // 0x801647A4 holds the large record, which meter copies to actor +0x78 with 8 at +0x7C;
    // 0x8016A830 holds the last health seen.
    put_f32(0x800FC3C4, 8.0f);
    put_f32(0x800FC3C8, 100.0f);
    put_u32(0x801647A4, es_large);
    put_u32(0x8016A830, 1000);
    put_u32(es_actor + 0x04, 600);
    put_u8(es_actor + 0x34, 15);
    put_u32(es_actor + 0x1BC, 1);
    put_f32(es_actor + 0x44, 0.5f);
    // Health 600 after a saved 1000 plays the hurt script once and saves 600, and the meter shows
    // 60. State 15 with +0x1BC set starts 12, sets +0x11A to 0x100 and +0x37 to 1.
    run(game::actor_e_meter);
    EXPECT_EQ(u32_at(es_actor + 0x78), es_large);
    EXPECT_EQ(f32_at(es_actor + 0x7C), 8.0f);
    EXPECT_EQ(u32_at(0x8015B0A0 + 0x44), 60u);
    EXPECT_EQ(scripts, std::vector<std::uint32_t>{0x0044C510});
    EXPECT_EQ(started, std::vector<std::uint32_t>{12});
    EXPECT_EQ(u32_at(0x8016A830), 600u);
    EXPECT_EQ(u16_at(es_actor + 0x11A), 0x100);
    EXPECT_EQ(u8_at(es_actor + 0x37), 1);

    put_u16(es_actor + 0x11A, 0);
    put_u8(es_actor + 0x34, 13);
    put_u8(es_actor + 0x37, 0);
    put_f32(es_actor + 0x44, 2.0f);
    // Health unchanged and state 13: no script and no start, while the timer at +0x44 falls from 2
    // to 1.
    run(game::actor_e_meter);
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(u16_at(es_actor + 0x11A), 0);
    EXPECT_EQ(f32_at(es_actor + 0x44), 1.0f);
    EXPECT_EQ(u8_at(es_actor + 0x37), 0);
}

}  // namespace
}  // namespace behaviour_test
