// The hovering type: set-up, the frame hook's home reset and strike, tilt and the scale
// pulse, the flight's speed, wobbling home height and decisions, the orbit pick, settling,
// slowing down, drifting and the climb limit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives routines of a hovering object at fixed image addresses against an object record, its
// actor 0x180 bytes further on, a sub-record linked from the object, an aim target and, for the
// tail routine, a caller's block and step record. The fixture fakes each helper the routines call
// so that it records its arguments and returns a value the test picks: approaches land on their
// target at once, random draws return their upper bound, and the step helper writes a chosen kind,
// target, angle, climb and distances. Each test sets constants and actor fields, calls one routine
// through call_at, then reads back the started states, the recorded calls and the fields written.
constexpr std::uint32_t hover_object = 0x80300000;
// The actor sits right after the object record; the aim target's own actor is likewise at
// hover_target + 0x180, as the strike test expects.
constexpr std::uint32_t hover_actor = hover_object + 0x180;
constexpr std::uint32_t hover_sub = 0x80310000;
constexpr std::uint32_t hover_target = 0x80320000;
// The block and step record are passed only to the tail routine at 0x0029D1B8, as its third and
// fourth arguments.
constexpr std::uint32_t hover_block = 0x80330000;
constexpr std::uint32_t hover_step = 0x80331000;

// One recorded call to math_approach or math_limit: the current value, the target, and the rate
// argument as raw bits, so tests compare it with std::bit_cast of a float or with a raw word.
struct HoverApproach {
    float value, target;
    std::uint32_t rate;
};

class HoverObjectTest : public testkit::GameTest {
protected:
    // Links the sub-record at object +0x18, where the routines find fields such as the mode at
    // +0x76 and the reach at +0x5C, and sets the word at 0x80104E78, which the mover fixture names
    // frame_time, to 1, so a timer stepped by it moves one unit per call, as 1.5 to 0.5 in the
    // offsets test.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(hover_object + 0x18, hover_sub);
        put_f32(0x80104E78, 1.0f);
        // Only the third argument, the state id, is kept; tests compare this list with the states
        // they expect to start.
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
        // Approaches reach their target at once, and are recorded.
        fake(game::math_approach, [this](std::uint8_t*, MipsContext* c) {
            approaches.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), vexo::arg_u32(c, 2)});
            vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));
        });
        // The step helper fills a record 0x44 bytes past its third argument with the test's kind,
        // target, angle, climb, distance and flat distance, so each test steers a routine's
        // decisions through these fields alone.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t second = vexo::arg_u32(c, 2) + 0x44;
            vexo::store_u32(r, second + 0x00, static_cast<std::uint32_t>(kind));
            vexo::store_u32(r, second + 0x04, target);
            vexo::store_f32(r, second + 0x08, angle);
            vexo::store_f32(r, second + 0x1C, climb);
            vexo::store_f32(r, second + 0x24, distance);
            vexo::store_f32(r, second + 0x40, flat_distance);
        });
        fake(game::obj_vector_delta,
             [](std::uint8_t* r, MipsContext* c) { vexo::store_f32(r, vexo::arg_u32(c, 2) + 0x18, 1.5f); });
        // Records the limit call and returns `limited` whatever its inputs, so a test sets the raw
        // result and checks the clamp the routine applies afterwards, as 8 becoming 6 in the climb
        // test.
        fake(game::math_limit, [this](std::uint8_t*, MipsContext* c) {
            limits.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), vexo::arg_u32(c, 2)});
            vexo::set_fpr_f32(c, 0, limited);
        });
        // The turn helper receives its speed and angle as floats in integer argument registers, so
        // they are bit-cast back; the pair is recorded and nothing is returned.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            turns.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
        // Records each cosine argument, which shows the time products a routine builds, and
        // returns `cosine`, so the wave's value is fixed per test.
        fake(game::cosf, [this](std::uint8_t*, MipsContext* c) {
            cosines.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, cosine);
        });
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        // Random draws record their bounds and return the upper one, so every random phase, timer
        // and offset comes out at its maximum.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
            vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));
        });
        // These two return the test's floor and ceiling, which the flight compares the wobbling
        // home height against.
        fake(game::obj_kind1_word_40, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, floor); });
        fake(game::obj_floor_rec136_f20, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, ceiling); });
    }
    // Empties the recorded calls between cases; image memory and the steering fields are kept, so
    // each case sets every field it depends on.
    void clear() {
        started.clear();
        approaches.clear();
        limits.clear();
        turns.clear();
        cosines.clear();
        draws.clear();
    }
    // The approach whose target landed at `at`, read back.
    float approached(std::uint32_t at) const { return f32_at(at); }

    // Values the step fake writes on each call. Both distances default to 100, beyond every reach
    // the tests use (15, 20 and 50), and the ceiling to 1000.
    std::int32_t kind = 0;
    std::uint32_t target = 0;
    float angle = 0.0f, climb = 0.0f, distance = 100.0f, flat_distance = 100.0f;
    float limited = 0.0f, cosine = 0.0f, floor = 0.0f, ceiling = 1000.0f;
    std::vector<std::uint32_t> started;
    std::vector<HoverApproach> approaches, limits;
    std::vector<std::pair<float, float>> turns, draws;
    std::vector<float> cosines;
};

// The set-up routine stores 0x0029CC7C, the frame hook tested next, at actor +0x14C and draws a
// phase in [0, 40] from 0x800FBF00; because draws return their top, it stores 40 at actor +0x40.
// It zeroes +0x160 and +0x17C, copies 0.3 into +0x16C, and copies the object's 1.25 at +0x50 into
// +0x170, which the scale tests treat as the base scale.
TEST_F(HoverObjectTest, SetUpInstallsTheHookAndStartsAtARandomPhase) {
    put_f32(0x800FBF00, 40.0f);
    put_f32(0x800FBF04, 0.3f);
    put_f32(hover_object + 0x50, 1.25f);
    put_f32(hover_actor + 0x160, 9.0f);
    put_f32(hover_actor + 0x17C, 9.0f);
    call_at(0x0029CD3C, {hover_object, hover_actor});
    EXPECT_EQ(u32_at(hover_actor + 0x14C), 0x0029CC7Cu);
    EXPECT_EQ(draws, (std::vector<std::pair<float, float>>{{0.0f, 40.0f}}));
    EXPECT_EQ(f32_at(hover_actor + 0x40), 40.0f);
    EXPECT_EQ(f32_at(hover_actor + 0x160), 0.0f);
    EXPECT_EQ(f32_at(hover_actor + 0x16C), 0.3f);
    EXPECT_EQ(f32_at(hover_actor + 0x17C), 0.0f);
    EXPECT_EQ(f32_at(hover_actor + 0x170), 1.25f);
}

// The hook copies the position at actor +0xA0..+0xA8 into home at +0xB0..+0xB8 whenever the word
// at 0x8012708C is non-zero. It strikes only when the word at 0x80126FF0 equals the aim target at
// actor +0x88 and the state byte at +0x34 is 16: it calls the target's hook with the target, its
// actor and a five-word block, then starts state 6.
TEST_F(HoverObjectTest, TheFrameHookResetsHomeAndStrikesTheWatchedAimTargetInTheAttackState) {
    std::vector<std::vector<std::uint32_t>> hits;
    // The hook call's third argument points at a five-word block, which is copied out here so its
    // contents can be compared.
    fake(game::obj_call_hook_148, [&](std::uint8_t* r, MipsContext* c) {
        std::vector<std::uint32_t> hit{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        for (std::uint32_t i = 0; i < 5; ++i) hit.push_back(vexo::load_u32(r, vexo::arg_u32(c, 2) + 4 * i));
        hits.push_back(hit);
    });
    struct Case {
        const char* what;
        std::uint32_t send_home, watched, aim_target;
        std::int8_t state;
        bool home_reset, strikes;
    };
    const Case cases[] = {
        {"nothing watched, sent home", 1, 0, 0, 16, true, false},
        {"strike", 0, hover_target, hover_target, 16, false, true},
        {"strike after going home", 1, hover_target, hover_target, 16, true, true},
        {"another state", 0, hover_target, hover_target, 15, false, false},
        {"another aim target", 0, hover_target, hover_target + 0x400, 16, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        hits.clear();
        put_u32(0x8012708C, k.send_home);
        put_u32(0x80126FF0, k.watched);
        put_u32(hover_actor + 0x88, k.aim_target);
        put_u8(hover_actor + 0x34, static_cast<std::uint8_t>(k.state));
        for (std::uint32_t i = 0; i < 3; ++i) {
            // A position of 1, 2, 3 against a home of -1 makes the copy visible on each axis.
            put_f32(hover_actor + 0xA0 + 4 * i, 1.0f + i);
            put_f32(hover_actor + 0xB0 + 4 * i, -1.0f);
        }
        call_at(0x0029CC7C, {hover_object, hover_actor});
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(f32_at(hover_actor + 0xB0 + 4 * i), k.home_reset ? 1.0f + i : -1.0f);
        ASSERT_EQ(hits.size(), k.strikes ? 1u : 0u);
        EXPECT_EQ(started, k.strikes ? std::vector<std::uint32_t>{6} : std::vector<std::uint32_t>{});
        if (k.strikes) {
            EXPECT_EQ(hits[0], (std::vector<std::uint32_t>{hover_target, hover_target + 0x180, hover_object, 512,
                                                           0x41CCCCCC, 128, 0}));
        }
    }
}

// Constants for the tilt and scale routine, a base scale of 2 at +0x170 and an active actor. The
// offset timer starts at 10, so no redraw happens within a test's calls.
class HoverScaleTest : public HoverObjectTest {
protected:
    void SetUp() override {
        HoverObjectTest::SetUp();
        put_f64(0x800FBE20, 0.5);
        put_f32(0x800FBE28, 0.4f);
        put_f32(0x800FBE2C, -0.3f);
        put_f32(0x800FBE30, 2.0f);
        put_f64(0x800FBE38, 1.5);
        put_f64(0x800FBE40, 0.5);
        put_f32(0x800FBE48, 1.0f);
        put_f32(0x800FBE4C, 0.75f);
        put_f32(0x800FBE50, 0.01f);
        put_f32(0x800FBE54, 0.02f);
        put_f32(hover_actor + 0x170, 2.0f);
        put_u32(hover_actor + 0x04, 1);
        put_f32(hover_actor + 0x17C, 10.0f);
    }
    void tilt_scale() { call_at(0x0029C540, {hover_object, hover_actor}); }
};

// The first approach is the tilt, minus half the climb speed at object +0x20, held in [-0.3, 0.4]
// by the words at 0x800FBE2C and 0x800FBE28. So -0.4 gives 0.2, -2 gives 1 and is held at 0.4, and
// 2 gives -1 and is held at -0.3.
TEST_F(HoverScaleTest, TiltFollowsTheClimbWithinItsBounds) {
    const std::pair<float, float> cases[] = {{-0.4f, 0.2f}, {-2.0f, 0.4f}, {2.0f, -0.3f}, {0.0f, 0.0f}};
    for (const auto& [vy, tilt] : cases) {
        clear();
        put_f32(hover_object + 0x20, vy);
        tilt_scale();
        ASSERT_FALSE(approaches.empty());
        EXPECT_FLOAT_EQ(approaches[0].target, tilt) << vy;
        EXPECT_EQ(approaches[0].rate, 0x3D8EFA36u);
    }
}

// In state 27 the routine takes the cosine of 2 times the time at actor +0x40, here 6, and
// approaches the three scales at the rate stored at 0x800FBE50.
TEST_F(HoverScaleTest, ThePulseOfState27PassesThroughTheBaseScale) {
    put_u8(hover_actor + 0x34, 27);
    put_f32(hover_actor + 0x40, 3.0f);
    // w = -1 cancels the bias: S is the base scale 2; x goes to 2 * 0.75 * 2, y and z to 2 * 2 * 1.5.
    cosine = -1.0f;
    tilt_scale();
    ASSERT_EQ(approaches.size(), 4u);
    EXPECT_EQ(cosines, std::vector<float>{6.0f});
    EXPECT_FLOAT_EQ(approaches[1].target, 3.0f);
    EXPECT_FLOAT_EQ(approaches[2].target, 6.0f);
    EXPECT_FLOAT_EQ(approaches[3].target, 6.0f);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(approaches[i].rate, std::bit_cast<std::uint32_t>(0.01f));

    // At w = 1: S = 2 + 2 * 0.5 * (3 - 2) = 3.
    clear();
    cosine = 1.0f;
    tilt_scale();
    EXPECT_FLOAT_EQ(approaches[1].target, 4.5f);
    EXPECT_FLOAT_EQ(approaches[2].target, 9.0f);
}

// Outside state 27 all three scales approach the base scale 2 at the rate at 0x800FBE54; with the
// word at actor +0x04 zero, only the tilt approach remains.
TEST_F(HoverScaleTest, OtherStatesReturnToTheBaseScaleAndAnInactiveActorKeepsItsScale) {
    put_u8(hover_actor + 0x34, 4);
    tilt_scale();
    ASSERT_EQ(approaches.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(approaches[i].target, 2.0f);
        EXPECT_EQ(approaches[i].rate, std::bit_cast<std::uint32_t>(0.02f));
    }
    clear();
    put_u32(hover_actor + 0x04, 0);
    tilt_scale();
    EXPECT_EQ(approaches.size(), 1u);
}

// The timer at actor +0x17C drops by the frame time on each call, so 1.5 becomes 0.5 without a
// draw. On the next call it runs out: it is redrawn in [5, 8] and becomes 8, and the three offsets
// at +0x6C..+0x74 are drawn in [-1, 1] and become 1.
TEST_F(HoverScaleTest, TheOffsetsAreRedrawnWhenTheirTimerRunsOut) {
    put_f32(0x800FBE58, 5.0f);
    put_f32(0x800FBE5C, 8.0f);
    put_f32(0x800FBE60, -1.0f);
    put_f32(0x800FBE64, 1.0f);
    put_f32(hover_actor + 0x17C, 1.5f);
    tilt_scale();
    EXPECT_EQ(f32_at(hover_actor + 0x17C), 0.5f);
    EXPECT_TRUE(draws.empty());
    tilt_scale();
    EXPECT_EQ(f32_at(hover_actor + 0x17C), 8.0f);
    EXPECT_EQ(draws, (std::vector<std::pair<float, float>>{{5.0f, 8.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}}));
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(hover_actor + 0x6C + 4 * i), 1.0f);
}

// Speed, turn, delay and reach constants for the flight routine, a time of 40 at actor +0x40, and
// a turn speed of 0.7 at +0x16C, which the turn helper receives.
class HoverFlightTest : public HoverObjectTest {
protected:
    void SetUp() override {
        HoverObjectTest::SetUp();
        put_f32(0x800FBE68, 11.0f);
        put_f32(0x800FBE6C, 0.11f);
        put_f32(0x800FBE70, 12.0f);
        put_f32(0x800FBE74, 0.12f);
        put_f32(0x800FBE78, 3.0f);
        put_f32(0x800FBE7C, 1.0f);
        put_f64(0x800FBE80, 2.0);
        put_f32(0x800FBE88, 5.0f);
        put_f64(0x800FBE90, 10.0);
        put_f64(0x800FBE98, 0.25);
        put_f64(0x800FBEA0, 0.5);
        put_f32(0x800FBEA8, 0.05f);
        put_f64(0x800FBEB0, 0.5);
        put_f32(0x800FBEB8, 4.0f);
        put_f32(0x800FBEBC, 6.0f);
        put_f32(0x800FBEC0, -6.0f);
        put_f32(0x800FBEC4, 30.0f);
        put_f32(0x800FBEC8, 50.0f);
        put_f32(0x800FBECC, 0.2f);
        put_f32(0x800FBED0, 0.3f);
        put_f32(hover_actor + 0x40, 40.0f);
        put_f32(hover_actor + 0x16C, 0.7f);
    }
    void fly() { call_at(0x0029C790, {hover_object, hover_actor}); }
};

// The flight picks its turn and speed targets from the step record's kind. Kind 2 with a target
// whose byte +0x1B4 is 6 uses 11 and 0.11, and kind 0 uses 12 and 0.12. The remaining cases wave
// both values with the cosine, and in each case the turn approach uses the rate at 0x800FBEA8.
TEST_F(HoverFlightTest, SpeedAndTurnFollowTheAimTargetsKind) {
    put_u8(hover_target + 0x1B4, 6);
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint32_t target;
        float speed, turn;
    };
    // Waving: speed 2 * (cos + 1) + 10, turn 0.25 * (cos + 1) + 0.5, with cos = 0.5.
    const Case cases[] = {
        {"chasing a retreating target", 2, hover_target, 11.0f, 0.11f},
        {"pursued record without its object", 2, 0, 13.0f, 0.875f},
        {"other kind", 1, hover_target, 13.0f, 0.875f},
        {"no target", 0, 0, 12.0f, 0.12f},
    };
    cosine = 0.5f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        kind = k.kind;
        target = k.target;
        fly();
        ASSERT_GE(approaches.size(), 2u);
        EXPECT_FLOAT_EQ(approaches[0].target, k.turn);
        EXPECT_FLOAT_EQ(approaches[1].target, k.speed);
        EXPECT_EQ(approaches[0].rate, std::bit_cast<std::uint32_t>(0.05f));
    }
    // The waving reads cos(3t) and cos(2t * 5), then the wobble cos(0.5 t).
    EXPECT_EQ(cosines, (std::vector<float>{20.0f}));
    clear();
    kind = 1;
    fly();
    EXPECT_EQ(cosines, (std::vector<float>{120.0f, 400.0f, 20.0f}));
}

// The third approach is the home height: the set-up height at actor +0xA4 plus the wobble. Below
// the floor it moves up 4, otherwise above the ceiling it moves down 4; it is then held to the
// floor first and the ceiling second. So -4 + 2 = -2 goes up to 2, 101 + 2 = 103 goes down to 99,
// and with floor 10 above ceiling 5, 18 + 2 = 20 goes to 16 and is held at 5.
TEST_F(HoverFlightTest, TheHomeHeightWobblesAndIsShiftedBackBetweenFloorAndCeiling) {
    struct Case {
        const char* what;
        float floor, ceiling, setup_y, height;
    };
    // The wobble adds 4 * cos, cos = 0.5: 2 above the set-up height.
    const Case cases[] = {
        {"between", 0.0f, 100.0f, 48.0f, 50.0f},
        {"below the floor, shifted up", 0.0f, 100.0f, -4.0f, 2.0f},
        {"above the ceiling, shifted down", 0.0f, 100.0f, 101.0f, 99.0f},
        {"still below after the shift", 10.0f, 100.0f, -4.0f, 10.0f},
        {"floor above ceiling, below the floor", 10.0f, 5.0f, -2.0f, 10.0f},
        {"floor above ceiling, below the floor after the shift down", 10.0f, 5.0f, 10.0f, 10.0f},
        {"floor above ceiling, above both", 10.0f, 5.0f, 18.0f, 5.0f},
    };
    cosine = 0.5f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        floor = k.floor;
        ceiling = k.ceiling;
        put_f32(hover_actor + 0xA4, k.setup_y);
        fly();
        ASSERT_EQ(approaches.size(), 3u);
        EXPECT_FLOAT_EQ(approaches[2].target, k.height);
        EXPECT_EQ(approaches[2].rate, 0x40A3D70Au);
    }
}

// The climb speed at object +0x20 is passed to math_limit toward the step record's climb at rate
// 3, and the result is held in [-6, 6]: 8 becomes 6, -8 becomes -6 and 2 stays. The turn gets the
// actor's turn speed and the step record's angle.
TEST_F(HoverFlightTest, TheClimbIsLimitedAndTheTurnUsesTheTurnLimit) {
    climb = 7.0f;
    angle = -0.6f;
    const std::pair<float, float> cases[] = {{8.0f, 6.0f}, {-8.0f, -6.0f}, {2.0f, 2.0f}};
    for (const auto& [limit, vy] : cases) {
        clear();
        put_f32(hover_object + 0x20, 1.0f);
        limited = limit;
        fly();
        ASSERT_EQ(limits.size(), 1u);
        EXPECT_EQ(limits[0].value, 1.0f);
        EXPECT_EQ(limits[0].target, 7.0f);
        EXPECT_EQ(limits[0].rate, std::bit_cast<std::uint32_t>(3.0f));
        EXPECT_EQ(f32_at(hover_object + 0x20), vy);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_FLOAT_EQ(turns[0].first, f32_at(hover_actor + 0x16C));
        EXPECT_EQ(turns[0].second, -0.6f);
    }
}

// The time at actor +0x40 must be past the delay (30 is too early, 40 is not) and the step
// record's kind must be 0. Then mode 5, in sub-record byte +0x76, starts state 16 when the
// distance is under the reach at sub +0x5C, 20 here. Mode 3 starts state 6 when the distance is
// under 50 and the angle lies strictly between -0.2 and 0.3, so 49 with -0.19 or with 0.29 passes.
TEST_F(HoverFlightTest, AfterItsDelayTheFlightAttacksOrRetreats) {
    put_f32(hover_sub + 0x5C, 20.0f);
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::int32_t kind;
        float time, distance, angle;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {"mode 5 within reach", 5, 0, 40.0f, 19.0f, 0.0f, {16}},
        {"mode 5 out of reach", 5, 0, 40.0f, 20.0f, 0.0f, {}},
        {"mode 5 too early", 5, 0, 30.0f, 1.0f, 0.0f, {}},
        {"mode 5 with a target", 5, 1, 40.0f, 1.0f, 0.0f, {}},
        {"near, slightly left", 3, 0, 40.0f, 49.0f, -0.19f, {6}},
        {"near, far left", 3, 0, 40.0f, 49.0f, -0.2f, {}},
        {"near, slightly right", 3, 0, 40.0f, 49.0f, 0.29f, {6}},
        {"near, far right", 3, 0, 40.0f, 49.0f, 0.3f, {}},
        {"too far", 3, 0, 40.0f, 50.0f, 0.0f, {}},
        {"with a target", 3, 1, 40.0f, 1.0f, 0.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u8(hover_sub + 0x76, k.mode);
        put_f32(hover_actor + 0x40, k.time);
        kind = k.kind;
        distance = k.distance;
        angle = k.angle;
        fly();
        EXPECT_EQ(started, k.started);
    }
}

// With an aim target and mode 3 or 4, the routine puts home on a circle around the target. Radius
// and angle come from draws that return their top, and y is half of the target's y plus actor
// +0xB4, then lifted. Mode 4 starts state 27 and mode 3 starts state 10, each skipped when the
// previous state at actor +0x36 already holds it. Mode 5 does neither, and with no target mode 4
// still starts 27 but home is left alone.
TEST_F(HoverObjectTest, TheOrbitPickPlacesHomeAroundTheAimTargetThenStartsTheModesState) {
    put_f32(0x800FBED4, 1.0f);
    put_f32(0x800FBED8, 3.0f);
    put_f32(0x800FBEE0, 2.0f);
    put_f32(0x800FBEDC, 0.0f);
    put_f32(0x800FBEE4, 0.25f);
    put_f32(0x800FBEE8, 0.5f);
    put_f32(0x800FBEEC, 0.0f);
    put_f32(0x800FBEF0, 7.0f);
    put_f64(0x800FBEF8, 0.5);
    put_f32(hover_target + 0x08, 10.0f);
    put_f32(hover_target + 0x0C, 20.0f);
    put_f32(hover_target + 0x10, 30.0f);
    put_f32(hover_target + 0x6C, 0.25f);
    struct Case {
        const char* what;
        std::uint32_t target;
        std::uint8_t mode;
        std::int8_t previous;
        bool moves;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {"mode 4", hover_target, 4, 10, true, {27}}, {"mode 4 again", hover_target, 4, 27, true, {}},
        {"mode 3", hover_target, 3, 27, true, {10}}, {"mode 3 again", hover_target, 3, 10, true, {}},
        {"mode 5", hover_target, 5, 10, false, {}},  {"no target, mode 4", 0, 4, 10, false, {27}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_u32(hover_actor + 0x88, k.target);
        put_u8(hover_sub + 0x76, k.mode);
        put_u8(hover_actor + 0x36, static_cast<std::uint8_t>(k.previous));
        // Home and the set-up height are set to -1 so that an untouched field shows; +0xB4 at 4
        // feeds the height average.
        put_f32(hover_actor + 0xB0, -1.0f);
        put_f32(hover_actor + 0xB4, 4.0f);
        put_f32(hover_actor + 0xA4, -1.0f);
        put_f32(hover_actor + 0xB8, -1.0f);
        call_at(0x0029CB10, {hover_object, hover_actor});
        EXPECT_EQ(started, k.started);
        if (!k.moves) {
            EXPECT_EQ(f32_at(hover_actor + 0xB0), -1.0f);
            EXPECT_EQ(f32_at(hover_actor + 0xA4), -1.0f);
            EXPECT_TRUE(draws.empty());
            continue;
        }
        // r = 3 + 2, angle 0.25 + 0.5 + 0.25, lift 7.
        EXPECT_FLOAT_EQ(f32_at(hover_actor + 0xB0), 10.0f + 5.0f * std::sin(1.0f));
        // cosine is 0 in this fixture, so z stays at the target's 30.
        EXPECT_FLOAT_EQ(f32_at(hover_actor + 0xB8), 30.0f + 5.0f * cosine);
        EXPECT_FLOAT_EQ(f32_at(hover_actor + 0xA4), 0.5f * (20.0f + 4.0f) + 7.0f);
        EXPECT_EQ(cosines, std::vector<float>{1.0f});
    }
}

// The settle routine approaches a turn of 0.1 and a speed of 2 at rate 0.5, holds the limited
// climb to [-3, 3] so that 5 becomes 3, and turns once. It starts state 4 when the time is past 10
// and the flat distance is under 15, or when the time is past 60: 10 is not past, 14 is near, 15
// is not, and 61 is late.
TEST_F(HoverObjectTest, SettlingSlowsTheTurnAndSpeedThenStopsNearOrLate) {
    put_f32(0x800FBF08, 0.5f);
    put_f32(0x800FBF0C, 0.1f);
    put_f32(0x800FBF10, 2.0f);
    put_f32(0x800FBF14, 3.0f);
    put_f32(0x800FBF18, -3.0f);
    put_f32(0x800FBF1C, 10.0f);
    put_f32(0x800FBF20, 15.0f);
    put_f32(0x800FBF24, 60.0f);
    struct Case {
        const char* what;
        float time, flat;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {"early", 10.0f, 1.0f, {}},
        {"near", 11.0f, 14.0f, {4}},
        {"far", 11.0f, 15.0f, {}},
        {"late", 61.0f, 15.0f, {4}},
    };
    limited = 5.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        put_f32(hover_actor + 0x40, k.time);
        flat_distance = k.flat;
        call_at(0x0029CDB0, {hover_object, hover_actor});
        EXPECT_EQ(started, k.started);
        ASSERT_EQ(approaches.size(), 2u);
        EXPECT_EQ(approaches[0].target, 0.1f);
        EXPECT_EQ(approaches[1].target, 2.0f);
        EXPECT_EQ(approaches[1].rate, std::bit_cast<std::uint32_t>(0.5f));
        EXPECT_EQ(f32_at(hover_object + 0x20), 3.0f);
        EXPECT_EQ(turns.size(), 1u);
    }
}

// Both routines start state 6 once the time at actor +0x40 reaches the timer at +0x64. Routine a
// ends at equal values (5 and 5); b is shown ending with the timer passed (4 against 5), where it
// also sets 0x20000 in the object's word +0x114. Each routine approaches a first value to 0.5 or
// 0.25 and a second value to 0.
TEST_F(HoverObjectTest, SlowingDownEndsWhenTheStateTimerIsReached) {
    put_f32(0x800FBF2C, 0.5f);
    put_f32(0x800FBF38, 0.25f);
    struct Case {
        const char* what;
        std::uint32_t routine;
        float timer, time;
        bool ends, settles;
    };
    const Case cases[] = {
        {"a, timer equal", 0x0029CF48, 5.0f, 5.0f, true, false},
        {"a, timer ahead", 0x0029CF48, 5.5f, 5.0f, false, false},
        {"b, timer passed", 0x0029D01C, 4.0f, 5.0f, true, true},
        {"b, timer ahead", 0x0029D01C, 6.0f, 5.0f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        // Clearing +0x114 first makes the 0x20000 bit visible as the only change.
        put_u32(hover_object + 0x114, 0);
        put_f32(hover_actor + 0x64, k.timer);
        put_f32(hover_actor + 0x40, k.time);
        call_at(k.routine, {hover_object, hover_actor});
        EXPECT_EQ(started, k.ends ? std::vector<std::uint32_t>{6} : std::vector<std::uint32_t>{});
        EXPECT_EQ(u32_at(hover_object + 0x114), k.settles ? 0x20000u : 0u);
        ASSERT_EQ(approaches.size(), 2u);
        EXPECT_EQ(approaches[0].target, k.routine == 0x0029CF48 ? 0.5f : 0.25f);
        EXPECT_EQ(approaches[0].rate, 0x3E4CCCCDu);
        EXPECT_EQ(approaches[1].target, 0.0f);
        EXPECT_EQ(approaches[1].rate, 0x3F83126Eu);
    }
}

// Drifting zeroes the offsets at +0x6C and +0x74 but keeps +0x70. It approaches 1.5 and a turn
// speed of 0.2, holds the limited climb of -9 to -2, and turns at that 0.2 toward the step
// record's angle 0.4.
TEST_F(HoverObjectTest, DriftingClearsTwoOffsetsAndTheTailLimitsTheClimbAndTurns) {
    put_f32(0x800FBF3C, 1.5f);
    put_f32(0x800FBF40, 0.2f);
    put_f32(0x800FBF44, 2.0f);
    put_f32(0x800FBF48, -2.0f);
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(hover_actor + 0x6C + 4 * i, 1.0f);
    limited = -9.0f;
    angle = 0.4f;
    call_at(0x0029D0B4, {hover_object, hover_actor});
    EXPECT_EQ(f32_at(hover_actor + 0x6C), 0.0f);
    EXPECT_EQ(f32_at(hover_actor + 0x70), 1.0f);
    EXPECT_EQ(f32_at(hover_actor + 0x74), 0.0f);
    ASSERT_EQ(approaches.size(), 2u);
    EXPECT_EQ(approaches[0].target, 1.5f);
    EXPECT_EQ(approaches[1].target, 0.2f);
    EXPECT_EQ(approaches[1].rate, 0x3F000000u);
    EXPECT_EQ(f32_at(hover_object + 0x20), -2.0f);
    EXPECT_EQ(turns, (std::vector<std::pair<float, float>>{{0.2f, 0.4f}}));

    // The tail works on the caller's block and step record.
    clear();
    put_f32(0x800FBF4C, 1.0f);
    put_f32(0x800FBF50, -1.0f);
    // The tail limits the climb toward the block's +0x60 and holds the result to [-1, 1], so 0.5
    // passes unchanged; its turn angle comes from the block's +0x4C rather than from the step
    // record.
    put_f32(hover_block + 0x60, 3.5f);
    put_f32(hover_block + 0x4C, -0.25f);
    put_f32(hover_step + 0x18, 0.75f);
    limited = 0.5f;
    call_at(0x0029D1B8, {hover_object, hover_actor, hover_block, hover_step});
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0].target, 3.5f);
    EXPECT_EQ(limits[0].rate, std::bit_cast<std::uint32_t>(1.5f));
    EXPECT_EQ(f32_at(hover_object + 0x20), 0.5f);
    EXPECT_EQ(turns, (std::vector<std::pair<float, float>>{{0.2f, -0.25f}}));
}

}  // namespace
}  // namespace behaviour_test
