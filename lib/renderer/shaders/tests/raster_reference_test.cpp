// The CPU reference of the raster functions against values worked out by hand: the GPU
// tests compare the shaders with it, so it must hold these itself.

#include <gtest/gtest.h>

#include "raster_function_cases.hpp"
#include "testkit/raster_reference.hpp"

namespace Lumora::Testing {
namespace {

namespace ref = testkit::raster;

// Channel 0 worked through: at (0.5, 0.5) the three-point filter gives 0.8 + (0.5 − 0.8)·0.5 +
// (0.3 − 0.8)·0.5 = 0.4, while the average gives (0.1 + 0.5 + 0.3 + 0.8) / 4 = 0.425. At (0, 0)
// the result is exactly the first tap.
TEST(RasterReference, ThreePointAndAverageFiltersOfFourTaps) {
    const std::array<ref::Colour, 4> taps{{{0.1f, 0.2f, 0.3f, 0.4f},
                                           {0.5f, 0.1f, 0.9f, 1.0f},
                                           {0.3f, 0.7f, 0.2f, 0.0f},
                                           {0.8f, 0.4f, 0.6f, 0.2f}}};
    EXPECT_EQ(ref::filterTaps(taps, {0.0f, 0.0f}, false, false), taps[0]);
    const ref::Colour half = ref::filterTaps(taps, {0.5f, 0.5f}, false, false);
    const ref::Colour mean = ref::filterTaps(taps, {0.5f, 0.5f}, false, true);
    for (int i = 0; i < 4; ++i) {
        // At the centre, the three-point result starts from tap 3 and adds half of each difference
        // to taps 1 and 2, leaving tap 0 out.
        EXPECT_FLOAT_EQ(half[i], taps[3][i] + (taps[1][i] - taps[3][i]) * 0.5f + (taps[2][i] - taps[3][i]) * 0.5f);
        EXPECT_FLOAT_EQ(mean[i], (taps[0][i] + taps[1][i] + taps[2][i] + taps[3][i]) / 4.0f);
    }
    // Away from the centre the average filter is the three-point filter.
    EXPECT_EQ(ref::filterTaps(taps, {0.25f, 0.5f}, false, true), ref::filterTaps(taps, {0.25f, 0.5f}, false, false));
}

TEST(RasterReference, NineBitWrapsOfTheCombiner) {
    // Each wrap moves the value by 512/255 ≈ 2.0078: 1.6 − 2.0078 ≈ −0.408, and −0.6 becomes −0.6
    // + 2.0078. wrapW leaves 1.01 alone, while wrapWc already wraps it to about −0.998.
    EXPECT_NEAR(ref::wrapW(1.6f), -0.408f, 1e-3f);
    EXPECT_FLOAT_EQ(ref::wrapW(1.01f), 1.01f);
    EXPECT_NEAR(ref::wrapWc(1.01f), -0.998f, 1e-3f);
    EXPECT_NEAR(ref::wrapW(-0.6f), -0.6f + 512.0f / 255.0f, 1e-6f);
}

TEST(RasterReference, DepthExponentCountsLeadingOnesUpToSeven) {
    // Each pair is a depth and the exponent it must produce. At 1.0 the exponent reaches the top
    // value, 7.
    const std::pair<float, int> cases[] = {{0.25f, 0}, {0.625f, 1}, {0.8125f, 2}, {0.90625f, 3}, {0.96875f, 4}, {1.0f, 7}};
    for (const auto& [depth, exponent] : cases) EXPECT_EQ(ref::depthExponent(depth), exponent) << depth;
}

TEST(RasterReference, VertexStageMapsScreenPixelsAndTakesThePrimitiveDepth) {
    ref::Draw draw = baseRasterDraw();
    const auto corner = ref::rasterVertex(draw, {0.0f, 0.0f, 0.4f, 2.0f}, {1.0f, 1.0f}, {0.0f, 0.0f});
    // At the origin with unit scale, x and y land at −w, and z is scaled by w: 0.4 × 2 = 0.8.
    EXPECT_EQ(corner, (std::array<float, 4>{-2.0f, -2.0f, 0.8f, 2.0f}));
    // With primitive depth set, z is replaced by the first primDepth value, 0.25. The copy mode
    // below instead keeps the vertex z of 0.4 with w of 1.
    draw.params.omL |= Modes::primitiveDepth;
    draw.rdp.primDepth[0] = 0.25f;
    const auto primitive = ref::rasterVertex(draw, {12.0f, 4.0f, 0.4f, 1.0f}, {0.5f, 1.0f}, {0.25f, 0.0f});
    EXPECT_EQ(primitive, (std::array<float, 4>{0.75f, 1.0f, 0.25f, 1.0f}));
    draw.params.omH = Modes::copy;
    EXPECT_EQ(ref::rasterVertex(draw, {12.0f, 4.0f, 0.4f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f})[2], 0.4f);
}

TEST(RasterReference, LevelOfDetailChoosesTilesAndFraction) {
    ref::Draw draw = baseRasterDraw();
    draw.rdpTiles.resize(3);
    ref::Fragment fragment;
    // Without the textureLod mode, tile1 is 1 regardless of the fragment.
    EXPECT_EQ(ref::levelOfDetail(draw, fragment).tile1, 1u);
    draw.params.omH |= Modes::textureLod;
    struct Case {
        float footprint;
        std::uint32_t tile0, tile1;
        float fraction;
    };
    // Footprints of 1 to 4 texels a pixel step through the tiles; past the last, the fraction is 1.
    const Case cases[] = {{1.0f, 0, 1, 0.0f}, {3.0f, 1, 2, 0.5f}, {0.5f, 0, 0, 0.0f}, {4.0f, 2, 2, 1.0f}, {0.0f, 0, 0, 0.0f}};
    // A footprint of 3 lies between tiles 1 and 2 at fraction 0.5, while footprints of 0.5 and 0
    // stay on tile 0 with no fraction.
    for (const Case& c : cases) {
        fragment.uvDx = {c.footprint, 0.0f};
        const ref::LevelOfDetail lod = ref::levelOfDetail(draw, fragment);
        EXPECT_EQ(lod.tile0, c.tile0) << c.footprint;
        EXPECT_EQ(lod.tile1, c.tile1) << c.footprint;
        EXPECT_FLOAT_EQ(lod.fraction, c.fraction) << c.footprint;
    }
}

TEST(RasterReference, ShadeTimesPrimitiveThenHighlightAndTint) {
    const CombinerCycle primitiveTimesShade{3, 8, 4, 7, 3, 7, 4, 7};
    // The draw is the base draw with this single combiner cycle installed.
    ref::Draw draw = withOneCycle(baseRasterDraw(), primitiveTimesShade);
    ref::Fragment fragment;
    fragment.z = 0.5f;
    fragment.smoothColour = {0.5f, 0.5f, 0.5f, 0.5f};
    fragment.flatColour = {1.0f, 0.5f, 0.25f, 0.1f};
    const ref::NoTextures none;
    // Flat shading takes red, green and blue from the flat colour and alpha from the smooth one.
    const ref::PixelOutput plain = ref::rasterPixel(draw, fragment, none);
    EXPECT_FALSE(plain.discarded);
    const ref::Colour expected{0.25f, 0.25f, 0.1875f, 7.0f / 65535.0f};
    EXPECT_EQ(plain.colour, expected);
    EXPECT_EQ(plain.blendFactor, (ref::Colour{1.0f, 1.0f, 1.0f, 1.0f}));

    // A non-zero highlight colour replaces the whole output, here with opaque red {1, 0, 0, 1}.
    draw.highlightColor = 0xFF0000FF;
    EXPECT_EQ(ref::rasterPixel(draw, fragment, none).colour, (ref::Colour{1.0f, 0.0f, 0.0f, 1.0f}));
    // The highlight must be cleared first, or it would override the tint checked next.
    draw.highlightColor = 0;
    draw.viewUbershaders = 1;
    // The tint turns red into (0.25 + 1) / 2 = 0.625 and halves green to 0.125. Alpha is kept, and
    // blue is not checked.
    const ref::Colour tinted = ref::rasterPixel(draw, fragment, none).colour;
    EXPECT_FLOAT_EQ(tinted[0], (0.25f + 1.0f) / 2);
    EXPECT_FLOAT_EQ(tinted[1], 0.25f / 2);
    EXPECT_FLOAT_EQ(tinted[3], expected[3]);
}

}  // namespace
}  // namespace Lumora::Testing
