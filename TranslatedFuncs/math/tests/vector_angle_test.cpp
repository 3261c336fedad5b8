/*
 * Checks the heading, pitch, wrapped-difference and distance routines against worked values,
 * reading each float result from f0. The fixture replaces the arccos routine with std::acos of its
 * f12 argument and counts the calls, so a case can show which branch skipped it. It also writes
 * the fixed constants at 0x800FA2D8 to 0x800FA35C that the expected values are worked out with.
 * Vectors go in through the shared v_a and v_b slots, and the angle-difference case fills its own
 * range table before calling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

class VectorAngleTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // Results use the real arccos, so expectations can be written with std::acos; the counter
        // tells the branches that reach it from those that return early.
        fake(game::math_trig_table, [this](std::uint8_t*, MipsContext* c) {
            ++arccos_calls;
            vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12)));
        });
        put_f32(0x800FA2D8, 1.0f);
        put_f32(0x800FA2DC, -1.0f);
        put_f64(0x800FA2E0, 0.5);  // the heading offset, visible in the results
        put_f32(0x800FA2E8, 1.0f);
        put_f32(0x800FA2EC, -1.0f);
        put_f32(0x800FA354, -1.0f);
        put_f32(0x800FA358, 1.0f);
        put_f32(0x800FA35C, 0.0f);
    }
    float of_vector(MipsFunction function, Vec v) {
        put_floats(v_a, v);
        call(function, {v_a});
        return f0();
    }
    int arccos_calls = 0;
};

TEST_F(VectorAngleTest, HeadingOfVerticalAndHorizontalVectors) {
    // With x and z both zero the heading is 0 and no arccos is taken.
    EXPECT_EQ(bits(of_vector(game::math_vec_xz_angle, {0, 7, 0})), bits(0.0f));
    EXPECT_EQ(arccos_calls, 0);
    const float half_pi = std::acos(0.0f);
    struct Case {
        Vec v;
        float expected;
    };
    const Case cases[] = {
        {{0, 0, 2}, static_cast<float>(static_cast<double>(-half_pi) - 0.5)},  // |z| > |x|, z >= 0
        {{0, 0, -2}, static_cast<float>(static_cast<double>(half_pi) - 0.5)},
        {{3, 0, 0}, -half_pi},  // |z| <= |x|: acos(-z / len)
        {{-3, 0, 0}, half_pi},
        {{2, 0, 2}, -std::acos(-(2 / std::sqrt(8.0f)))},  // a tie takes the second branch
        {{-1, 0, 1}, std::acos(-(1 / std::sqrt(2.0f)))},
        {{0, 0, 1e-30f}, 0.0f},  // the square underflows to zero
    };
    // Exact equality holds because each expectation repeats the routine's steps in float, with the
    // 0.5 offset subtracted in double.
    for (const Case& c : cases)
        EXPECT_EQ(of_vector(game::math_vec_xz_angle, c.v), c.expected) << c.v[0] << ", " << c.v[2];
}

TEST_F(VectorAngleTest, PitchRejectsRatiosOutsideItsRange) {
    // Only the two vertical vectors reach the arccos; {1, 0, 0} and {1, 1, 0} return 0 without it,
    // as the count of 2 at the end shows.
    EXPECT_EQ(of_vector(game::math_vec_pitch_angle, {1, 0, 0}), 0.0f);
    EXPECT_EQ(of_vector(game::math_vec_pitch_angle, {0, 2, 0}), 0.0f);  // acos(1) - 0
    // With 1.0 at 0x800FA35C the result drops by exactly that much: acos(−1) − 1.
    put_f32(0x800FA35C, 1.0f);
    EXPECT_EQ(of_vector(game::math_vec_pitch_angle, {0, -2, 0}), std::acos(-1.0f) - 1.0f);
    // With 0x800FA358 lowered to 0.5, the ratio 1/√2 of {1, 1, 0} is rejected and the result is 0.
    put_f32(0x800FA358, 0.5f);
    EXPECT_EQ(of_vector(game::math_vec_pitch_angle, {1, 1, 0}), 0.0f);
    EXPECT_EQ(arccos_calls, 2);
}

TEST_F(VectorAngleTest, WrappedDifferenceIsItsSize) {
    // Six 16-byte range entries, each −180, 360, 180, 360.
    for (std::uint32_t range = 0x800FA2F0; range < 0x800FA350; range += 16) {
        put_f32(range, -180.0f);
        put_f32(range + 4, 360.0f);
        put_f32(range + 8, 180.0f);
        put_f32(range + 12, 360.0f);
    }
    struct Case {
        float a, b, expected;
    };
    // 720 and 10 differ by 710, which wraps to 10. Bits are compared, so equal angles must give
    // −0.0, not +0.0.
    const Case cases[] = {{10, 30, 20}, {30, 10, 20}, {170, -170, 20}, {-170, 170, 20}, {720, 10, 10}, {50, 50, -0.0f}};
    for (const Case& c : cases) {
        set_f12(c.a);
        set_f14(c.b);
        call(game::math_angle_diff_abs);
        EXPECT_EQ(bits(f0()), bits(c.expected)) << c.a << " - " << c.b;
    }
}

TEST_F(VectorAngleTest, Distances) {
    put_floats(v_a, Vec{1, 2, 3});
    put_floats(v_b, Vec{4, 6, 3});
    call(game::math_vec3_dist_sq, {v_a, v_b});
    EXPECT_EQ(f0(), 25.0f);
    call(game::math_vec3_dist, {v_a, v_b});
    EXPECT_EQ(f0(), 5.0f);
    // Here the bits are compared too: a point against itself gives +0.0.
    call(game::math_vec3_dist, {v_a, v_a});
    EXPECT_EQ(bits(f0()), bits(0.0f));
}

}  // namespace
