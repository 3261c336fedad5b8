/*
 * Tests three colour routines that take an amount, the red, green and blue bytes, and three output
 * byte pointers. The routines are a hue shift that rotates the channels, a desaturation toward the
 * brightest channel, and a darkening; only the low byte of each amount counts. SetUp writes the
 * weights, per-cent factors and conversion thresholds the routines read. run fills the outputs
 * with 0xEE first so that an unwritten channel would show.
 */
#include <gtest/gtest.h>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t out_r = 0x80300400;
constexpr std::uint32_t out_g = 0x80300401;
constexpr std::uint32_t out_b = 0x80300402;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class ColourShiftTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        for (const std::uint32_t k : {0x800FA530u, 0x800FA534u, 0x800FA538u}) put_f32(k, 0.01f);  // weight = x
        // A threshold of 2^31 keeps every channel on the signed float-to-integer conversion; the
        // last test lowers one threshold to reach the other branch.
        for (std::uint32_t t = 0x800FA53C; t <= 0x800FA544; t += 4) put_f32(t, 2147483648.0f);
        for (std::uint32_t words = 0x800FA548; words <= 0x800FA570; words += 8) {
            put_f32(words, 0.01f);  // per cent
            put_f32(words + 4, 2147483648.0f);
        }
    }
    Rgb run(MipsFunction function, std::int32_t amount, Rgb in) {
        put_u8(out_r, 0xEE);
        put_u8(out_g, 0xEE);
        put_u8(out_b, 0xEE);
        call(function, {amount, in.r, in.g, in.b, out_r, out_g, out_b});
        return {u8_at(out_r), u8_at(out_g), u8_at(out_b)};
    }
};

// A grey, with all channels equal, comes back unchanged for every hue amount from -128 to 127
// given as a byte. Black stays black under every routine and amount.
TEST_F(ColourShiftTest, GreySurvivesEveryHueShiftAndBlackEveryRoutine) {
    for (std::int32_t h = -128; h <= 127; ++h)
        ASSERT_EQ(run(game::math_rgb_hue_shift, h & 0xFF, {90, 90, 90}), (Rgb{90, 90, 90})) << h;
    for (const MipsFunction f : {game::math_rgb_hue_shift, game::math_rgb_desaturate, game::math_rgb_darken}) {
        for (const std::int32_t amount : {0, 1, 50, 85, 100, 127, 0x80, 0xFF})
            EXPECT_EQ(run(f, amount, {0, 0, 0}), (Rgb{0, 0, 0}));
    }
}

// Amount 85 moves each channel one slot along and -85 moves it back; the extremes 127 and -128
// give the same results as those two.
TEST_F(ColourShiftTest, HueShiftTurnsTheChannelsAndKeepsTheBrightest) {
    const Rgb colour{200, 100, 50};
    EXPECT_EQ(run(game::math_rgb_hue_shift, 0, colour), colour);
    EXPECT_EQ(run(game::math_rgb_hue_shift, 85, colour), (Rgb{100, 50, 200}));  // (g, b, r) at the brightness 200
    EXPECT_EQ(run(game::math_rgb_hue_shift, 127, colour), (Rgb{100, 50, 200}));
    EXPECT_EQ(run(game::math_rgb_hue_shift, 40, colour), (Rgb{200, 100, 157}));  // weights 45 and 40
    EXPECT_EQ(run(game::math_rgb_hue_shift, -85 & 0xFF, colour), (Rgb{50, 200, 100}));
    EXPECT_EQ(run(game::math_rgb_hue_shift, -128 & 0xFF, colour), (Rgb{50, 200, 100}));
    // Only the low byte counts: 0x155 is 85.
    EXPECT_EQ(run(game::math_rgb_hue_shift, 0x155, colour), run(game::math_rgb_hue_shift, 85, colour));
}

// Desaturation moves each channel toward the brightest by the percentage, so 50 % takes 100 to 150
// and 50 to 125. Darkening scales toward zero, and 0x100 + 50 acts as 50.
TEST_F(ColourShiftTest, DesaturateAndDarkenByAPercentage) {
    const Rgb colour{200, 100, 50};
    EXPECT_EQ(run(game::math_rgb_desaturate, 100, colour), (Rgb{200, 200, 200}));
    EXPECT_EQ(run(game::math_rgb_desaturate, 50, colour), (Rgb{200, 150, 125}));
    EXPECT_EQ(run(game::math_rgb_desaturate, 0, colour), colour);
    EXPECT_EQ(run(game::math_rgb_darken, 100, colour), (Rgb{0, 0, 0}));
    EXPECT_EQ(run(game::math_rgb_darken, 50, colour), (Rgb{100, 50, 25}));
    EXPECT_EQ(run(game::math_rgb_darken, 0x100 + 50, colour), (Rgb{100, 50, 25}));
}

// A channel at or above its threshold is converted as the value minus the threshold with bit 31
// set, and only the low byte reaches the output.
TEST_F(ColourShiftTest, ChannelsAtTheirThresholdTakeTheUnsignedBranch) {
    put_f32(0x800FA574, 25.0f);  // blue's threshold in the darkening: exactly 25 after 50 %
    EXPECT_EQ(run(game::math_rgb_darken, 50, {200, 100, 50}), (Rgb{100, 50, 0}));  // low byte of 0x80000000
    put_f32(0x800FA574, 20.0f);
    EXPECT_EQ(run(game::math_rgb_darken, 50, {200, 100, 50}), (Rgb{100, 50, 5}));  // (25 - 20) with bit 31
}

}  // namespace
