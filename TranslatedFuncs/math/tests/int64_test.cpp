/*
 * Tests the 64-bit integer helpers: unsigned and signed division and remainder, comparison,
 * conversion to float, and lldiv. Each 64-bit operand is passed as a high and a low 32-bit
 * argument, and results are read back from v0 and v1 or from f0. Fixed cases cover wrap-around and
 * sign rules, and seeded random runs compare against the host's own arithmetic. A division by zero
 * runs in a child process so that its exit does not end the test run. SetUp writes the double
 * constants the float conversion reads from game data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "constants.hpp"
#include "game/functions.hpp"
#include "testkit/child_process.hpp"
#include "testkit/game_test.hpp"

namespace {

using game::math::int64_data::half_word;
using game::math::int64_data::high_wrap;
using game::math::int64_data::low_wrap;

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Reinterprets a signed value as its two's-complement bit pattern.
std::uint64_t u(std::int64_t value) { return static_cast<std::uint64_t>(value); }

class Int64Test : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f64(high_wrap, 4294967296.0);
        put_f64(half_word, 65536.0);
        put_f64(low_wrap, 4294967296.0);
    }

    // Passes both operands high word first, then joins v0 and v1 into the 64-bit result.
    std::uint64_t binary(MipsFunction function, std::uint64_t a, std::uint64_t b) {
        call(function, {hi(a), lo(a), hi(b), lo(b)});
        return v0_v1();
    }
    float to_float(std::int64_t value) {
        call(game::__floatdisf, {hi(u(value)), lo(u(value))});
        return f0();
    }
    // Each half is an unsigned 32-bit value carried in a signed 64-bit argument.
    static std::int64_t hi(std::uint64_t value) { return static_cast<std::int64_t>(value >> 32); }
    static std::int64_t lo(std::uint64_t value) { return static_cast<std::int64_t>(value & 0xFFFFFFFF); }
};

struct DivisionCase {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// These cases sit at the edges of the word split. They include divisors just above 2^32, a
// dividend with only the top bit set, and division by 1. They also include divisors larger than
// the dividend, which give quotient 0 and the dividend as remainder.
TEST_F(Int64Test, UnsignedDivisionEdgeCases) {
    const DivisionCase cases[] = {
        {~0ull, 0x100000000ull, 0xFFFFFFFFull, 0xFFFFFFFFull},
        {~0ull, 0x100000001ull, 0xFFFFFFFFull, 0},
        {0x8000000000000000ull, ~0ull, 0, 0x8000000000000000ull},
        {~0ull, 1, ~0ull, 0},
        {5, 7, 0, 5},
        {0x123456789ABCDEF0ull, 0x10, 0x0123456789ABCDEFull, 0},
        {0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFFFFFFFFEull},
    };
    for (const DivisionCase& c : cases) {
        EXPECT_EQ(binary(game::__udivdi3, c.a, c.b), c.quotient) << std::hex << c.a << " / " << c.b;
        EXPECT_EQ(binary(game::__umoddi3, c.a, c.b), c.remainder) << std::hex << c.a << " % " << c.b;
    }
}

// int64_min / -1 wraps back to int64_min with remainder 0. The remainder takes the dividend's
// sign, so -7 % 2 = -1.
TEST_F(Int64Test, SignedDivisionTruncatesAndKeepsTheDividendsSign) {
    const DivisionCase cases[] = {
        {u(-7), 2, u(-3), u(-1)},
        {7, u(-2), u(-3), 1},
        {u(-7), u(-2), 3, u(-1)},
        {u(int64_min), u(-1), u(int64_min), 0},
        {u(int64_min), 1, u(int64_min), 0},
        {u(int64_min), 3, u(int64_min / 3), u(int64_min % 3)},
        {u(-1), u(int64_min), 0, u(-1)},
    };
    for (const DivisionCase& c : cases) {
        EXPECT_EQ(binary(game::__divdi3, c.a, c.b), c.quotient) << static_cast<std::int64_t>(c.a) << " / "
                                                                 << static_cast<std::int64_t>(c.b);
        EXPECT_EQ(binary(game::__moddi3, c.a, c.b), c.remainder) << static_cast<std::int64_t>(c.a) << " % "
                                                                  << static_cast<std::int64_t>(c.b);
    }
}

TEST_F(Int64Test, DivisionsMatchTheHostOnOperandsOfEverySize) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 2000; ++i) {
        // Shifting by a random amount produces operands of every bit length; a zero divisor is
        // replaced by 1.
        const std::uint64_t a = random() >> (random() % 64);
        std::uint64_t b = random() >> (random() % 64);
        if (b == 0) b = 1;
        ASSERT_EQ(binary(game::__udivdi3, a, b), a / b);
        ASSERT_EQ(binary(game::__umoddi3, a, b), a % b);
        const auto sa = static_cast<std::int64_t>(random() % 2 != 0 ? a : 0 - a);
        const auto sb = static_cast<std::int64_t>(random() % 2 != 0 ? b : 0 - b);
        // This pair is skipped because the host's own signed division would overflow on it.
        if (sa == int64_min && sb == -1) continue;
        ASSERT_EQ(binary(game::__divdi3, u(sa), u(sb)), u(sa / sb));
        ASSERT_EQ(binary(game::__moddi3, u(sa), u(sb)), u(sa % sb));
    }
}

// The result is in v0, the high word of v0_v1: 0 means less, 1 equal and 2 greater.
TEST_F(Int64Test, CompareGivesZeroOneOrTwo) {
    const struct {
        std::int64_t a;
        std::int64_t b;
        std::uint32_t result;
    } cases[] = {
        {-1, 0, 0},
        {0x100000000, 0xFFFFFFFF, 2},
        {0xFFFFFFFF, 0x100000000, 0},
        {0x180000000, 0x100000001, 2},  // low words compared unsigned
        {42, 42, 1},
        {int64_min, int64_min, 1},
        {int64_min, std::numeric_limits<std::int64_t>::max(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(binary(game::__cmpdi2, u(c.a), u(c.b)) >> 32, c.result) << c.a << " vs " << c.b;
    }
}

// 2^24 + 1 lies exactly halfway between two floats and rounds to the even one, 2^24; 2^53 + 1
// rounds down to 2^53.
TEST_F(Int64Test, ConversionToFloatRoundsToNearestEven) {
    EXPECT_EQ(to_float(16777217), 16777216.0f);
    EXPECT_EQ(to_float((std::int64_t{1} << 53) + 1), 9007199254740992.0f);
    EXPECT_EQ(to_float(-1), -1.0f);
    EXPECT_EQ(to_float(0), 0.0f);
    EXPECT_EQ(to_float(int64_min), -9223372036854775808.0f);
    // Just above a tie between two floats: the sticky bit keeps it above.
    EXPECT_EQ(to_float((std::int64_t{1} << 60) + (std::int64_t{1} << 36) + 1), 0x1.000002p60f);
}

TEST_F(Int64Test, ConversionToFloatMatchesTheHostsRounding) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 5000; ++i) {
        const auto value = static_cast<std::int64_t>(random() >> (random() % 64));
        ASSERT_EQ(to_float(value), static_cast<float>(value)) << value;
        ASSERT_EQ(to_float(-value), static_cast<float>(-value)) << -value;
    }
}

// Changing half_word shows that the high word is scaled by it twice: 3 × 2 × 2 + 5 = 17.
TEST_F(Int64Test, ConversionReadsItsConstantsFromTheGameData) {
    put_f64(half_word, 2.0);
    EXPECT_EQ(to_float(0x300000005), 17.0f);  // 3 * 2 * 2 + 5
}

// The arguments are the result pointer, a zero word, then the dividend and divisor as high and low
// words. The quotient is stored at +0 and the remainder at +8, each high word first, and the
// pointer is returned.
TEST_F(Int64Test, LldivStoresQuotientAndRemainder) {
    constexpr std::uint32_t result = 0x80200000;
    call(game::lldiv, {result, 0, hi(u(-7)), lo(u(-7)), hi(2), lo(2)});
    EXPECT_EQ(v0(), result);
    EXPECT_EQ(static_cast<std::int64_t>((std::uint64_t{u32_at(result)} << 32) | u32_at(result + 4)), -3);
    EXPECT_EQ(static_cast<std::int64_t>((std::uint64_t{u32_at(result + 8)} << 32) | u32_at(result + 12)), -1);
}

// Each routine runs in a child process, where a zero divisor makes it print a line with its
// address and exit with status 1.
TEST_F(Int64Test, ZeroDivisorReachesTheBreak) {
    const struct {
        MipsFunction function;
        const char* address;
    } routines[] = {
        {game::__udivdi3, "0x002DE6F0"},
        {game::__umoddi3, "0x002F0800"},
        {game::__divdi3, "0x002F0210"},
        {game::__moddi3, "0x002F0D00"},
    };
    for (const auto& routine : routines) {
        const testkit::ChildResult result = testkit::run_in_child([&] { binary(routine.function, 1234, 0); });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, std::string("Encountered break at original vram ") + routine.address + "\n");
    }
}

}  // namespace
