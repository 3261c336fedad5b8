// Light scripts stepping a light record, and the light environment they feed.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {
namespace light_scripts_cases {

// Light record under test; the offsets the tests read are +0 the id, +4 the state, +8 the wait
// timer, +0x10 the script cursor, +0x14 the value, +0x18 the fade start, +0x24 the intensity and
// +0x34 onward the colour.
constexpr std::uint32_t rec = 0x80300000;
// Script area that run() fills, one 4-byte float per word, opcodes included.
constexpr std::uint32_t script = 0x80310000;
// Time taken off per step; at 1.0 each step call advances timers and fades by one unit.
constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t env = 0x80103A50;  // state, colour x 3, intensity, value

class LightScriptTest : public testkit::GameTest {
protected:
    // The frame time and initial value go in before init, because InitClearsTheLight shows init
    // copying the 2.0 into the record's value.
    void SetUp() override {
        GameTest::SetUp();
        put_f32(frame_time, 1.0f);
        put_f32(0x800F1FD8, 2.0f);  // initial value
        put_f64(0x800F1F60, 1.0);
        put_f64(0x800F1F68, 1.0);
        // The second argument becomes the record's id word at +0.
        call(game::draw3d_light_init, {rec, 0x1234});
    }

    // Opcodes are written as floats too, so a fractional opcode such as 12.7 acts as its truncated
    // number.
    void run(std::initializer_list<float> words) {
        std::uint32_t at = script;
        for (float w : words) {
            put_f32(at, w);
            at += 4;
        }
        call(game::draw3d_light_start, {rec, script});
    }

    void step() { call(game::draw3d_light_script_step, {rec}); }
    // Read as signed so that an unknown opcode of -1 can be compared as -1.
    std::int32_t state() const { return static_cast<std::int32_t>(u32_at(rec + 4)); }
};

// With no script attached, a step leaves the cursor at 0.
TEST_F(LightScriptTest, InitClearsTheLight) {
    EXPECT_EQ(u32_at(rec), 0x1234u);
    EXPECT_EQ(f32_at(rec + 0x14), 2.0f);
    EXPECT_EQ(state(), 0);
    step();  // no script: nothing runs
    EXPECT_EQ(u32_at(rec + 0x10), 0u);
}

// Opcode 3 sets the value to 7.5, opcode 1 waits 2.0, and opcode 8 jumps back to the start. The
// first step runs the set and the wait, then stops with the cursor on the 8 at script + 16.
TEST_F(LightScriptTest, SetWaitRepeatLoopsForEver) {
    run({3, 7.5f, 1, 2.0f, 8});
    step();  // the value set, then a wait of 2
    EXPECT_EQ(f32_at(rec + 0x14), 7.5f);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(u32_at(rec + 0x10), script + 16);
    for (int cycle = 0; cycle < 4; ++cycle) {
        // The value is zeroed so that only the loop's rerun of opcode 3 can restore 7.5.
        put_f32(rec + 0x14, 0.0f);
        // Timer 2 goes to 1 here and to 0 on the next step, which still counts as waiting.
        step();
        step();  // the timer at 0 is not yet below it
        EXPECT_EQ(f32_at(rec + 8), 0.0f);
        EXPECT_EQ(f32_at(rec + 0x14), 0.0f);
        step();  // below 0: the loop returns to the start, sets the value and waits again
        EXPECT_EQ(f32_at(rec + 0x14), 7.5f);
        EXPECT_EQ(f32_at(rec + 8), 2.0f);
        EXPECT_EQ(state(), 1);
        EXPECT_EQ(u32_at(rec + 0x10), script + 16);
    }
}

// Opcode 0 clears the state, +0xC and the cursor, so the set of 9.0 after it never runs and a
// later step leaves the initial 2.0.
TEST_F(LightScriptTest, StopLeavesTheRecordIdle) {
    run({0, 3, 9.0f});
    step();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(u32_at(rec + 0x0C), 0u);
    EXPECT_EQ(u32_at(rec + 0x10), 0u);
    step();
    EXPECT_EQ(f32_at(rec + 0x14), 2.0f);
}

// Each script sets 4.0, then hits the unknown opcode at word 2. The state takes its truncated
// number (9, 12 or -1), the cursor stays one word past it at script + 12, and later steps never
// run the set of 5.0.
TEST_F(LightScriptTest, UnknownOpcodeStopsWithItsNumber) {
    for (float op : {9.0f, 12.7f, -1.0f}) {
        run({3, 4.0f, op, 3, 5.0f});
        step();
        EXPECT_EQ(state(), static_cast<std::int32_t>(op));
        EXPECT_EQ(f32_at(rec + 0x14), 4.0f);
        step();
        EXPECT_EQ(f32_at(rec + 0x14), 4.0f);
        EXPECT_EQ(u32_at(rec + 0x10), script + 12);
    }
}

// Opcode 4 fades the value to 10 over 1.5, keeping the starting 2.0 at +0x18. Opcode 5 then sets
// the colour (0.25, 0.5, 0.75) and intensity 1.0, and opcode 1 waits 5.
TEST_F(LightScriptTest, FadeEndsOnItsTargetAndTheNextStepRunsAtOnce) {
    run({4, 10.0f, 1.5f, 5, 0.25f, 0.5f, 0.75f, 1.0f, 1, 5.0f});
    step();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(f32_at(rec + 0x18), 2.0f);
    step();
    // After one step of 1.0, the elapsed fraction is 1 / 1.5, giving 2 × (1/3) + 10 × (2/3), about
    // 7.33.
    const float t = 1.0f / 1.5f;
    EXPECT_EQ(f32_at(rec + 0x14), static_cast<float>(1.0 - t) * 2.0f + t * 10.0f);
    EXPECT_EQ(state(), 4);
    // The elapsed time of 2 passes 1.5, so the value lands exactly on 10, and the colour set and
    // the wait run in the same step.
    step();
    EXPECT_EQ(f32_at(rec + 0x14), 10.0f);
    EXPECT_EQ(f32_at(rec + 8), 5.0f);  // the wait that followed
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(f32_at(rec + 0x34), 0.25f);
    EXPECT_EQ(f32_at(rec + 0x24), 1.0f);
}

// Opcode 5 sets the colour (1, 0, 0) and intensity 0.5. Opcode 6 fades to (0, 1, 0) and intensity
// 1.5 over 4. After one step t = 0.25, so red is 0.75, green 0.25 and intensity 0.5 + 0.25 × 1.0 =
// 0.75.
TEST_F(LightScriptTest, ColourFadeBlendsColourAndIntensity) {
    run({5, 1.0f, 0.0f, 0.0f, 0.5f, 6, 0.0f, 1.0f, 0.0f, 1.5f, 4.0f, 0});
    step();
    EXPECT_EQ(state(), 6);
    step();
    EXPECT_EQ(f32_at(rec + 0x34), 0.75f);
    EXPECT_EQ(f32_at(rec + 0x38), 0.25f);
    EXPECT_EQ(f32_at(rec + 0x24), 0.75f);
    // A frame time of 10 overshoots the remaining 3, and the fade still ends exactly on its
    // targets.
    put_f32(frame_time, 10.0f);
    step();
    EXPECT_EQ(f32_at(rec + 0x34), 0.0f);
    EXPECT_EQ(f32_at(rec + 0x38), 1.0f);
    EXPECT_EQ(f32_at(rec + 0x24), 1.5f);
    EXPECT_EQ(state(), 0);  // the stop after the fade ran in the same step
}

// The fake returns f12 × 10 + f14, so a timer of 34 shows that the range words 3.0 and 4.0 reached
// the random call as its first and second arguments.
TEST_F(LightScriptTest, RandomWaitTakesItsTimeFromTheRange) {
    fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 10.0f + vexo::fpr_f32(c, 14));
    });
    run({7, 123.0f, 2, 3.0f, 4.0f});
    step();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(f32_at(rec + 8), 34.0f);
    EXPECT_EQ(u32_at(rec + 0x10), script + 20);
}

// With no wait inside the loop, a step that reaches opcode 8 ends with the cursor back at the
// script start and state 0, instead of looping within the step. The next step runs the set again.
TEST_F(LightScriptTest, LoopWithoutAWaitYieldsEachStep) {
    run({3, 1.0f, 8});
    step();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(u32_at(rec + 0x10), script);
    EXPECT_EQ(f32_at(rec + 0x14), 1.0f);
    put_f32(rec + 0x14, 0.0f);
    step();
    EXPECT_EQ(f32_at(rec + 0x14), 1.0f);
}

class LightEnvTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Five limits from 100 to 104. UpdateClampsAndClassifies shows the green channel capped at
        // 101 and the intensity at 104.
        for (std::uint32_t i = 0; i < 5; ++i) put_f32(0x800F1F94 + 4 * i, 100.0f + static_cast<float>(i));
        put_f32(0x800F1FA8, 1.0f);  // unlit value
        put_f32(0x800F1FB0, 2.0f);  // lit plain value
        // The record's colour (10, 20, 30) and value 3 are what apply and blend carry into the
        // environment.
        put_f32(rec + 0x34, 10.0f);
        put_f32(rec + 0x38, 20.0f);
        put_f32(rec + 0x3C, 30.0f);
        put_f32(rec + 0x14, 3.0f);
    }
};

// Apply with intensity 0 writes zeros over the 9s in the colour and intensity slots, and copies
// the value 3.
TEST_F(LightEnvTest, ApplyCopiesAndBlendAdds) {
    put_f32(rec + 0x24, 0.0f);
    // Each slot is preset to 9 so that every slot apply writes is visible.
    for (std::uint32_t i = 4; i < 0x18; i += 4) put_f32(env + i, 9.0f);
    call(game::draw3d_light_apply, {rec});
    for (std::uint32_t i = 4; i < 0x10; i += 4) EXPECT_EQ(f32_at(env + i), 0.0f);
    EXPECT_EQ(f32_at(env + 0x10), 0.0f);
    EXPECT_EQ(f32_at(env + 0x14), 3.0f);

    call(game::draw3d_light_blend_env, {rec});  // unlit: only the value adds
    EXPECT_EQ(f32_at(env + 4), 0.0f);
    EXPECT_EQ(f32_at(env + 0x14), 6.0f);
    // With intensity 0.5, blend adds the colour (0 + 10, …, 0 + 30), the intensity (0 + 0.5) and
    // the value (6 + 3).
    put_f32(rec + 0x24, 0.5f);
    call(game::draw3d_light_blend_env, {rec});
    EXPECT_EQ(f32_at(env + 4), 10.0f);
    EXPECT_EQ(f32_at(env + 0xC), 30.0f);
    EXPECT_EQ(f32_at(env + 0x10), 0.5f);
    EXPECT_EQ(f32_at(env + 0x14), 9.0f);
    // A later apply copies the colour outright, so green is 20 rather than a sum.
    call(game::draw3d_light_apply, {rec});
    EXPECT_EQ(f32_at(env + 8), 20.0f);
}

TEST_F(LightEnvTest, UpdateClampsAndClassifies) {
    struct Case {
        float intensity;
        float value;
        std::int32_t state;
        float intensity_after;
    };
    // The cases trace as follows. Intensity 0 with value 1 (the unlit value) gives state 0.
    // Intensity 0 with value 5 gives state 1, and the intensity takes the value. Intensity 0.5
    // with value 2 (the lit plain value) gives state 3. Intensity 0.5 with value 5 gives state 6.
    // Intensity -3 is raised to 0. Intensity 0 with value 500 gives an intensity capped at 104.
    for (const Case& c : {Case{0.0f, 1.0f, 0, 0.0f}, Case{0.0f, 5.0f, 1, 5.0f}, Case{0.5f, 2.0f, 3, 0.5f},
                          Case{0.5f, 5.0f, 6, 0.5f}, Case{-3.0f, 1.0f, 0, 0.0f}, Case{0.0f, 500.0f, 1, 104.0f}}) {
        put_f32(env + 0x10, c.intensity);
        put_f32(env + 0x14, c.value);
        // Red -1 is raised to 0, green 250 is lowered to 101, and blue 50 is within range and
        // unchanged.
        put_f32(env + 4, -1.0f);
        put_f32(env + 8, 250.0f);
        put_f32(env + 0xC, 50.0f);
        call(game::draw3d_light_env_update);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(env)), c.state) << c.intensity << " " << c.value;
        EXPECT_EQ(f32_at(env + 0x10), c.intensity_after) << c.intensity << " " << c.value;
        EXPECT_EQ(f32_at(env + 4), 0.0f);
        EXPECT_EQ(f32_at(env + 8), 101.0f);
        EXPECT_EQ(f32_at(env + 0xC), 50.0f);
    }
}

// The lower bound is 0 and the upper bound is read from 0x800F1FDC, so -0.5 gives 0, 3 is kept and
// 8.5 gives 8.
TEST_F(LightEnvTest, ClampKeepsAFloatInRange) {
    put_f32(0x800F1FDC, 8.0f);
    for (auto [in, out] : {std::pair{-0.5f, 0.0f}, std::pair{3.0f, 3.0f}, std::pair{8.5f, 8.0f}}) {
        put_f32(rec, in);
        call(game::draw3d_light_clamp, {rec});
        EXPECT_EQ(f32_at(rec), out);
    }
}

// For direction (2, 0, 0), the fake angle lookup is called with 0 in f12 and returns 1.5707964.
// The result's z and w are -sin and cos of 0.7853982, which is half that angle.
TEST_F(LightEnvTest, QuaternionTowardADirection) {
    put_f32(0x800F1FB8, 1.0f);
    put_f32(0x800F1FBC, 0.5f);
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.0f);
        vexo::set_fpr_f32(c, 0, 1.5707964f);
    });
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    // Floats are passed as raw bits; the zero words are 0.0f.
    call(game::draw3d_quat_toward, {rec, std::bit_cast<std::uint32_t>(2.0f), 0, 0});
    const float s = std::sin(0.7853982f);
    EXPECT_EQ(f32_at(rec), 0.0f);
    EXPECT_EQ(f32_at(rec + 4), 0.0f);
    EXPECT_EQ(f32_at(rec + 8), -s);
    EXPECT_EQ(f32_at(rec + 12), std::cos(0.7853982f));
    // The global at 0x80138670 receives the quaternion's z with its sign flipped.
    EXPECT_EQ(f32_at(0x80138670), f32_at(rec + 8) * -1.0f);

    // For direction (0, 3, 0), z is 0 and w is 1.
    call(game::draw3d_quat_toward, {rec, 0, std::bit_cast<std::uint32_t>(3.0f), 0});
    EXPECT_EQ(f32_at(rec + 8), 0.0f);
    EXPECT_EQ(f32_at(rec + 12), 1.0f);
}

}  // namespace light_scripts_cases
}  // namespace
