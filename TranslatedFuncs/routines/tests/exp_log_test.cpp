// The double exponential and logarithm: binary scaling bit for bit with its overflow and
// signed-zero underflow, the logarithm's error result, the exponential's band and range,
// power by the sign of x and the kind of y, the odd hyperbolic tangent and the split into
// mantissa and exponent, against the host's functions where a value is computed.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/functions.hpp"
#include "math_library_fixture.hpp"

namespace routines_test {
namespace {

class ExpLogTest : public MathLibraryTest {
protected:
    static constexpr std::uint32_t word_at = 0x80500000;

    void SetUp() override {
        MathLibraryTest::SetUp();
        write_exp_log_constants();
    }
    double scale(double x, std::int32_t n) {
        set_d12(x);
        call(game::math_scale_exponent, {0, 0, n});
        return d0();
    }
    double power(double x, double y) { return call_dd(game::math_pow, x, y); }
    static std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
    static double tolerance(double expected, double relative) { return std::fabs(expected) * relative; }
};

TEST_F(ExpLogTest, ScalingByZeroKeepsEveryNormalValueBitForBit) {
    for (const double x :
         {1.0, -3.75, 0.1, std::numeric_limits<double>::min(), -std::numeric_limits<double>::max(), 1e-300, 6.02e23})
        EXPECT_EQ(bits_of(scale(x, 0)), bits_of(x)) << x;
}

TEST_F(ExpLogTest, ScalingMatchesPowersOfTwoDownIntoSubnormals) {
    struct Case {
        double x;
        std::int32_t n;
    };
    const double smallest = std::numeric_limits<double>::denorm_min();
    const std::vector<Case> cases = {
        {1.0, 10},
        {-1.5, -20},
        {3.0, 1000},
        {1.0, -1022},
        {1.0, -1023},
        {1.0, -1074},
        {-1.75, -1060},
        // A subnormal input is lifted by 2^53 first, then scaled by n - 53.
        {smallest * 3, 53},
        {smallest * 3, 10},
        {-smallest * 1000, -2},
        {smallest, 1074},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(scale(c.x, c.n)), bits_of(std::ldexp(c.x, c.n))) << c.x << " " << c.n;
}

TEST_F(ExpLogTest, ScalingOverflowGivesTheOverflowValueAndUnderflowASignedZero) {
    put_f64(0x800F4810, 1234.5);  // the overflow value, whatever it is, without the sign of x
    EXPECT_EQ(scale(1.0, 1024), 1234.5);
    EXPECT_EQ(scale(-1.0, 1024), 1234.5);
    EXPECT_EQ(scale(-infinity, 3), 1234.5);
    EXPECT_EQ(scale(-infinity, -3), -infinity);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(bits_of(scale(nan, 5)), bits_of(nan));
    EXPECT_EQ(bits_of(scale(1.0, -1100)), bits_of(0.0));
    EXPECT_EQ(bits_of(scale(-1.0, -1100)), bits_of(-0.0));
    EXPECT_EQ(bits_of(scale(-0.0, 7)), bits_of(-0.0));
}

TEST_F(ExpLogTest, LogarithmFollowsTheHostsAndRefusesNonPositiveInput) {
    for (const double x :
         {1.0, 2.0, 0.5, 0.7071, 0.7072, 1.41, 3.0, 10.0, 2.718281828459045, 1e-300, 1e300, 123456.789}) {
        const double expected = std::log(x);
        EXPECT_NEAR(call_d(game::math_log, x), expected, 2e-15 * std::fmax(1.0, std::fabs(expected))) << x;
    }
    EXPECT_EQ(call_d(game::math_log, 1.0), 0.0);
    for (const double x : {0.0, -0.0, -1.0, -infinity}) EXPECT_EQ(call_d(game::math_log, x), log_error) << x;
    // A NaN passes the refusal test and is taken by its fields: exponent 1025, mantissa 1.5.
    EXPECT_NEAR(call_d(game::math_log, std::numeric_limits<double>::quiet_NaN()), std::log(1.5) + 1024 * std::log(2.0),
                1e-12);
    EXPECT_NEAR(call_d(game::math_log_scaled, 1000.0), 3.0, 1e-15);
    EXPECT_EQ(call_d(game::math_log_scaled, -5.0), (1.0 / std::log(10.0)) * log_error);
}

TEST_F(ExpLogTest, ExponentialFollowsTheHostsAndOverflowsThroughTheScaling) {
    for (const double x : {1.0, -1.0, 0.5, 1e-10, 10.0, -10.0, 100.0, -700.0, 709.0, -708.0}) {
        const double expected = std::exp(x);
        EXPECT_NEAR(call_d(game::math_exp, x), expected, tolerance(expected, 1e-14)) << x;
    }
    EXPECT_EQ(call_d(game::math_exp, 0.0), 1.0);
    EXPECT_EQ(call_d(game::math_exp, 1000.0), infinity);
    EXPECT_EQ(bits_of(call_d(game::math_exp, -1000.0)), bits_of(0.0));
}

TEST_F(ExpLogTest, ExponentialInsideItsBandIsTheUnitResultExactly) {
    put_f64(0x800F4C28, -0.5);
    put_f64(0x800F4C30, 0.5);
    EXPECT_EQ(call_d(game::math_exp, 0.25), 1.0);
    EXPECT_EQ(call_d(game::math_exp, -0.49), 1.0);
    EXPECT_NEAR(call_d(game::math_exp, 0.5), std::exp(0.5), 1e-15);
}

struct PowerCase {
    double x;
    double y;
    double expected;
};

TEST_F(ExpLogTest, PowerBySignOfXAndKindOfY) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<PowerCase> exact = {
        // y = 0 gives one whatever x is; x = 0 gives 0, or the value for a negative power.
        {0.0, 0.0, 1.0},
        {nan, 0.0, 1.0},
        {-3.0, 0.0, 1.0},
        {0.0, 2.5, 0.0},
        {0.0, -2.0, infinity},
        // Non-integral y of a negative x that is no odd root: the error result.
        {-8.0, 0.5, pow_error},
        {-8.0, 0.75, pow_error},
        {-2.0, 2.5, pow_error},
        {1.0, 1e300, 1.0},
    };
    for (const PowerCase& c : exact) EXPECT_EQ(power(c.x, c.y), c.expected) << c.x << " ^ " << c.y;
    const std::vector<PowerCase> near = {
        {-2.0, 2.0, 4.0},
        {-2.0, 3.0, -8.0},
        {-2.0, -1.0, -0.5},
        {-3.0, 4.0, 81.0},
        {-1.5, -3.0, -1.0 / 3.375},
        {2.0, 0.5, std::sqrt(2.0)},
        {10.0, -2.0, 0.01},
        {7.0, 3.3, std::pow(7.0, 3.3)},
        {0.5, 100.0, std::pow(0.5, 100.0)},
        // The odd roots of a negative x.
        {-8.0, 1.0 / 3, -2.0},
        {-32.0, 0.2, -2.0},
        {-27.0, -1.0 / 3, -1.0 / 3},
    };
    for (const PowerCase& c : near)
        EXPECT_NEAR(power(c.x, c.y), c.expected, tolerance(c.expected, 1e-14)) << c.x << " ^ " << c.y;
}

TEST_F(ExpLogTest, PowerUsesTheOddKernelForNegativeResultsAndTheEvenOneOtherwise) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < 9; ++i) put_f64(pow_kernel_odd + 8 * i, nan);
    EXPECT_NEAR(power(-2.0, 2.0), 4.0, 1e-14);
    EXPECT_NEAR(power(3.0, 2.0), 9.0, 1e-14);
    EXPECT_TRUE(std::isnan(power(-2.0, 3.0)));
    write_exp_kernel(pow_kernel_odd);
    for (unsigned i = 0; i < 9; ++i) put_f64(pow_kernel_even + 8 * i, nan);
    EXPECT_NEAR(power(-2.0, 3.0), -8.0, 1e-14);
    EXPECT_NEAR(power(-8.0, 1.0 / 3), -2.0, 1e-14);
    EXPECT_TRUE(std::isnan(power(3.0, 2.0)));
}

TEST_F(ExpLogTest, PowerTruncatesAnOutOfRangeReciprocalToTheLargestWord) {
    // 1/y = 2^31 truncates to 0x7FFFFFFF, an odd whole number whose reciprocal is within the
    // root band of y: an odd root. 0x80000000 would be even and give the error result.
    EXPECT_EQ(power(-2.0, 0x1p-31), -1.0);
}

TEST_F(ExpLogTest, HyperbolicTangentIsOddInEveryBranch) {
    for (const double x : {0.0, 1e-10, 1e-5, 0.3, 0.5493, 0.55, 1.0, 5.0, 21.0, 23.0, 1e300}) {
        const double positive = call_d(game::math_tanh, x);
        EXPECT_NEAR(positive, std::tanh(x), tolerance(std::tanh(x), 2e-15)) << x;
        EXPECT_EQ(bits_of(call_d(game::math_tanh, -x)), bits_of(-positive)) << x;
    }
    EXPECT_EQ(call_d(game::math_tanh, 23.0), 1.0);
    EXPECT_EQ(call_d(game::math_tanh, 1e-10), 1e-10);
}

TEST_F(ExpLogTest, SplitGivesTheMantissaAndStoresTheExponent) {
    struct Case {
        double x;
        double mantissa;
        std::int32_t exponent;
    };
    const std::vector<Case> cases = {
        {8.0, 0.5, 4}, {-3.0, -0.75, 2}, {1.0, 0.5, 1}, {0.1, 0.8, -3}, {0.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        put_u32(word_at, 0x12345678);
        set_d12(c.x);
        call(game::math_frexp, {0, 0, word_at});
        EXPECT_EQ(d0(), c.mantissa) << c.x;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(word_at)), c.exponent) << c.x;
    }
    // A subnormal is not normalised: its exponent field is 0.
    set_d12(std::numeric_limits<double>::denorm_min());
    call(game::math_frexp, {0, 0, word_at});
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(word_at)), -1022);
}

}  // namespace
}  // namespace routines_test
