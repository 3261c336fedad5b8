/*
 * Checks the small value types that draws are built from: the names and bit mask of draw
 * attributes, flush-reason texts, the unit-scale test for texture rectangles, and conversions
 * between packed 16-bit and 32-bit colours or depth and four floats.
 */
#include <bit>

#include <gtest/gtest.h>

#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/interpreter/texel.hpp"

namespace {

using namespace Lumora;

TEST(DrawAttributes, NamesAndMask) {
    EXPECT_EQ(DrawAttribute::name(DrawAttribute::Zero), "Zero");
    EXPECT_EQ(DrawAttribute::name(DrawAttribute::Lights), "Lights");
    EXPECT_EQ(DrawAttribute::name(DrawAttribute::Extended), "Extended");
    // Values with no name, including some defined attributes such as FramebufferPairChange, all
    // map to "Unknown".
    for (const std::uint32_t unnamed : {3u, std::uint32_t{DrawAttribute::FramebufferPairChange}, std::uint32_t{DrawAttribute::ExtendedRDPFlags}, 31u}) {
        EXPECT_EQ(DrawAttribute::name(unnamed), "Unknown") << unnamed;
    }

    DrawAttributeMask mask;
    EXPECT_FALSE(mask.any());
    mask.set(DrawAttribute::Texture);
    EXPECT_TRUE(mask.test(DrawAttribute::Texture));
    EXPECT_FALSE(mask.test(DrawAttribute::Combine));
    // Texture is bit 8, so the mask's raw value is 0x100.
    EXPECT_EQ(mask.value(), 0x100u);
    // assign replaces the whole word; with all 28 low bits set, even ExtendedRDPFlags tests true.
    mask.assign(0xFFFFFFF);
    EXPECT_TRUE(mask.test(DrawAttribute::ExtendedRDPFlags));
    mask.clear();
    EXPECT_FALSE(mask.any());
}

TEST(DrawAttributes, FlushReasonTexts) {
    EXPECT_EQ(flushReasonText(3), "The color image was changed.");
    EXPECT_EQ(flushReasonText(5), "All display lists were processed.");
    // 0 and 6 lie outside the known reasons and get the default text.
    EXPECT_EQ(flushReasonText(0), "No valid reason provided.");
    EXPECT_EQ(flushReasonText(6), "No valid reason provided.");
}

TEST(DrawAttributes, UnitTextureRectangleScale) {
    struct Case {
        std::uint16_t dsdx, dtdy;
        bool unit;
    };
    // 0x400 is the unit step. 0xFC00 read as signed is -1024, so a mirrored axis still counts as
    // unit scale, while 0x800 or 0x200 on either axis does not.
    const Case cases[] = {{0x400, 0x400, true}, {0xFC00, 0x400, true}, {0x400, 0xFC00, true},
                          {0x400, 0x800, false}, {0x200, 0x400, false}};
    for (const Case& c : cases) {
        DrawCall call;
        call.rectDsdx = static_cast<std::int16_t>(c.dsdx);
        call.rectDtdy = static_cast<std::int16_t>(c.dtdy);
        EXPECT_EQ(call.isUnitTexRectScale(), c.unit) << std::hex << c.dsdx << " " << c.dtdy;
    }
}

TEST(Texels, SixteenAndThirtyTwoBitToFloats) {
    EXPECT_EQ(Texel::rgba16ToFloat4(0xFFFF), (Texel::Float4{1, 1, 1, 1}));
    // The lowest bit is alpha: 0xFFFE clears it, so alpha becomes 0 while the colour channels stay
    // at 1.
    EXPECT_EQ(Texel::rgba16ToFloat4(0xFFFE), (Texel::Float4{1, 1, 1, 0}));
    const Texel::Float4 red = Texel::rgba16ToFloat4(0x8001);  // red 10000: widened to 0x84
    EXPECT_EQ(red[0], 132.0f / 255.0f);
    EXPECT_EQ(red[1], 0.0f);
    // The 32-bit word is read from the high byte down as red, green, blue and alpha, each divided
    // by 255.
    EXPECT_EQ(Texel::rgba32ToFloat4(0xFF800001), (Texel::Float4{1.0f, 128.0f / 255.0f, 0.0f, 1.0f / 255.0f}));
}

TEST(Texels, FloatsToThirtyTwoBitRoundOnlyAboveOneHalf) {
    // Channels are clamped to 0..1 and scaled by 255. 0.5 gives 127.5, which stays 127, while
    // 128.6 rounds to 129 (0x81), so only fractions above one half round up.
    EXPECT_EQ(Texel::float4ToRGBA32({1.2f, -0.5f, 0.5f, 1.0f}), 0xFF007FFFu) << "127.5 stays 127";
    EXPECT_EQ(Texel::float4ToRGBA32({128.6f / 255.0f, 0.0f, 0.0f, 0.0f}), 0x81000000u);
    EXPECT_EQ(Texel::float4ToRGBA32({std::bit_cast<float>(0x7FC00000u), 0.0f, 0.0f, 0.0f}), 0u) << "NaN";
}

TEST(Texels, DepthSixteenToFloat) {
    // The low two bits are dropped first, so 0xFFFC and 0xFFFF both reach 1.0, and 0 maps to 0.0.
    EXPECT_EQ(Texel::depth16ToFloat(0xFFFC), 1.0f);
    EXPECT_EQ(Texel::depth16ToFloat(0xFFFF), 1.0f) << "the delta bits are ignored";
    EXPECT_EQ(Texel::depth16ToFloat(0), 0.0f);
    // exponent 1, mantissa 1: (1 << 5) - 0x20000 + 0x40000
    EXPECT_EQ(Texel::depth16ToFloat(0x2004), static_cast<float>(0x20020) / 262143.0f);
}

}  // namespace
