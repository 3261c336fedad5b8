#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "constants.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace {

namespace cd = game::math::cos_data;
namespace sd = game::math::sin_data;
namespace ed = game::math::ease_data;

// Constants as a console library defines them: Taylor-like coefficients, pi split into a
// float-exact high part and the rest.
constexpr double p1 = -0.16666666666666666;
constexpr double p2 = 0.008333333333333333;
constexpr double p3 = -0.0001984126984126984;
constexpr double p4 = 2.7557319223985893e-06;
constexpr double inv_pi = 1.0 / std::numbers::pi;
constexpr double pi_high = 3.1415926218032837;
constexpr double pi_low = std::numbers::pi - pi_high;
constexpr float cos_out_of_range = 123.0f;
constexpr float sin_out_of_range = -456.0f;

float bits_to_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Arguments over many magnitudes and both signs. Above about 2^21 the sine rounds x / pi
// to single precision before it picks the half turn, so the reduced argument can pass
// pi / 2 and the short series loses accuracy; that range is left to the pinned values.
std::vector<float> spread_arguments() {
    std::vector<float> values;
    for (float x = -20.0f; x <= 20.0f; x += 0.01f) values.push_back(x);
    for (float magnitude = 1e-6f; magnitude < 2e6f; magnitude *= 1.0173f) {
        values.push_back(magnitude);
        values.push_back(-magnitude);
    }
    return values;
}

class TrigTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f64(cd::p1, p1);
        put_f64(cd::p2, p2);
        put_f64(cd::p3, p3);
        put_f64(cd::p4, p4);
        put_f64(cd::inv_pi, inv_pi);
        put_f64(cd::pi_high, pi_high);
        put_f64(cd::pi_low, pi_low);
        put_f32(cd::out_of_range, cos_out_of_range);
        put_f64(cd::half, 0.5);
        put_f64(cd::round_threshold, 0.0);
        put_f64(cd::quadrant_offset, 0.5);
        put_f64(sd::s1, p1);
        put_f64(sd::s2, p2);
        put_f64(sd::s3, p3);
        put_f64(sd::s4, p4);
        put_f64(sd::inv_pi, inv_pi);
        put_f64(sd::pi_high, pi_high);
        put_f64(sd::pi_low, pi_low);
        put_f32(sd::out_of_range, sin_out_of_range);
        put_f32(sd::round_up, 0.5f);
        put_f32(sd::round_down, 0.5f);
    }

    float unary(MipsFunction function, float x) {
        set_f12(x);
        call(function);
        return f0();
    }
};

// Worked out from the routines' steps with the constants above, in double precision
// and rounded to single precision where the steps round. cos(0) is not exactly 1: the
// argument is reduced to -pi/2 and the truncated series is 3.6e-6 off there.
TEST_F(TrigTest, PinnedValuesFromTheSteps) {
    struct Case {
        float x;
        std::uint32_t cos_bits;
        std::uint32_t sin_bits;
    };
    const Case cases[] = {
        {0.0f, 0x3F80001E, 0x00000000},   {1.0f, 0x3F0A5140, 0x3F576AA5},    {2.5f, 0xBF4D17C0, 0x3F193579},
        {-10.0f, 0xBF56CD65, 0x3F0B44F7}, {1000.0f, 0x3F0FF813, 0x3F53AE61}, {0.5f, 0x3F60A941, 0x3EF57744},
        {-1.25f, 0x3EA171EF, 0xBF72F0AC}, {-7.25f, 0x3F11637B, 0xBF52B56E}, {100000.0f, 0xBF7FD64A, 0x3D126D55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(unary(game::cosf, c.x)), c.cos_bits) << "cosf(" << c.x << ")";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(unary(game::sinf, c.x)), c.sin_bits) << "sinf(" << c.x << ")";
    }
}

// The truncated series is good to about 4e-6 at the ends of the reduced range; rounding
// the reduced argument to single precision adds a few ulps of it for large arguments.
TEST_F(TrigTest, CosineAndSineAreCloseToTheTrueValues) {
    for (float x : spread_arguments()) {
        EXPECT_NEAR(unary(game::cosf, x), std::cos(static_cast<double>(x)), 1e-5) << x;
        EXPECT_NEAR(unary(game::sinf, x), std::sin(static_cast<double>(x)), 1e-5) << x;
    }
}

TEST_F(TrigTest, TinySineArgumentsComeBackUnchanged) {
    for (float x : {0x1.fffffep-13f, -0x1.fffffep-13f, 1e-20f, -0.0f, 0.0f}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(unary(game::sinf, x)), std::bit_cast<std::uint32_t>(x)) << x;
    }
}

TEST_F(TrigTest, OutOfRangeArgumentsGiveTheGameConstants) {
    for (float x : {3e8f, -3e8f, 0x1p28f, INFINITY, -INFINITY, NAN}) {
        EXPECT_EQ(unary(game::cosf, x), cos_out_of_range) << x;
    }
    for (float x : {3e8f, -3e8f, INFINITY, bits_to_float(310u << 22)}) {
        EXPECT_EQ(unary(game::sinf, x), sin_out_of_range) << x;
    }
    // Just below the sine's limit it still reduces.
    EXPECT_NE(unary(game::sinf, bits_to_float((310u << 22) - 1)), sin_out_of_range);
}

TEST_F(TrigTest, SquareRootIsCorrectlyRounded) {
    for (float x : {2.0f, 0.5f, 1e-38f, 3e38f, 12345.678f, 0.0f}) EXPECT_EQ(unary(game::sqrtf, x), std::sqrt(x)) << x;
    EXPECT_TRUE(std::isnan(unary(game::sqrtf, -1.0f)));
}

class CosEaseTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(ed::max_input, 1.0f);
        put_f32(ed::angle_scale, 3.0f);
        put_f32(ed::offset, 1.0f);
        put_f32(ed::gain, 0.5f);
        // The cosine here is a recognisable stand-in: the test sees what it was asked.
        fake(game::cosf, [this](std::uint8_t*, MipsContext* c) {
            cosine_arguments.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.25f - 0.125f);
        });
    }

    float ease(float x) {
        set_f12(x);
        call(game::math_cos_ease);
        return f0();
    }

    std::vector<float> cosine_arguments;
};

TEST_F(CosEaseTest, RaisedCosineOfTheScaledInput) {
    const float x = 0.3f;
    const float scaled = x * 3.0f;
    EXPECT_EQ(ease(x), (1.0f - (scaled * 0.25f - 0.125f)) * 0.5f);
    ASSERT_EQ(cosine_arguments.size(), 1u);
    EXPECT_EQ(cosine_arguments[0], scaled);
}

TEST_F(CosEaseTest, InputIsClampedToZeroAndTheMaximum) {
    EXPECT_EQ(ease(-5.0f), ease(0.0f));
    EXPECT_EQ(ease(7.0f), ease(1.0f));
    EXPECT_EQ(cosine_arguments[0], 0.0f);
    EXPECT_EQ(cosine_arguments[2], 3.0f);
}

}  // namespace
