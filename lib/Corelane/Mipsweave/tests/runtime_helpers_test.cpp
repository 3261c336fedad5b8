/*
 * Tests the runtime float-to-integer helpers and the bridge between the FCSR rounding field and
 * the host rounding mode. set_fcsr_rounding_mode changes the host mode, so the fixture restores
 * round-to-nearest after each test to keep it from carrying into later ones. The cases cover
 * half-way rounding, conversions that follow the mode, values near zero, and NaN, infinite or
 * out-of-range inputs, which give the minimum integer of the result width.
 */
#include "mipsweave/runtime_helpers.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

using namespace Mipsweave;

class RoundingHelpers : public testing::Test {
protected:
    void TearDown() override { std::fesetround(FE_TONEAREST); }
};

TEST_F(RoundingHelpers, RoundHalvesAwayFromZeroAndConvertFollowsTheMode) {
    // round_* sends halves away from zero (2.5 to 3, -2.5 to -3), while cvt_* under the default
    // mode rounds 2.5 to the even 2.
    EXPECT_EQ(round_w_s(2.5f), 3);
    EXPECT_EQ(round_w_s(-2.5f), -3);
    EXPECT_EQ(round_l_d(-2.5), -3);
    EXPECT_EQ(cvt_w_s(2.5f), 2);
    // Field 2 selects upward rounding, so 2.5 and 2.1 both become 3; field 3 selects downward, so
    // -2.1 becomes -3.
    set_fcsr_rounding_mode(2);
    EXPECT_EQ(cvt_w_s(2.5f), 3);
    EXPECT_EQ(cvt_l_d(2.1), 3);
    set_fcsr_rounding_mode(3);
    EXPECT_EQ(cvt_w_d(-2.1), -3);
}

TEST_F(RoundingHelpers, CeilAndFloorNearZeroAndOutOfRange) {
    EXPECT_EQ(ceil_w_d(-0.5), 0);
    EXPECT_EQ(floor_w_d(-0.5), -1);
    // 3e9 exceeds the int32 maximum and 1e19 the int64 maximum, so each gives its type's minimum.
    EXPECT_EQ(floor_w_s(3e9f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ceil_l_s(1e19f), std::numeric_limits<std::int64_t>::min());
}

TEST_F(RoundingHelpers, NanAndHugeInputsGiveTheIndefiniteInteger) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int32_t w_min = std::numeric_limits<std::int32_t>::min();
    const std::int64_t l_min = std::numeric_limits<std::int64_t>::min();
    // The float inputs also feed the _d helpers through implicit widening; -3e9 gives the same
    // minimum as +3e9.
    for (float input : {nan, 3e9f, -3e9f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(cvt_w_s(input), w_min) << input;
        EXPECT_EQ(round_w_s(input), w_min) << input;
        EXPECT_EQ(ceil_w_d(input), w_min) << input;
        EXPECT_EQ(floor_w_d(input), w_min) << input;
    }
    // Cast to float, -1e300 becomes negative infinity and 1e19 stays out of range, so round_l_s
    // still gives the minimum.
    for (double input : {static_cast<double>(nan), 1e19, -1e300}) {
        EXPECT_EQ(cvt_l_d(input), l_min) << input;
        EXPECT_EQ(round_l_s(static_cast<float>(input)), l_min) << input;
        EXPECT_EQ(floor_l_d(input), l_min) << input;
    }
}

TEST_F(RoundingHelpers, ModeFieldMapsOntoTheHostMode) {
    const std::pair<std::uint32_t, int> modes[] = {
        {0, FE_TONEAREST}, {1, FE_TOWARDZERO}, {2, FE_UPWARD}, {3, FE_DOWNWARD}};
    for (auto [field, host] : modes) {
        set_fcsr_rounding_mode(field);
        EXPECT_EQ(std::fegetround(), host) << field;
        EXPECT_EQ(get_fcsr_rounding_mode(), field);
    }
    // Higher bits are ignored: 0x1000001 selects toward-zero and reads back as 1.
    set_fcsr_rounding_mode(0x1000001);
    EXPECT_EQ(get_fcsr_rounding_mode(), 1u);
}

}  // namespace
