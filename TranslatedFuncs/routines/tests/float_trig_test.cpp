// The single-precision trigonometry against the host's double functions, the remainder
// path for huge angles, the clamps of the arcsine and arccosine, the axes, snapping and
// quadrant bases of the two-argument arctangent, and the one-line members.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "math_library_fixture.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

class FloatTrigTest : public MathLibraryTest {
protected:
    static constexpr std::uint32_t sine_at = 0x80500000;
    static constexpr std::uint32_t cosine_at = 0x80500004;

    void SetUp() override {
        MathLibraryTest::SetUp();
        write_trig_constants();
    }
    void sincos(float angle) {
        set_f12(angle);
        call(game::math_fsincos, {0, sine_at, cosine_at});
    }
    float atan2(float y, float x) { return call_ff(game::math_fatan2, y, x); }
};

TEST_F(FloatTrigTest, SineCosineAndTangentFollowTheHosts) {
    for (const float x : {0.0f, 0.5f, 1.0f, pi / 2, 2.0f, 3.0f, pi, 4.0f, 6.0f, 2 * pi, 7.0f, 20.0f, -0.5f, -1.0f,
                          -3.0f, -7.0f, -20.0f, 20000.0f, -20000.0f}) {
        const double d = x;
        // The cosine is the sine of the angle shifted by a quarter turn in single precision.
        const double shifted = x + pi / 2;
        EXPECT_NEAR(call_f(game::math_fsin, x), std::sin(d), 1e-5) << x;
        EXPECT_NEAR(call_f(game::math_fcos, x), std::sin(shifted), 1e-5) << x;
        if (std::fabs(std::cos(d)) > 0.1) {
            EXPECT_NEAR(call_f(game::math_ftan, x), std::sin(d) / std::sin(shifted), 1e-4) << x;
        }
        sincos(x);
        EXPECT_NEAR(f32_at(sine_at), std::sin(d), 1e-5) << x;
        EXPECT_NEAR(f32_at(cosine_at), std::cos(d), 1e-5) << x;
    }
}

TEST_F(FloatTrigTest, SineAndCosineTogetherFoldEachQuadrant) {
    struct Case {
        float angle;
        float sine;
        float cosine;
    };
    const std::vector<Case> cases = {
        {0, 0, 1}, {pi / 2, 1, 0}, {pi, 0, -1}, {3 * pi / 2, -1, 0}, {-pi / 2, -1, 0}, {2 * pi, 0, 1},
    };
    for (const Case& c : cases) {
        sincos(c.angle);
        EXPECT_NEAR(f32_at(sine_at), c.sine, 1e-5) << c.angle;
        EXPECT_NEAR(f32_at(cosine_at), c.cosine, 1e-5) << c.angle;
    }
}

TEST_F(FloatTrigTest, HugeAnglesReturnPromptlyWithinTheUnitRange) {
    // The remainder of such an angle can be far from one period: the float steps of the
    // second reduction cannot move it, so the remainder by the step takes over.
    const float largest = std::numeric_limits<float>::max();
    for (const float x : {1e30f, -1e30f, 1.0000000150474662e+30f, largest, -largest, 0x1p80f, 1e20f, 3e15f}) {
        const float s = call_f(game::math_fsin, x);
        const float c = call_f(game::math_fcos, x);
        EXPECT_LE(std::fabs(s), 1.0001f) << x;
        EXPECT_LE(std::fabs(c), 1.0001f) << x;
        // The tangent is the sine over the shifted sine (0/0 where the remainder left 0).
        const float shifted_sine = call_f(game::math_fsin, x + pi / 2);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(call_f(game::math_ftan, x)),
                  std::bit_cast<std::uint32_t>(s / shifted_sine))
            << x;
        sincos(x);
        const float sine = f32_at(sine_at);
        const float cosine = f32_at(cosine_at);
        EXPECT_NEAR(sine * sine + cosine * cosine, 1.0f, 1e-4f) << x;
    }
}

TEST_F(FloatTrigTest, ArcsineAndArccosineFollowTheHostsAndClamp) {
    for (const float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.9f, 0.99f, -0.3f, -0.8f, -0.999f}) {
        EXPECT_NEAR(call_f(game::math_fasin, x), std::asin(static_cast<double>(x)), 3e-6) << x;
        EXPECT_NEAR(call_f(game::math_facos, x), std::acos(static_cast<double>(x)), 3e-6) << x;
    }
    // At the clamp the square-root factor is 0: the results are the constants exactly.
    for (const float x : {1.0f, 1.5f, 1e30f}) {
        EXPECT_EQ(call_f(game::math_fasin, x), pi / 2) << x;
        EXPECT_EQ(call_f(game::math_fasin, -x), -pi / 2) << x;
        EXPECT_EQ(call_f(game::math_facos, x), 0.0f) << x;
        EXPECT_EQ(call_f(game::math_facos, -x), pi / 2 + pi / 2) << x;
    }
    // The upper clamp is also what the square root takes the argument from.
    put_f32(0x800F4CC0, 0.5f);
    EXPECT_EQ(call_f(game::math_fasin, 0.9f), pi / 2);
    put_f32(0x800F4CE8, -0.5f);
    EXPECT_EQ(call_f(game::math_facos, -0.9f), call_f(game::math_facos, -0.5f));
}

TEST_F(FloatTrigTest, ArctangentFollowsTheHostsAndIsOdd) {
    for (const float x : {0.2f, 0.5f, 1.0f, 2.0f, 10.0f, 1000.0f, 1e10f}) {
        const float a = call_f(game::math_fatan, x);
        EXPECT_NEAR(a, std::atan(static_cast<double>(x)), 1e-6) << x;
        EXPECT_EQ(call_f(game::math_fatan, -x), -a) << x;
    }
    EXPECT_NEAR(call_f(game::math_fatan, 0.0f), 0.0, 1e-6);
}

TEST_F(FloatTrigTest, TwoArgumentArctangentInEveryQuadrant) {
    for (const float y : {3.0f, 0.5f, -0.5f, -3.0f})
        for (const float x : {2.0f, 0.25f, -0.25f, -2.0f})
            EXPECT_NEAR(atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)), 2e-6)
                << y << ", " << x;
}

TEST_F(FloatTrigTest, TwoArgumentArctangentAxesSnappingAndQuadrantBases) {
    struct Case {
        float y;
        float x;
        float expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 0},
        {1, 0, pi / 2},
        {-1, 0, -pi / 2},
        {0, 1, 0},
        {0, -1, pi},
        // Within 1e-7 of zero a coordinate counts as zero.
        {1, 1e-8f, pi / 2},
        {-1, -1e-8f, -pi / 2},
        {1e-8f, -1, pi},
        {-1e-8f, 1, 0},
        {1e-8f, 1e-8f, 0},
        // A ratio below the small threshold gives the quadrant's base exactly.
        {1e-3f, 1e6f, 0},
        {1e-3f, -1e6f, pi},
        {-1e-3f, -1e6f, -pi},
        {-1e-3f, 1e6f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(atan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
    // y snaps against its own lower bound when x was above the first snap limit.
    put_f64(0x800F4B70, -1.0);
    EXPECT_EQ(atan2(-0.5f, 1.0f), 0.0f);
    EXPECT_NEAR(atan2(-0.5f, -2.0f), std::atan2(-0.5, -2.0), 2e-6);
}

TEST_F(FloatTrigTest, OneLineMembers) {
    EXPECT_EQ(call_f(game::math_fsquare, -3.0f), 9.0f);
    for (const float x : {-4.0f, 0.0f, -0.0f}) EXPECT_EQ(call_f(game::math_fsqrt_safe, x), 0.0f) << x;
    EXPECT_EQ(call_f(game::math_fsqrt_safe, 9.0f), 3.0f);
    EXPECT_EQ(call_f(game::math_frsqrt, 4.0f), 0.5f);
    EXPECT_EQ(call_f(game::math_frsqrt, 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(call_f(game::math_frsqrt, -1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(call_f(game::math_fabs, -2.5f), 2.5f);
    EXPECT_EQ(call_f(game::math_fabs, 2.5f), 2.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::signbit(call_f(game::math_fabs, nan)));
    for (const auto& [n, magnitude] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-5, 5},
             {7, 7},
             {0, 0},
             {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}}) {
        call(game::math_iabs, {n});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), magnitude) << n;
    }
    // The empty members change nothing.
    set_f12(1.5f);
    call(game::math_empty_a, {11});
    call(game::math_empty_b, {11});
    EXPECT_EQ(vexo::fpr_f32(&ctx, 12), 1.5f);
    EXPECT_EQ(vexo::arg_u32(&ctx, 0), 11u);
}

}  // namespace
}  // namespace routines_test
