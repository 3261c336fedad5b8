// The double remainder and rounding routines and the float angle wraps: the rounding by
// the add-and-subtract constant with its unit correction, the sign of the remainder, the
// ceiling with a positive sign threshold, and the wraps' remainder path and period loops.

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "math_library_fixture.hpp"

namespace routines_test {
namespace {

class RoundingTest : public MathLibraryTest {
protected:
    static constexpr std::uint32_t whole_at = 0x80500000;

    void SetUp() override {
        MathLibraryTest::SetUp();
        write_rounding_constants();
        // Degrees for the positive wrap, gon for the signed wrap, 256 units for the difference.
        write_wrap({0x800F4D08, 0x800F4D0C, 0x800F4D10, 0x800F4D18, 0x800F4D1C}, 3600.0f, 360.0f);
        write_wrap({0x800F4D24, 0x800F4D28, 0x800F4D30, 0x800F4D38, 0x800F4D3C}, 4000.0f, 400.0f);
        write_wrap({0x800F4D48, 0x800F4D4C, 0x800F4D50, 0x800F4D58, 0x800F4D5C}, 2560.0f, 256.0f);
        put_f32s({0x800F4D20, 0x800F4D40}, 200.0f);
        put_f32s({0x800F4D44, 0x800F4D60}, 128.0f);
    }
    struct WrapAt {
        std::uint32_t upper, lower, period, down_period, up_period;
    };
    void write_wrap(const WrapAt& at, float limit, float period) {
        put_f32(at.upper, limit);
        put_f32(at.lower, -limit);
        put_f64(at.period, period);
        put_f32s({at.down_period, at.up_period}, period);
    }
    double split(double x) {
        set_d12(x);
        call(game::math_floor_split, {0, 0, whole_at});
        return d0();
    }
};

struct RoundingCase {
    double x;
    double ceiling;
    double floor;
};

TEST_F(RoundingTest, CeilingFloorAndSplitRoundToWholeNumbers) {
    const std::vector<RoundingCase> cases = {
        {2.0, 2.0, 2.0},
        {2.3, 3.0, 2.0},
        {-2.3, -2.0, -3.0},
        {-2.7, -2.0, -3.0},
        {2.7, 3.0, 2.0},
        {-1.25, -1.0, -2.0},
        {0.0, 0.0, 0.0},
        {-0.5, -0.0, -1.0},
        {1e300, 1e300, 1e300},
        {-1e300, -1e300, -1e300},
        // At and beyond the rounding constant every double is whole and comes back unchanged.
        {two_52, two_52, two_52},
        {-two_52 - 2.0, -two_52 - 2.0, -two_52 - 2.0},
    };
    for (const RoundingCase& c : cases) {
        EXPECT_EQ(call_d(game::math_ceil, c.x), c.ceiling) << c.x;
        EXPECT_EQ(call_d(game::math_floor, c.x), c.floor) << c.x;
        EXPECT_EQ(split(c.x), c.x - c.floor) << c.x;
        EXPECT_EQ(f64_at(whole_at), c.floor) << c.x;
    }
    EXPECT_EQ(split(-1.25), 0.75);
    EXPECT_EQ(f64_at(whole_at), -2.0);
}

TEST_F(RoundingTest, RemainderKeepsTheSignOfX) {
    struct Case {
        double x, y, remainder;
    };
    const std::vector<Case> cases = {
        {7, 2, 1},       {-7, 2, -1}, {7, -2, 1}, {-7, -2, -1}, {7.5, 2, 1.5},
        {-7.5, 2, -1.5}, {6, 3, 0},   {1, 4, 1},  {-1, 4, -1},  {0.75, 0.5, 0.25},
    };
    for (const Case& c : cases) EXPECT_EQ(call_dd(game::math_fmod, c.x, c.y), c.remainder) << c.x << " by " << c.y;
}

TEST_F(RoundingTest, EachRoutineReadsItsOwnRoundingConstantAndUnit) {
    enum Routine { ceiling, floor, whole_part, remainder_by_2 };
    struct Case {
        Routine routine;
        std::uint32_t constant;
        double value;
        double x;
        double expected;
    };
    // A unit of 0.5 shows in the corrected result; a rounding constant of 4 passes 5.5 as
    // already whole (a remainder of 0 for a quotient of +-5.5).
    const std::vector<Case> cases = {
        {ceiling, 0x800F4C00, 0.5, 2.3, 2.5},    {ceiling, 0x800F4BF8, 0.5, -2.7, -2.5},
        {floor, 0x800F4BE0, 0.5, 2.7, 2.5},      {whole_part, 0x800F4C18, 0.5, 2.7, 2.5},
        {remainder_by_2, 0x800F49C0, 0.5, 7, 0}, {remainder_by_2, 0x800F49A8, 0.5, -7, 0},
        {ceiling, 0x800F4BE8, 4, 5.5, 5.5},      {floor, 0x800F4BD0, 4, 5.5, 5.5},
        {whole_part, 0x800F4C08, 4, 5.5, 5.5},   {remainder_by_2, 0x800F49B8, 4, 11, 0},
        {remainder_by_2, 0x800F49A0, 4, -11, 0},
    };
    for (const Case& c : cases) {
        write_rounding_constants();
        put_f64(c.constant, c.value);
        double result = 0;
        switch (c.routine) {
            case ceiling:
                result = call_d(game::math_ceil, c.x);
                break;
            case floor:
                result = call_d(game::math_floor, c.x);
                break;
            case whole_part:
                split(c.x);
                result = f64_at(whole_at);
                break;
            case remainder_by_2:
                result = call_dd(game::math_fmod, c.x, 2.0);
                break;
        }
        EXPECT_EQ(result, c.expected) << std::hex << c.constant << std::dec << " at " << c.x;
    }
}

TEST_F(RoundingTest, CeilingWithAPositiveSignThresholdStillRoundsUp) {
    put_f64(0x800F4BF0, 10.0);
    for (const RoundingCase& c : std::vector<RoundingCase>{{2.3, 3, 0}, {-2.3, -2, 0}, {-2.7, -2, 0}, {-12.5, -12, 0}})
        EXPECT_EQ(call_d(game::math_ceil, c.x), c.ceiling) << c.x;
}

TEST_F(RoundingTest, FloatRemainderIsRaisedByYWhenYExceedsIt) {
    EXPECT_EQ(call_ff(game::math_fmodf_wrap, 1.0f, 4.0f), 5.0f);
    EXPECT_EQ(call_ff(game::math_fmodf_wrap, -1.0f, 4.0f), 3.0f);
    EXPECT_EQ(call_ff(game::math_fmodf_wrap, 9.0f, 4.0f), 5.0f);
    EXPECT_EQ(call_ff(game::math_fmodf_wrap, 1.0f, -4.0f), 1.0f);
}

TEST_F(RoundingTest, AngleWrapsTakeWholePeriodsOrTheRemainder) {
    struct Case {
        MipsFunction routine;
        float a;
        float b;  // for the difference
        float expected;
    };
    const std::vector<Case> cases = {
        {game::math_angle_wrap_pos, 100, 0, 100},
        {game::math_angle_wrap_pos, -30, 0, 330},
        {game::math_angle_wrap_pos, 1000, 0, 280},
        // Twice the down-period stops at the period: the loop ends once it is no longer above.
        {game::math_angle_wrap_pos, 720, 0, 360},
        // Beyond the thresholds only the remainder: a negative angle stays negative.
        {game::math_angle_wrap_pos, 5000, 0, 320},
        {game::math_angle_wrap_pos, -5000, 0, -320},
        {game::math_angle_wrap_pos, -1e9f, 0, -280},
        {game::math_angle_wrap_signed, 190, 0, 190},
        {game::math_angle_wrap_signed, 250, 0, -150},
        {game::math_angle_wrap_signed, -250, 0, 150},
        {game::math_angle_wrap_signed, 200, 0, 200},
        {game::math_angle_wrap_signed, 1000000, 0, 0},
        {game::math_angle_diff_0021E428, 100, -100, -56},
        {game::math_angle_diff_0021E428, -100, 100, 56},
        {game::math_angle_diff_0021E428, 100000, 0, -96},
    };
    for (const Case& c : cases) {
        set_f14(c.b);
        EXPECT_EQ(call_f(c.routine, c.a), c.expected) << c.a << ", " << c.b;
    }
}

TEST_F(RoundingTest, AngleWrapAddsItsOwnUpPeriod) {
    put_f32(0x800F4D1C, 90.0f);
    EXPECT_EQ(call_f(game::math_angle_wrap_pos, -100.0f), 80.0f);
}

}  // namespace
}  // namespace routines_test
