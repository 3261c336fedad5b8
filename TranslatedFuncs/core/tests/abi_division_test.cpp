// The MIPS division helpers: the quotient and remainder the console leaves, and the break
// trap of a guarded division by zero.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "../../support/abi.hpp"

namespace {

using game::abi::div_s32;
using game::abi::div_s32_unguarded;
using game::abi::div_u32;
using game::abi::div_u32_unguarded;

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

TEST(AbiDivisionTest, SignedAndUnsignedResultsMatchTheConsole) {
    struct Case {
        std::int32_t a, b, quotient, remainder;
    };
    const Case cases[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {int_min, -1, int_min, 0}, {int_min, 1, int_min, 0},
        {5, 0, -1, 5}, {-5, 0, 1, -5},  // what the hardware leaves for an unchecked zero divisor
    };
    for (const Case& c : cases) {
        const auto r = div_s32_unguarded(c.a, c.b);
        EXPECT_EQ(r.quotient, c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(r.remainder, c.remainder) << c.a << " % " << c.b;
    }
    EXPECT_EQ(div_s32(int_min, -1, 0x00200000).quotient, int_min);

    EXPECT_EQ(div_u32_unguarded(0xFFFFFFFFu, 3).quotient, 0x55555555u);
    EXPECT_EQ(div_u32_unguarded(0x80000000u, 0xFFFFFFFFu).remainder, 0x80000000u);
    EXPECT_EQ(div_u32_unguarded(9, 0).quotient, 0xFFFFFFFFu);
    EXPECT_EQ(div_u32_unguarded(9, 0).remainder, 9u);
    EXPECT_EQ(div_u32(204298292u, 3, 0x00200000).remainder, 2u);
}

TEST(AbiDivisionTest, AGuardedZeroDivisorReachesTheBreakTrap) {
    EXPECT_EXIT(div_s32(1, 0, 0x00243330), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(div_u32(1, 0, 0x00243330), testing::ExitedWithCode(1), "");
}

}  // namespace
