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

// The cosine as its algorithm is written down, in the same precisions.
float reference_cos(float x) {
    if ((std::bit_cast<std::uint32_t>(x) & 0x7F800000) >= 0x4D800000) return cos_out_of_range;
    double dx = std::fabs(static_cast<double>(x));
    double dn = dx * inv_pi + 0.5;
    const auto n = static_cast<std::int32_t>(dn >= 0.0 ? dn + 0.5 : dn - 0.5);
    dn = n - 0.5;
    dx = dx - dn * pi_high - dn * pi_low;
    const double xsq = dx * dx;
    const auto r = static_cast<float>(dx + (dx * xsq) * (p1 + xsq * (p2 + xsq * (p3 + xsq * p4))));
    return n % 2 != 0 ? -r : r;
}

float reference_sin_polynomial(float x) {
    const float xsq = x * x;
    const double poly = ((p4 * static_cast<double>(xsq) + p3) * xsq + p2) * xsq;
    const auto tail = static_cast<float>(p1 + poly);
    const float cube = xsq * x;
    return x + cube * tail;
}

float reference_sin(float x) {
    const std::uint32_t xpt = (std::bit_cast<std::uint32_t>(x) >> 22) & 0x1FF;
    if (xpt < 230) return x;
    if (xpt < 255) return reference_sin_polynomial(x);
    if (xpt >= 310) return sin_out_of_range;
    auto f = static_cast<float>(static_cast<double>(x) * inv_pi);
    f = f >= 0.0f ? f + 0.5f : f - 0.5f;
    const auto n = static_cast<std::int32_t>(f);
    auto dx = static_cast<float>(static_cast<double>(x) - n * pi_high);
    dx = static_cast<float>(static_cast<double>(dx) - n * pi_low);
    const float r = reference_sin_polynomial(dx);
    return n % 2 != 0 ? -r : r;
}

std::vector<float> sample_arguments() {
    std::vector<float> values = {0.0f, -0.0f, 1e-30f, 0x1.fffffep-13f, 0x1p-12f, -0x1p-12f, 0.5f, 1.0f,
                                 1.4999999f, 1.5f, -1.5f, 2.0f, 3.14159265f, 4.712389f, 100.0f, -1000.5f,
                                 65535.0f, 0x1.fffffep27f, -0x1.fffffep27f};
    for (float x = -50.0f; x <= 50.0f; x += 0.173f) values.push_back(x);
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

TEST_F(TrigTest, CosineAndSineFollowTheirAlgorithmsBitForBit) {
    for (float x : sample_arguments()) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(unary(game::cosf, x)), std::bit_cast<std::uint32_t>(reference_cos(x)))
            << "cosf(" << x << ")";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(unary(game::sinf, x)), std::bit_cast<std::uint32_t>(reference_sin(x)))
            << "sinf(" << x << ")";
    }
}

// The test's truncated series is good to about 4e-6 at the ends of the reduced range.
TEST_F(TrigTest, CosineAndSineAreCloseToTheTrueValues) {
    for (float x = -20.0f; x <= 20.0f; x += 0.01f) {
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
