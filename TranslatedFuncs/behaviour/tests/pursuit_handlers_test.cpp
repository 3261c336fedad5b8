// Pursuit type handlers: the meter of type 705, the rest cycle and reach test of the
// per-step control, the graded turn, the attack choice's cone, new animations after a
// cycle, the wait of the pursuit step, the path step's arrival and the chase step.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Calls the pursuit handlers one at a time on a fixed hunter object, with its actor block at
// +0x180, and checks what each handler writes and which callees it reaches. SetUp fakes the shared
// callees as recorders. started collects the state ids passed to the start routine, and turns
// collects the rate and angle of each clamped turn. The sensing fake records how it was asked and
// fills the caller's block with the first and second target fields the test has set. Each test
// sets those inputs, calls a handler and compares; clear() empties the recorders between cases but
// leaves the inputs and guest memory as they were.
constexpr std::uint32_t hunter = 0x80500000;
constexpr std::uint32_t hunter_actor = hunter + 0x180;
constexpr std::uint32_t hunted = 0x80520000;
constexpr std::uint32_t meter_record = 0x8015B0A0;

struct HunterTurn {
    float rate, angle;
};

class PursuitHandlerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(0x801647A4, hunted);
        put_f32(0x80104E78, 1.0f);
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), hunter);
            EXPECT_EQ(vexo::arg_u32(c, 1), hunter_actor);
            started.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            // The turn's rate and angle arrive in integer argument registers, so they are bit-cast
            // back to floats before being stored.
            turns.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
        // The block as the sensing leaves it: the first target and its angle, the second angle.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            // The block is the third argument. The offsets written below (+0x04 and +0x08 for the
            // first target, +0x44 to +0x68 for the second) are the ones the handlers read back.
            const std::uint32_t block = vexo::arg_u32(c, 2);
            // Stores the fourth argument and the first stack argument, so each test can check
            // which mode its handler asked the sensing for.
            sensed.push_back({vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)});
            vexo::store_u32(r, block + 0x04, first_target);
            vexo::store_f32(r, block + 0x08, first_angle);
            vexo::store_u32(r, block + 0x44, second_kind);
            vexo::store_u32(r, block + 0x48, second_target);
            vexo::store_f32(r, block + 0x4C, second_angle);
            vexo::store_f32(r, block + 0x68, second_distance);
        });
        fake(game::actor_helper_b, [this](std::uint8_t*, MipsContext* c) {
            ++attack_choices;
            // The returned id decides whether an attack state starts; tests choose it through
            // attack.
            vexo::return_s32(c, attack);
        });
        fake(game::actor_helper_c, [this](std::uint8_t*, MipsContext*) { ++random_turns; });
    }
    // Resets only the recorders; first_target, the angles, attack and guest memory carry over to
    // the next case.
    void clear() {
        started.clear();
        turns.clear();
        sensed.clear();
        attack_choices = random_turns = 0;
    }

    std::uint32_t first_target = 0, second_target = 0, second_kind = 0;
    float first_angle = 0.0f, second_angle = 0.0f, second_distance = 0.0f;
    std::int32_t attack = 0;
    std::vector<std::uint32_t> started;
    std::vector<HunterTurn> turns;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sensed;
    int attack_choices = 0, random_turns = 0;
};

TEST_F(PursuitHandlerTest, Type705ShowsItsValueOnTheMeterAndClearsItWhenOutOfPlay) {
    struct Case {
        std::uint16_t type_id;
        std::int32_t value, maximum;
        std::uint32_t level;  // 0xEEEE: not written
    };
    // With 100.0 here, 50 of 200 gives 25 and 1 of 3 gives 33, so the fraction is scaled by this
    // value and truncated. -5 gives 0, so the level does not go below zero.
    put_f32(0x800FBFD0, 100.0f);
    for (const Case& k : {Case{705, -5, 100, 0}, Case{705, 50, 200, 25}, Case{705, 1, 3, 33},
                          Case{704, 50, 200, 0xEEEE}}) {
        SCOPED_TRACE(std::to_string(k.type_id) + " value " + std::to_string(k.value));
        // The sentinel is rewritten on each pass, so a type that writes nothing, such as 704, is
        // caught.
        put_u32(meter_record + 0x44, 0xEEEE);
        put_u16(hunter + 0xF8, k.type_id);
        put_u32(hunter_actor + 0x04, static_cast<std::uint32_t>(k.value));
        put_u32(hunter_actor + 0x08, static_cast<std::uint32_t>(k.maximum));
        call(game::actor_pursuit_control, {hunter, hunter_actor});
        EXPECT_EQ(u32_at(meter_record + 0x44), k.level);
    }

    // Out of play: the shown object is cleared and nothing else happens.
    put_u16(hunter + 0xF8, 705);
    // A value of 0 takes the out-of-play path, while the -5 above still wrote a level.
    put_u32(hunter_actor + 0x04, 0);
    put_u32(meter_record + 0x40, 0x80600000);
    // State 3 with +0x1A4 and +0x37 set starts the rest state in the next test. Here no state
    // starts and the actor word stays 0, so the out-of-play path returns before that step.
    put_u8(hunter_actor + 0x34, 3);
    put_u32(hunter_actor + 0x1A4, 1);
    put_u8(hunter_actor + 0x37, 1);
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(u32_at(meter_record + 0x40), 0u);
    EXPECT_EQ(u32_at(meter_record + 0x44), 0xEEEEu);
    EXPECT_EQ(u32_at(hunter_actor), 0u);
    EXPECT_TRUE(started.empty());
}

TEST_F(PursuitHandlerTest, ControlRunsTheRestCycleAndTheReachTestOutsideState0) {
    put_u16(hunter + 0xF8, 100);
    put_u32(hunter_actor + 0x04, 10);
    // 2.0 separates a long rest from a short one: a timer of 3.0 raises the ready byte and keeps
    // its value, while 0.25 is counted down instead.
    put_f32(0x800FBFD4, 2.0f);
    int reach_tests = 0;
    std::uint32_t in_reach = 0, variant_alert = 1;
    fake(game::actor_target_in_range, [&](std::uint8_t*, MipsContext* c) {
        // The reach test is asked with no slot for the measured distance.
        EXPECT_EQ(vexo::arg_u32(c, 2), 0u);
        ++reach_tests;
        vexo::return_s32(c, static_cast<std::int32_t>(in_reach));
    });
    fake(game::actor_variant_mask_test, [&](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(variant_alert));
    });

    // State 0: the flags, the ready pair and the reach test stay as they are.
    put_u8(hunter_actor + 0x34, 0);
    put_u32(hunter_actor + 0x1A4, 1);
    put_u8(hunter_actor + 0x37, 1);
    put_f32(hunter_actor + 0x44, 0.5f);
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(u32_at(hunter_actor), 0u);
    EXPECT_EQ(f32_at(hunter_actor + 0x44), 0.5f);
    EXPECT_EQ(reach_tests, 0);

    // Ready: the timer runs out and the rest state starts; the reach test finds nothing.
    put_u8(hunter_actor + 0x34, 3);
    // The 0.5 timer ends at 0, not below. Entering the rest sets 0x80000 in the actor word and
    // clears the ready byte at +0x37.
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(u32_at(hunter_actor), 0x80000u);
    EXPECT_EQ(f32_at(hunter_actor + 0x44), 0.0f);
    EXPECT_EQ(u8_at(hunter_actor + 0x37), 0);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(reach_tests, 1);

    // Not ready with a long rest: ready again, alerted, the alert point taken from the last.
    clear();
    put_u32(hunter_actor + 0x1A4, 0);
    put_f32(hunter_actor + 0x44, 3.0f);
    put_f32(hunter_actor + 0x174, 5.0f);
    put_f32(0x8010594C, 7.0f);
    put_f32(0x80105950, 8.0f);
    put_f32(0x80105954, 9.0f);
    in_reach = 1;
    // With the reach test finding the target and the variant test answering 1, states 12 and 6
    // start in that order. The actor word loses 0x80000, +0x174 is zeroed, and the three floats at
    // 0x8010594C are copied to 0x80105940.
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(u32_at(hunter_actor), 0u);
    EXPECT_EQ(u8_at(hunter_actor + 0x37), 1);
    EXPECT_EQ(f32_at(hunter_actor + 0x44), 3.0f);
    EXPECT_EQ(f32_at(hunter_actor + 0x174), 0.0f);
    EXPECT_EQ((std::vector<float>{f32_at(0x80105940), f32_at(0x80105944), f32_at(0x80105948)}),
              (std::vector<float>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(started, (std::vector<std::uint32_t>{12, 6}));

    // Not ready with a short rest: the timer counts down to 0, never below.
    clear();
    put_u8(hunter_actor + 0x37, 0);
    put_f32(hunter_actor + 0x44, 0.25f);
    in_reach = 0;
    // 0.25 is not above 2.0, so it is counted down and clamped at 0, and the ready byte stays 0.
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(f32_at(hunter_actor + 0x44), 0.0f);
    EXPECT_EQ(u8_at(hunter_actor + 0x37), 0);

    // A cooldown holds the reach test off and clears the no-waypoint word.
    clear();
    reach_tests = 0;
    put_f32(hunter_actor + 0x1A8, 0.5f);
    put_u32(hunter_actor + 0x1A4, 1);
    // The cooldown at +0x1A8 falls from 0.5 to -0.5 in one call. Because it was positive on entry,
    // the reach test is skipped although the state is still 3.
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(f32_at(hunter_actor + 0x1A8), -0.5f);
    EXPECT_EQ(u32_at(hunter_actor + 0x1A4), 0u);
    EXPECT_EQ(reach_tests, 0);

    // In the attack state there is no reach test.
    put_u8(hunter_actor + 0x34, 6);
    // The cooldown is now negative, so state 6 alone accounts for the skipped test.
    call(game::actor_pursuit_control, {hunter, hunter_actor});
    EXPECT_EQ(reach_tests, 0);
}

TEST_F(PursuitHandlerTest, GradedTurnRisesPastTheThresholdUpToTheMost) {
    put_f32(0x800FBFE4, 1.0f);   // base
    put_f32(0x800FBFE8, 0.5f);   // threshold
    put_f32(0x800FBFEC, 2.0f);   // scale
    put_f32(0x800FBFF0, 0.5f);   // most
    put_f32(0x800FBFF4, 3.0f);   // target rate
    put_f32(0x800FBFF8, 10.0f);  // the set without a first target: base
    put_f32(0x800FBFFC, 100.0f);
    put_f32(hunter_actor + 0x40, 0.0f);
    put_f32(hunter_actor + 0x64, 1.0f);
    // With a first target the turn follows the first angle and the first set of constants, and the
    // sensing is asked with 1 and 1.
    first_target = 0x80600000;
    for (float angle : {0.5f, -0.5f, 0.25f, 0.625f, -0.75f, 4.0f}) {
        SCOPED_TRACE(angle);
        clear();
        first_angle = angle;
        call(game::actor_turn_anim_step, {hunter, hunter_actor});
        const float size = angle < 0 ? -angle : angle;
        // The sign is ignored. Sizes up to the 0.5 threshold keep the base 1.0, 0.625 gives 1.5,
        // and both 0.75 and 4.0 give 2.0, so the rise stops there.
        const float expected = size <= 0.5f ? 1.0f : size == 0.625f ? 1.5f : 2.0f;
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0].rate, expected);
        EXPECT_EQ(turns[0].angle, angle);
        EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}}));
    }
    clear();
    // Without a first target the handler turns toward the second angle, -0.125, at the other set's
    // base rate of 10.0; the 4.0 left in first_angle is not used.
    first_target = 0;
    second_angle = -0.125f;
    call(game::actor_turn_anim_step, {hunter, hunter_actor});
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].rate, 10.0f);
    EXPECT_EQ(turns[0].angle, -0.125f);
}

TEST_F(PursuitHandlerTest, TurnAnimStepChoosesAnAnimationAfterACycleForTheFirstVariantOnly) {
    std::int32_t selected = 0;
    int selections = 0;
    fake(game::tabsel_entry_106e80, [&](std::uint8_t*, MipsContext* c) {
        ++selections;
        vexo::return_s32(c, selected);
    });
    fake(game::obj_anim_pick, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(static_cast<std::int32_t>(vexo::arg_u32(c, 2)), -1);
        // Answers the table entry minus 4000, so a selected 4007 becomes index 7. The -1 third
        // argument is checked on every pick.
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)) - 4000);
    });
    struct Case {
        std::int8_t variant;
        std::int32_t selected;
        std::uint16_t anim;
        std::uint8_t index;
    };
    for (const Case& k : {Case{0, 4007, 4007, 7}, Case{0, -1, 1234, 0xFF}, Case{1, 4007, 1234, 0xFF}}) {
        SCOPED_TRACE(std::to_string(k.variant) + " " + std::to_string(k.selected));
        selections = 0;
        selected = k.selected;
        put_u8(hunter_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        // Each pass starts again from animation 1234, index 0xFF, count 2, actor word 0x81 and
        // byte +0x122 set to 1, so every write seen comes from this call.
        put_u16(hunter_actor + 0xC8, 1234);
        put_u8(hunter_actor + 0xCA, 0xFF);
        put_u8(hunter_actor + 0xCB, 2);
        put_u32(hunter_actor, 0x81);
        put_u8(hunter + 0x122, 1);
        call(game::actor_turn_anim_step, {hunter, hunter_actor});
        // Only variant 0 consults the selector, and a selection of -1 leaves the animation and
        // index as they were.
        EXPECT_EQ(selections, k.variant == 0 ? 1 : 0);
        EXPECT_EQ(u16_at(hunter_actor + 0xC8), k.anim);
        EXPECT_EQ(u8_at(hunter_actor + 0xCA), k.index);
        // Whatever the variant, the count at +0xCB is zeroed and bit 0 of the actor word is
        // cleared (0x81 becomes 0x80). Byte +0x122 drops to 0, and +0x123 and +0x137 become 1.
        EXPECT_EQ(u8_at(hunter_actor + 0xCB), 0);
        EXPECT_EQ(u32_at(hunter_actor), 0x80u);
        EXPECT_EQ(u8_at(hunter + 0x122), 0);
        EXPECT_EQ(u8_at(hunter + 0x123), 1);
        EXPECT_EQ(u8_at(hunter + 0x137), 1);
    }
}

TEST_F(PursuitHandlerTest, AimStepAttacksOnlyWithinItsConeAndWithAnAttackId) {
    // These two values bound the cone from -0.5 to 0.25: -0.5 is inside, while -0.5625 and 0.3 are
    // outside, so the two sides differ.
    put_f32(0x800FC020, 0.5f);
    put_f32(0x800FC024, 0.25f);
    first_target = 0x80600000;
    struct Case {
        float angle;
        std::int32_t attack;
        std::uint32_t no_waypoint;
        int choices;
        std::vector<std::uint32_t> started;
        std::uint32_t v0;
    };
    const Case cases[] = {
        {-0.5f, 14, 0, 1, {14}, 1},  // exactly at the negative bound
        {0.25f, 18, 1, 1, {18}, 1},
        {-0.5625f, 14, 0, 0, {4}, 0},
        {0.3f, 14, 1, 0, {}, 0},
        {0.0f, 15, 0, 1, {4}, 0},  // not an attack id
        {0.0f, 0, 1, 1, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        clear();
        first_angle = k.angle;
        attack = k.attack;
        put_u8(hunter_actor + 0x35, 3);
        put_u32(hunter_actor + 0x1A4, k.no_waypoint);
        // Outside the cone, or with an id that starts no attack (15 or 0), state 4 starts unless
        // the no-waypoint word is 1, in which case nothing starts. The attack choice is asked only
        // inside the cone. v0 is 1, and +0x35 becomes 0xFF, only when an attack starts.
        call(game::actor_aim_step, {hunter, hunter_actor});
        EXPECT_EQ(attack_choices, k.choices);
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(v0(), k.v0);
        EXPECT_EQ(u8_at(hunter_actor + 0x35), k.v0 == 1 ? 0xFF : 3);
        // The aim step asks the sensing with 0 and 1.
        EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
    }
    // Without a first target the attack choice is never asked.
    clear();
    first_target = 0;
    first_angle = 0.0f;
    call(game::actor_aim_step, {hunter, hunter_actor});
    EXPECT_EQ(attack_choices, 0);
}

TEST_F(PursuitHandlerTest, PursuitStepRestsAfterAnAttackAndCountsItsWaitEitherWay) {
    fake(game::obj_vector_delta, [](std::uint8_t*, MipsContext*) {});
    fake(game::actor_pursuit_pitch, [](std::uint8_t*, MipsContext*) {});
    // The blend answers its start value.
    fake(game::actor_blend, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, std::bit_cast<float>(vexo::arg_u32(c, 2)));
    });
    put_u8(hunter_actor + 0x37, 1);
    put_f32(hunter_actor + 0x64, 58.5f);
    attack = 0;
    // With no attack id the step only counts its wait: +0x64 goes from 58.5 to 59.5, and the ready
    // byte is untouched.
    call(game::actor_pursuit_step, {hunter, hunter_actor});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(f32_at(hunter_actor + 0x64), 59.5f);
    EXPECT_EQ(u8_at(hunter_actor + 0x37), 1);

    attack = 16;
    call(game::actor_pursuit_step, {hunter, hunter_actor});
    // An attack starts its own state and then state 10. The ready byte clears, the rest timer at
    // +0x44 becomes 90.0, and the wait at +0x64 starts again at 0.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{16, 10}));
    EXPECT_EQ(u8_at(hunter_actor + 0x35), 0xFF);
    EXPECT_EQ(u8_at(hunter_actor + 0x37), 0);
    EXPECT_EQ(f32_at(hunter_actor + 0x44), 90.0f);
    EXPECT_EQ(f32_at(hunter_actor + 0x64), 0.0f);
}

TEST_F(PursuitHandlerTest, PathStepStopsAtAStopWaypointAndStepsOnAtOthers) {
    put_f32(0x800FC054, 2.0f);  // arrival at a waypoint outside state 3
    put_f32(0x800FC05C, 1.0f);
    put_f32(0x800FC058, 50.0f);
    const std::uint32_t element = 0x80610000;
    int advances = 0;
    std::uint32_t held = element;
    // The path element is looked up through the actor's reference at +0x94; held lets a case
    // supply no element at all.
    fake(game::world_ref_elem, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), hunter_actor + 0x94);
        vexo::return_s32(c, static_cast<std::int32_t>(held));
    });
    fake(game::world_ref_advance, [&](std::uint8_t*, MipsContext*) { ++advances; });
    struct Case {
        std::int8_t state;
        std::uint32_t kind;
        float distance;
        std::uint16_t element_flags;
        std::vector<std::uint32_t> started;
        int advances, random_turns;
        // Every case but the last uses this element, so its flags word at +0x14 is what the stop
        // test reads.
        std::uint32_t element = 0x80610000;
    };
    const Case cases[] = {
        {4, 4, 2.0f, 0x1, {11}, 0, 0},
        {4, 4, 2.0f, 0x2, {}, 1, 1},
        {3, 4, 2.0f, 0x0, {4}, 0, 1},  // in state 3 the waypoint must be nearer
        {4, 0, 2.0f, 0x1, {}, 0, 1},   // not a waypoint
        {4, 4, 2.0f, 0x1, {}, 1, 1, 0},  // a path the level does not hold: no stop mark to read
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.state) + " " + std::to_string(k.element_flags) + " " + std::to_string(k.element));
        clear();
        advances = 0;
        held = k.element;
        second_kind = k.kind;
        second_distance = k.distance;
        put_u16(element + 0x14, k.element_flags);
        put_u8(hunter_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(hunter_actor + 0x37, 2);
        // Kind 4 at distance 2.0 counts as an arrival outside state 3. Element flag 0x1 then
        // starts state 11 and stops there, while any other flag advances the path and turns at
        // random. In state 3 the same waypoint starts state 4. Kind 0, or no element, only turns
        // at random, and no element also advances.
        call(game::actor_path_step, {hunter, hunter_actor, 0, 2});
        EXPECT_EQ(started, k.started);
        EXPECT_EQ(advances, k.advances);
        EXPECT_EQ(random_turns, k.random_turns);
        // This step asks the sensing with 1 and 2.
        EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}}));
    }
}

TEST_F(PursuitHandlerTest, ChaseStepInReachFleesOrTurnsAndOutOfReachAttacksOrRuns) {
    std::uint32_t in_reach = 0;
    // Replaces the pursuit sensing itself, so only the target fields written here reach the chase
    // step.
    fake(game::actor_pursuit_sense, [this](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t block = vexo::arg_u32(c, 2);
        vexo::store_u32(r, block + 0x04, first_target);
        vexo::store_f32(r, block + 0x08, first_angle);
        vexo::store_u32(r, block + 0x48, second_target);
        vexo::store_f32(r, block + 0x4C, second_angle);
    });
    fake(game::actor_target_in_range, [&](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(in_reach));
    });
    // 12.0 is the cooldown later seen at +0x1A8, and 0.75 is the turn rate seen below.
    put_f32(0x800FC068, 12.0f);
    put_f32(0x800FC06C, 0.75f);
    put_f32(0x800FC070, 100.0f);
    put_f32(0x800FC060, 1.0f);
    put_f32(0x800FC064, 1.0f);
    second_angle = 0.5f;

    // In reach, a waypoint found, no second target: neither a turn nor a state.
    in_reach = 1;
    put_u32(hunter_actor + 0x1A4, 0);
    call(game::actor_chase_step, {hunter, hunter_actor});
    EXPECT_TRUE(turns.empty());
    EXPECT_TRUE(started.empty());

    // A second target turns the hunter toward the second angle 0.5 at rate 0.75.
    second_target = hunted;
    call(game::actor_chase_step, {hunter, hunter_actor});
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].rate, 0.75f);
    EXPECT_EQ(turns[0].angle, 0.5f);

    clear();
    // With the no-waypoint word set, the in-reach branch starts state 7 and sets the cooldown at
    // +0x1A8 to 12.0 instead of turning.
    put_u32(hunter_actor + 0x1A4, 1);
    call(game::actor_chase_step, {hunter, hunter_actor});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(f32_at(hunter_actor + 0x1A8), 12.0f);
    EXPECT_TRUE(turns.empty());

    // Out of reach: an attack within the cone, else the run.
    clear();
    in_reach = 0;
    first_target = 0x80600000;
    attack = 17;
    // A first angle of 0 lies in the cone, so the attack choice answers 17 and that state starts.
    call(game::actor_chase_step, {hunter, hunter_actor});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{17}));
    clear();
    first_angle = -1.5f;
    // -1.5 falls outside the cone, so the choice is skipped and state 4 starts.
    call(game::actor_chase_step, {hunter, hunter_actor});
    EXPECT_EQ(attack_choices, 0);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{4}));
}

TEST_F(PursuitHandlerTest, PitchLeansAndClimbsForTheSecondVariantOnlyAndRedrawsItsTimer) {
    const std::uint32_t block = 0x80540000, step = 0x80541000, other = 0x80620000;
    put_f32(0x800FBF60, 0.25f);
    put_f32(0x800FBF64, 2.0f);
    put_f32(0x800FBF68, -2.0f);
    put_f64(0x800FBF70, 0.5);
    put_f32(0x800FBF78, 0.5f);
    put_f32(0x800FBF7C, -0.5f);
    put_f64(0x800FBF80, 2.0);
    put_f32(0x800FBF88, 0.3f);
    put_f32(0x800FBF8C, -0.3f);
    put_f32(0x800FBF90, 4.0f);
    // The block holds the second record: angle 0.25 at +0x4C, 2.0 at +0x60, kind 2 at +0x44 and
    // other as its target. The turn angle 0.25 checked below comes from here.
    put_f32(block + 0x4C, 0.25f);
    put_f32(block + 0x60, 2.0f);
    put_u32(block + 0x44, 2);
    put_u32(block + 0x48, other);
    put_f32(step + 0x18, 4.0f);
    // other has variant 0, which matches the hunter only in the first pass. The timer at +0x180 is
    // redrawn only when the variants differ.
    put_u8(other + 0x180 + 0x187, 0);
    std::vector<float> limited;
    std::vector<std::vector<float>> approached;
    fake(game::math_limit, [&](std::uint8_t*, MipsContext* c) {
        limited = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))};
        vexo::set_fpr_f32(c, 0, 3.0f);
    });
    fake(game::math_approach, [&](std::uint8_t*, MipsContext* c) {
        approached.push_back({vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));
    });
    // The redraw asks for a value between 0.0 and the step's 4.0 at +0x18, and the 1.5 returned
    // becomes the new timer.
    fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.0f);
        EXPECT_EQ(vexo::fpr_f32(c, 14), 4.0f);
        vexo::set_fpr_f32(c, 0, 1.5f);
    });
    for (std::int8_t variant : {0, 1}) {
        SCOPED_TRACE(variant);
        clear();
        limited.clear();
        approached.clear();
        put_u8(hunter_actor + 0x187, static_cast<std::uint8_t>(variant));
        put_f32(hunter + 0x20, 0.5f);
        put_f32(hunter_actor + 0x180, 5.0f);
        call(game::actor_pursuit_pitch, {hunter, hunter_actor, block, step});
        ASSERT_EQ(turns.size(), 1u);
        // The rate is compared by its bits, so the exact float is required, and it is the same for
        // both variants.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(turns[0].rate), 0x3E0EFA36u);
        EXPECT_EQ(turns[0].angle, 0.25f);
        if (variant == 1) {
            // The limit receives +0x20's 0.5, then 2.0 and 1.0. The two approach calls move the
            // tilts at +0x160 and +0x164 toward -0.5 and 0.3, and because the fake returns its
            // target, those values are stored as they are.
            EXPECT_EQ(limited, (std::vector<float>{0.5f, 2.0f, 1.0f}));
            EXPECT_EQ(f32_at(hunter + 0x20), 2.0f);  // the limit's answer held at the fastest climb
            EXPECT_EQ(approached, (std::vector<std::vector<float>>{{-0.5f, std::bit_cast<float>(0x3DB2B8C4u)},
                                                                   {0.3f, std::bit_cast<float>(0x3E32B8C4u)}}));
            EXPECT_EQ(f32_at(hunter_actor + 0x160), -0.5f);
            EXPECT_FLOAT_EQ(f32_at(hunter_actor + 0x164), 0.3f);
            EXPECT_EQ(f32_at(hunter_actor + 0x180), 1.5f);  // facing another variant
        } else {
            // Variant 0 makes no limit or approach call and leaves +0x20 at 0.5.
            EXPECT_TRUE(limited.empty());
            EXPECT_TRUE(approached.empty());
            EXPECT_EQ(f32_at(hunter + 0x20), 0.5f);
            EXPECT_EQ(f32_at(hunter_actor + 0x180), 5.0f);  // the same variant
        }
    }
}

TEST_F(PursuitHandlerTest, RelaxLevelsTheTiltsAndRaisesTheReadyFlagBelowZero) {
    // 0.125 is the rate passed to each levelling call.
    put_f32(0x800FBFB0, 0.125f);
    int relaxed = 0;
    fake(game::math_approach_b, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 14), 0.125f);
        ++relaxed;
        vexo::set_fpr_f32(c, 0, 0.0f);
    });
    struct Case {
        std::int8_t variant, state;
        float rest;
        int relaxed;
        std::uint8_t ready;
        float rest_after;
    };
    // In every case the rest timer ends 1.0 lower. In the first case 0.5 goes to -0.5, which
    // raises the ready byte, and no levelling call is made. In the other two cases 1.5 goes to 0.5
    // and 1.0 goes to 0.0; neither falls below zero, so the byte stays 0 and both tilts are
    // levelled.
    for (const Case& k : {Case{1, 4, 0.5f, 0, 1, -0.5f}, Case{1, 3, 1.5f, 2, 0, 0.5f}, Case{0, 4, 1.0f, 2, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(k.variant) + " " + std::to_string(k.state));
        relaxed = 0;
        put_u8(hunter_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        put_u8(hunter_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(hunter_actor + 0x37, 0);
        put_f32(hunter_actor + 0x44, k.rest);
        call(game::actor_pursuit_relax, {hunter, hunter_actor});
        EXPECT_EQ(relaxed, k.relaxed);
        EXPECT_EQ(u8_at(hunter_actor + 0x37), k.ready);
        EXPECT_EQ(f32_at(hunter_actor + 0x44), k.rest_after);
    }
}

}  // namespace
}  // namespace behaviour_test
