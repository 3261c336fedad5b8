#include <gtest/gtest.h>

#include "vexo/rsp.hpp"

namespace {

using vexo::rsp::inverse_sqrt_table;
using vexo::rsp::reciprocal_table;

TEST(RspTables, ReciprocalTableStartsAndEndsWithTheKnownEntries) {
    vexo::rsp::init();
    EXPECT_EQ(reciprocal_table[0], 0xFFFF);
    EXPECT_EQ(reciprocal_table[1], 0xFF00);
    EXPECT_EQ(reciprocal_table[2], 0xFE01);
    EXPECT_EQ(reciprocal_table[3], 0xFD04);
    // The 17-bit result 0x10040 keeps its low 16 bits.
    EXPECT_EQ(reciprocal_table[511], 0x0040);
}

TEST(RspTables, InverseSqrtTableStartsWithTheKnownEntries) {
    vexo::rsp::init();
    EXPECT_EQ(inverse_sqrt_table[0], 0x6A09);
    EXPECT_EQ(inverse_sqrt_table[1], 0xFFFF);
    EXPECT_EQ(inverse_sqrt_table[2], 0x6955);
    EXPECT_EQ(inverse_sqrt_table[3], 0xFF00);
}

// Every entry against the plain definition: the smallest b >= 0x1FFFF with
// a * (b + 2)^2 >= 2^44, searched one by one.
TEST(RspTables, InverseSqrtTableMatchesItsDefinitionEverywhere) {
    vexo::rsp::init();
    constexpr std::uint64_t target = std::uint64_t{1} << 44;
    for (std::uint64_t i = 0; i < vexo::rsp::rsp_table_size; ++i) {
        const std::uint64_t a = (512 + i) >> (i & 1);
        std::uint64_t b = 0x1FFFF;
        while (a * (b + 2) * (b + 2) < target) ++b;
        EXPECT_EQ(inverse_sqrt_table[i], static_cast<std::uint16_t>((b + 1) >> 1)) << "entry " << i;
    }
}

}  // namespace
