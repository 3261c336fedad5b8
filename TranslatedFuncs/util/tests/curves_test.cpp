// Timed curves: the sampled curve and the random value held for a period.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace {

// Checks the curve routines against constants that SetUp writes into game data: a rate of 3 plus
// the steps and scales the routines read. Each expected value is worked by hand from those
// constants, with the double steps divided by the rate before the result is rounded to float.
constexpr std::uint32_t record = 0x80200000;
constexpr std::uint32_t desc = 0x80201000;

class CurveTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x8013D8B0, 3.0f);      // rate
        put_f64(0x800F9C30, 1.0);       // time step
        put_f64(0x800F9C38, 0.5);       // countdown step
        put_f64(0x800F9C40, 0.1);       // bound unit
        put_f32(0x800F9C48, 10.0f);     // index scale
        put_f64(0x800F9C50, 1.0 / 3.0);  // sample scale
        // The record's first word names its description, so each test only fills in the
        // description and the record's time and value.
        put_u32(record, desc);
    }
};

TEST_F(CurveTest, SampledCurveAdvancesInDoubleAndReportsItsEnd) {
    put_u32(desc, 0);
    put_f32(desc + 0x14, 0.9f);
    put_f32(record + 4, 0.1f);
    // One step adds 1.0/3.0 in double to 0.1f and rounds once, so the expected time is built the
    // same way; a float-only sum could differ in the last bit.
    const float expected[] = {static_cast<float>(0.1f + 1.0 / 3.0), 0, 0};
    call(game::util_curve_step, {record});
    EXPECT_EQ(f32_at(record + 4), expected[0]);
    EXPECT_EQ(v0(), 0u);
    call(game::util_curve_step, {record});
    call(game::util_curve_step, {record});
    EXPECT_EQ(f32_at(record + 4), static_cast<float>(static_cast<float>(expected[0] + 1.0 / 3.0) + 1.0 / 3.0));
    // After three steps the time is about 1.1, past the 0.9 length, so the step reports 1; after
    // one step (about 0.43) it reported 0.
    EXPECT_EQ(v0(), 1u);
}

TEST_F(CurveTest, SampledCurveValueScalesTheSampleAtTheTimeIndex) {
    put_u32(desc, 0);
    put_f32(desc + 0x14, 2.0f);
    for (std::uint32_t i = 0; i < 16; ++i) put_u8(desc + 4 + i, static_cast<std::uint8_t>(10 * i));
    put_f32(record + 4, 0.75f);  // 0.75 * 10 / 2 = 3.75: sample 3
    call(game::util_curve_value, {record});
    EXPECT_EQ(f0(), static_cast<float>(30 * (1.0 / 3.0)));
}

TEST_F(CurveTest, RandomHoldDrawsANewValueWhenThePeriodRunsOut) {
    put_u32(desc, 1);
    put_f32(desc + 4, 1.25f);  // period
    put_u8(desc + 8, 10);
    put_u8(desc + 9, 30);
    put_f32(record + 4, 0.1f);
    put_f32(record + 8, 4.0f);
    float lower = 0;
    float upper = 0;
    // The fake records the bounds passed in f12 and f14 and returns 2.5 in f0, so the stored value
    // is known.
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        lower = vexo::fpr_f32(c, 12);
        upper = vexo::fpr_f32(c, 14);
        vexo::set_fpr_f32(c, 0, 2.5f);
    });
    call(game::util_curve_step, {record});
    EXPECT_EQ(v0(), 0u);
    // 0.1 - 0.5/3 is below zero, so the 1.25 period is added and a new value is drawn between 10 *
    // 0.1 and 30 * 0.1.
    const auto countdown = static_cast<float>(0.1f - 0.5 / 3.0);
    EXPECT_EQ(f32_at(record + 4), countdown + 1.25f);
    EXPECT_EQ(lower, static_cast<float>(10 * 0.1));
    EXPECT_EQ(upper, static_cast<float>(30 * 0.1));
    EXPECT_EQ(f32_at(record + 8), 2.5f);
    call(game::util_curve_value, {record});
    EXPECT_EQ(f0(), 2.5f);

    // Before the period is over the value stays.
    put_f32(record + 4, 1.0f);
    put_f32(record + 8, 4.0f);
    call(game::util_curve_step, {record});
    // 1.0 - 0.5/3 stays positive, so only the countdown is stored and the held value 4.0 is left
    // untouched.
    EXPECT_EQ(f32_at(record + 4), static_cast<float>(1.0f - 0.5 / 3.0));
    EXPECT_EQ(f32_at(record + 8), 4.0f);
}

TEST_F(CurveTest, OtherModesAreConstantZero) {
    put_u32(desc, 2);
    put_f32(record + 4, 0.5f);
    put_f32(record + 8, 4.0f);
    call(game::util_curve_step, {record});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(record + 4), 0.5f);
    // f0 is preset to 9, so a zero result shows that the routine wrote f0 rather than leaving it.
    vexo::set_fpr_f32(&ctx, 0, 9.0f);
    call(game::util_curve_value, {record});
    EXPECT_EQ(f0(), 0.0f);
}

}  // namespace
