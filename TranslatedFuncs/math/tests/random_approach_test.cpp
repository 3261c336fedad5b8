/*
 * Checks the game's two pseudo-random generators, their seed and their range and float draws, and
 * the helpers that move a value toward a target by a rate scaled with the frame-time factor. Each
 * generator keeps its state in its own guest word and returns the new state with its halves
 * swapped and bit 31 cleared. ApproachTest sets the frame factor to 2, passes the float helpers
 * their inputs in f12, f14 and a2, and checks that f12 ends equal to f0.
 */
#include <gtest/gtest.h>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

// State words of math_rand and math_rand_alt.
constexpr std::uint32_t rand_state = 0x80138650;
constexpr std::uint32_t rand_state_alt = 0x80138640;
constexpr std::uint32_t frame_factor = 0x80104E78;

class RandomTest : public MathTest {};

TEST_F(RandomTest, StepFromStateZero) {
    call(game::math_rand);
    EXPECT_EQ(u32_at(rand_state), 0x58348C2Du);
    // The return swaps the halves of the new state 0x58348C2D to get 0x8C2D5834, then clears bit
    // 31.
    EXPECT_EQ(v0(), 0x0C2D5834u);
    call(game::math_rand);
    // 0xAC13FDC4 with its halves swapped is 0xFDC4AC13, and clearing bit 31 leaves 0x7DC4AC13.
    EXPECT_EQ(u32_at(rand_state), 0xAC13FDC4u);
    EXPECT_EQ(v0(), 0x7DC4AC13u);  // bit 31 of the rotated state cleared
}

TEST_F(RandomTest, SecondGeneratorKeepsItsOwnState) {
    put_u32(rand_state, 0x12345678);
    call(game::math_rand_alt);
    EXPECT_EQ(u32_at(rand_state_alt), 0x58348C2Du);
    EXPECT_EQ(v0(), 0x0C2D5834u);
    // The other generator's state is untouched.
    EXPECT_EQ(u32_at(rand_state), 0x12345678u);

    // Seeding writes one value into both state words.
    call(game::math_rand_seed);
    EXPECT_EQ(u32_at(rand_state), 0xE3F635E3u);
    EXPECT_EQ(u32_at(rand_state_alt), 0xE3F635E3u);
}

TEST_F(RandomTest, RangeWithADrawOfZeroGivesTheSecondBoundTimesItsWord) {
    put_u32(rand_state, 0x7ABFF581);  // the next state is 0
    put_f32(0x800FA440, 0.0001f);
    put_f32(0x800FA444, 3.0f);
    set_f12(100.0f);
    set_f14(5.0f);
    call(game::math_rand_range);
    // With a draw of 0 the result is f14 times the word at 0x800FA444, 5 * 3 = 15, and the first
    // bound 100 does not enter it.
    EXPECT_EQ(f0(), 15.0f);
    EXPECT_EQ(u32_at(rand_state), 0u);
}

TEST_F(RandomTest, RandomFloatTakesBitsSixteenToThirtyOfTheNewState) {
    put_f32(0x800FA3F0, 0.5f);
    // From state 0 the new state is 0x58348C2D, whose bits 16 to 30 are 0x5834 = 22580; with f12 =
    // 2 and the word 0.5, the result equals those bits exactly.
    set_f12(2.0f);
    call(game::math_rand_b);
    EXPECT_EQ(f0(), 22580.0f);  // 0x5834
}

class ApproachTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        put_f32(frame_factor, 2.0f);
    }
    float run(MipsFunction function, float f12, float f14, float a2) {
        set_f12(f12);
        set_f14(f14);
        call(function, {0, 0, arg(a2)});
        // Every helper run this way leaves its result in f12 as well as in f0.
        EXPECT_EQ(bits(vexo::fpr_f32(&ctx, 12)), bits(f0()));
        return f0();
    }
};

TEST_F(ApproachTest, MovesTowardTheTargetWithoutPassingIt) {
    struct Case {
        float v, t, rate, expected;
    };
    // The step is the rate times the factor 2. So 1 + 4 = 5, 9 + 4 = 13 clamps to 10, and 10 - 4 =
    // 6. From 2, the step of 4 would pass 1, so the value stops at 1. A value already at its
    // target stays there even at a rate of 1e30.
    const Case cases[] = {
        {1, 10, 2, 5}, {9, 10, 2, 10}, {10, 1, 2, 6}, {2, 1, 2, 1}, {4, 4, 1e30f, 4}, {-3, -3, -1e30f, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(game::math_approach, c.v, c.t, c.rate), c.expected) << c.v << " to " << c.t;
}

TEST_F(ApproachTest, MovesTowardZeroWithoutCrossingIt) {
    struct Case {
        float v, rate, expected;
    };
    // The step is 1 * 2 toward zero: 5 goes to 3 and -5 to -3, while 1 and -1 stop at 0 instead of
    // crossing.
    const Case cases[] = {{5, 1, 3}, {1, 1, 0}, {-5, 1, -3}, {-1, 1, 0}, {0, 7, 0}};
    for (const Case& c : cases) {
        set_f12(c.v);
        set_f14(c.rate);
        call(game::math_approach_b);
        EXPECT_EQ(f0(), c.expected) << c.v;
    }
}

TEST_F(ApproachTest, LimitAcceleratesBoostsOnReversalAndClampsInTheRateDirection) {
    // The word set to 3 is the magnitude of the boosted rate on reversal: 5 + (-3) * 2 = -1.
    put_f32(0x800FA408, 3.0f);
    struct Case {
        float v, rate, bound, expected;
    };
    const Case cases[] = {
        {1, 1, 10, 3},       // 1 + 1 * 2
        {9, 1, 10, 10},      // clamped at the bound
        {12, 1, 10, 12},     // already beyond in the rate's direction: left alone
        {-12, -1, 10, -12},  // the same below
        {5, -1, 10, -1},     // reversing: rate boosted to -3
        {12, 0, 10, 10},     // no rate: pulled down to the bound from above...
        {-12, 0, 10, -12},   // ...but not up from below
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(game::math_limit, c.v, c.rate, c.bound), c.expected) << c.v << ", " << c.rate;
}

TEST_F(ApproachTest, PointerApproachSnapsWithItsOwnFractionAndClampsAtTheTarget) {
    put_f32(0x800FA40C, 0.75f);
    put_f32(v_a, 0.0f);
    put_f32(frame_factor, 0.0f);
    // A rate equal to the word at 0x800FA40C puts the value on its target at once, even with a
    // frame factor of 0.
    call(game::math_approach_ptr, {v_a, arg(10), arg(0.75f)});
    EXPECT_EQ(f32_at(v_a), 10.0f);
    EXPECT_EQ(f0(), 0.0f);

    put_f32(frame_factor, 1.0f);
    put_f32(v_a, 0.0f);
    // With factor 1 and rate 0.5 the value covers half its distance, from 0 to 5, and f0 reports
    // 5.
    call(game::math_approach_ptr, {v_a, arg(10), arg(0.5f)});
    EXPECT_EQ(f32_at(v_a), 5.0f);
    EXPECT_EQ(f0(), 5.0f);
    call(game::math_approach_ptr, {v_a, arg(4), arg(3.0f)});  // 5 + 1 * (-1 * 3) = 2 passes 4
    EXPECT_EQ(f32_at(v_a), 4.0f);
    EXPECT_EQ(f0(), 2.0f);
    put_f32(v_a, 4.0f);
    call(game::math_approach_ptr, {v_a, arg(4), arg(3.0f)});
    // Already at the target, the value stays where it is and f0 is 0.
    EXPECT_EQ(f32_at(v_a), 4.0f);
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(ApproachTest, IntegerStepTruncatesTheScaledRateAndClampsBySign) {
    put_f32(frame_factor, 1.5f);
    struct Case {
        std::int32_t value, rate, bound, expected;
    };
    // The rate times 1.5 is truncated toward zero, so ±4.5 becomes ±4. Then 5 + 4 = 9, and -5 - 4
    // = -9 stops at -6 for bound 6. 5 + 15 stops at 7, and -50 + 3 = -47 is not raised to -7
    // because the rate is positive.
    const Case cases[] = {{5, 3, 100, 9}, {-5, -3, 6, -6}, {-5, -3, 100, -9}, {5, 10, 7, 7}, {-50, 2, 7, -47}};
    for (const Case& c : cases) {
        call(game::math_step_clamp_int, {c.value, c.rate, c.bound});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.expected) << c.value << " + " << c.rate;
    }
}

TEST_F(ApproachTest, TimerReachingZeroStopsAtZero) {
    struct Case {
        float timer, factor, left;
        std::uint32_t done;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, 1}, {1.0f, 0.25f, 0.75f, 0}, {0.25f, 0.5f, 0.0f, 1}, {-0.0f, 0.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        put_f32(v_a, c.timer);
        put_f32(frame_factor, c.factor);
        call(game::math_timer_countdown, {v_a});
        EXPECT_EQ(v0(), c.done);
        EXPECT_EQ(u32_at(v_a), bits(c.left)) << c.timer;
    }
}

}  // namespace
