/*
 * Checks the angle routines with degree constants put into their constant slots: in-place
 * wrapping, shortest differences, interpolation across the wrap, the negated variants, and the
 * cosine table with its mirror for negative inputs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t table = 0x80103A9C;

class AngleTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        put_range(0x800FA3C4);  // math_angle_wrap
        put_range(0x800FA410);  // math_angle_wrap_neg
        put_range(0x800FA420);  // math_angle_diff_neg, b
        put_range(0x800FA430);  // math_angle_diff_neg, a - b
        for (const std::uint32_t period : {0x800FA3B4u, 0x800FA3B8u, 0x800FA3BCu, 0x800FA3C0u}) put_f32(period, 360.0f);
    }
    // Degrees keep the expected values exact: [-180, 180) by steps of 360.
    void put_range(std::uint32_t at) {
        put_f32(at, -180.0f);
        put_f32(at + 4, 360.0f);
        put_f32(at + 8, 180.0f);
        put_f32(at + 12, 360.0f);
    }
    // Arguments go in f12 and f14; results come back in f0.
    float f12_to_f0(MipsFunction function, float a) {
        set_f12(a);
        call(function);
        return f0();
    }
    float two_to_f0(MipsFunction function, float a, float b) {
        set_f12(a);
        set_f14(b);
        call(function);
        return f0();
    }
};

TEST_F(AngleTest, WrapStepsPeriodByPeriod) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float angle, expected;
    };
    // An infinite angle cannot be wrapped: it is left as it is rather than stepped forever.
    const Case cases[] = {{10, 10},     {-180, -180}, {180, -180}, {900, -180},
                          {-540, -180}, {-181, 179},  {inf, inf},  {-inf, -inf}};
    for (const Case& c : cases) {
        put_f32(v_a, c.angle);
        // The routine wraps the angle at the address it is given, so the result is read back from
        // v_a.
        call(game::math_angle_wrap, {v_a});
        EXPECT_EQ(f32_at(v_a), c.expected) << c.angle;
    }
}

TEST_F(AngleTest, DifferenceTakesTheShorterWayAndKeepsATie) {
    struct Case {
        float a, b, expected;
    };
    // A difference of exactly 180 keeps its sign: 90 - -90 gives 180 and -90 - 90 gives -180,
    // while 530 - 10 wraps to 160.
    const Case cases[] = {{170, -170, -20}, {-170, 170, 20}, {10, 30, -20},
                          {90, -90, 180},   {-90, 90, -180}, {530, 10, 160}};
    for (const Case& c : cases)
        EXPECT_EQ(two_to_f0(game::math_angle_diff_00263E00, c.a, c.b), c.expected) << c.a << " - " << c.b;
}

TEST_F(AngleTest, InterpolationCrossesTheWrapAndWrapsItsResult) {
    // t goes in f12, the start in f14 and the end as the third word; 170 to -170 at 0.5 reaches
    // 180, which wraps to -180.
    set_f12(0.5f);
    set_f14(170.0f);
    call(game::math_angle_lerp, {0, 0, arg(-170.0f)});
    EXPECT_EQ(f0(), -180.0f);
    // The short way from -170 to 170 is -20, and a quarter of it gives -175.
    set_f12(0.25f);
    set_f14(-170.0f);
    call(game::math_angle_lerp, {0, 0, arg(170.0f)});
    EXPECT_EQ(f0(), -175.0f);
}

TEST_F(AngleTest, NegatedWrapsIncludeTheirUpperBound) {
    // Each result is the negation of a wrap into (-180, 180]: 190 wraps to -170, giving 170.
    EXPECT_EQ(f12_to_f0(game::math_angle_wrap_neg, 180), -180.0f);
    EXPECT_EQ(f12_to_f0(game::math_angle_wrap_neg, 190), 170.0f);
    EXPECT_EQ(f12_to_f0(game::math_angle_wrap_neg, -200), -160.0f);
    EXPECT_EQ(two_to_f0(game::math_angle_diff_neg, 170, -170), 20.0f);
    // Comparing bits checks the sign of -0.0, which EXPECT_EQ on floats ignores.
    EXPECT_EQ(bits(two_to_f0(game::math_angle_diff_neg, 10, 370)), bits(-0.0f));
}

class ArccosTableTest : public AngleTest {
protected:
    void SetUp() override {
        AngleTest::SetUp();
        // Entry i holds 10 + i, so interpolated values are easy to predict.
        for (std::uint32_t i = 0; i < 1024; ++i) put_f32(table + 4 * i, 10.0f + static_cast<float>(i));
        put_f32(0x800FA3F4, -1023.0f);
        put_f32(0x800FA3F8, 1023.0f);
        put_f32(0x800FA3FC, 1023.0f);
        put_f32(0x800FA400, 2000.0f);
        put_f32(0x800FA404, 3000.0f);
    }
};

TEST_F(ArccosTableTest, InterpolatesBetweenEntriesAndMirrorsNegativeCosines) {
    struct Case {
        float x, expected;
    };
    // 0.5 lands on index 511.5; -1 expects 3000 minus T[1023], and -0.5 expects 2000 minus 521.5.
    const Case cases[] = {
        {1.0f, 1033.0f},          // T[1023]
        {-1.0f, 3000.0f - 1033},  // C' - T[1023]
        {0.0f, 10.0f},            // T[0]
        {-0.0f, 10.0f},
        {0.5f, 521.5f},  // halfway between T[511] and T[512]
        {-0.5f, 2000.0f - 521.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(f12_to_f0(game::math_trig_table, c.x), c.expected) << c.x;
}

}  // namespace
