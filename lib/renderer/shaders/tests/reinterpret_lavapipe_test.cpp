// The framebuffer reinterpretation pass on lavapipe against a reference written from the
// pixel formats: palette reads of 16-bit images, 8-bit images as CI, I and IA texels,
// 16-bit images as IA16, and the combinations that keep the colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "console_pixels.hpp"
#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;
using Texel = std::array<float, 4>;
using TmemBytes = std::array<std::uint8_t, 4096>;

// The palette kinds are tested as tlutFormat − 1, so 0x8001 selects RGBA16 entries and 0xC001 IA16
// entries, and 0 turns the palette path off.
constexpr std::uint32_t FORMAT_RGBA = 0, FORMAT_CI = 2, FORMAT_IA = 3, FORMAT_I = 4;
constexpr std::uint32_t BITS8 = 1, BITS16 = 2, BITS32 = 3;
constexpr std::uint32_t NO_PALETTE = 0, RGBA16_PALETTE = 0x8001, IA16_PALETTE = 0xC001;
// Marks output texels the pass never wrote. The reference clamps to [0, 1] and cannot produce −1.
constexpr Texel sentinel{-1, -1, -1, -1};

// Clamps to [0, 1] before scaling, so 1.2 gives 255 and −0.3 gives 0.
std::uint32_t roundedByte(float v) { return static_cast<std::uint32_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// What the pass writes at (x, y) for an RGBA8 colour image.
Texel reinterpretedTexel(const std::vector<Rgba>& image, std::uint32_t imageWidth, const TmemBytes& tmem,
                     const FbReinterpretCB& cb, std::uint32_t x, std::uint32_t y) {
    // The source column is x scaled by 2^(dstSiz − srcSiz) and floored. From 16-bit to 8-bit the
    // scale is 0.5, so x 5 reads column 2, and two output texels share each pixel.
    const auto sx = static_cast<std::uint32_t>(std::floor(static_cast<float>(x) * cb.sampleScale));
    const Rgba& pixel = image[y * imageWidth + sx];
    const Testing::Colour col{pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f};
    // The palette path applies only to an RGBA16 source read as 8-bit with a nonzero tlutFormat.
    // Every other combination falls through to the plain reads below.
    if (cb.srcFmt == FORMAT_RGBA && cb.srcSiz == BITS16 && cb.dstSiz == BITS8 && cb.tlutFormat > 0) {
        // The dither offsets move the cell looked up. reinterpretConstants sets them to 1 and 2.
        const std::uint32_t px = sx + cb.ditherOffset[0];
        const std::uint32_t py = y + cb.ditherOffset[1];
        static constexpr std::uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
        static constexpr std::uint32_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
        // The row-major index of a 4 × 4 cell, taken from the low two bits of the shifted y and x.
        const std::uint32_t cell = (py & 3) * 4 + (px & 3);
        // Pattern 0 reads the first table and 1 the second. Any other pattern, including the
        // default 3, adds no dither.
        const std::uint32_t dither = cb.ditherPattern == 0 ? magic[cell] : (cb.ditherPattern == 1 ? bayer[cell] : 0);
        const std::uint32_t w = Testing::packRGBA5551(col, dither, cb.usesHDR != 0);
        // Even output columns take the packed word's high byte and odd ones its low byte. With the
        // 0.5 scale, the two texels of one pixel read both its bytes: 0x1234 gives index 0x12 at x
        // 2 and 0x34 at x 3.
        const std::uint32_t index = (x & 1) == 0 ? (w >> 8) & 0xFF : w & 0xFF;
        // Entries sit 8 bytes apart from byte 2048, high byte first. Index 0x12 reads bytes 2192
        // and 2193.
        const std::uint32_t e = (tmem[(2048 + 8 * index) & 4095] << 8) | tmem[(2048 + 8 * index + 1) & 4095];
        if (cb.tlutFormat - 1 == 0x8000) {
            const Testing::Colour c = Testing::unpackRGBA5551(e);
            return {c.r, c.g, c.b, c.a};
        }
        // IA16 entries put intensity in the high byte and alpha in the low one.
        if (cb.tlutFormat - 1 == 0xC000) {
            const float i = static_cast<float>(e >> 8) / 255.0f;
            return {i, i, i, static_cast<float>(e & 0xFF) / 255.0f};
        }
        // Any other palette kind, including 0x4001, 0x8000 and 0xC000, reads as opaque black.
        return {0, 0, 0, 1};
    }
    // The non-palette reads take one byte per texel, red for even source columns and green for odd
    // ones.
    const std::uint32_t b = roundedByte((sx & 1) == 0 ? col.r : col.g);
    if (cb.srcSiz == BITS8 && cb.dstSiz == BITS8 && (cb.dstFmt == FORMAT_CI || cb.dstFmt == FORMAT_I)) {
        const float v = static_cast<float>(b) / 255.0f;
        return {v, v, v, v};
    }
    // IA8 widens each nibble by repeating it, so 0xA5 gives intensity 0xAA and alpha 0x55.
    if (cb.srcSiz == BITS8 && cb.dstFmt == FORMAT_IA && cb.dstSiz == BITS8) {
        const float i = static_cast<float>(((b >> 4) << 4) | (b >> 4)) / 255.0f;
        return {i, i, i, static_cast<float>(((b & 15) << 4) | (b & 15)) / 255.0f};
    }
    // Red, green and blue become 10-bit values at bits 22, 12 and 2, with two alpha bits set if
    // alpha is nonzero. The high half is read as intensity and the low half as alpha. Opaque red
    // gives 0xFFC0 and 3.
    if (cb.srcFmt == FORMAT_RGBA && cb.srcSiz == BITS16 && cb.dstFmt == FORMAT_IA && cb.dstSiz == BITS16) {
        const auto tenBits = [](float v) {
            return static_cast<std::uint32_t>(std::nearbyint(std::clamp(v * 1023.0f, 0.0f, 1023.0f)));
        };
        const std::uint32_t w = (tenBits(col.r) << 22) | (tenBits(col.g) << 12) | (tenBits(col.b) << 2) |
                                (tenBits(col.a) > 0 ? 3u : 0u);
        const float i = static_cast<float>((w >> 16) & 0xFFFF) / 65535.0f;
        return {i, i, i, static_cast<float>(w & 0xFFFF) / 65535.0f};
    }
    // Every combination not matched above keeps the source colour.
    return {col.r, col.g, col.b, col.a};
}

FbReinterpretCB reinterpretConstants(std::uint32_t width, std::uint32_t height, std::uint32_t srcSiz, std::uint32_t srcFmt,
                            std::uint32_t dstSiz, std::uint32_t dstFmt, std::uint32_t tlutFormat = NO_PALETTE,
                            std::uint32_t ditherPattern = 3) {
    // Gives the column scale from the two sizes: 8-bit over 16-bit is 2^(1−2) = 0.5, and 32-bit to
    // 8-bit is 0.25.
    const float sampleScale = std::ldexp(1.0f, static_cast<int>(dstSiz) - static_cast<int>(srcSiz));
    return {{width, height}, sampleScale, srcSiz, srcFmt, dstSiz, dstFmt, tlutFormat, ditherPattern, 77, {1, 2}, 0};
}

class ReinterpretTest : public Testing::ShaderPassTest {
protected:
    // The pass over an image of `imageWidth` x `height` into an output of `outputWidth` x
    // `outputHeight` that starts as the sentinel.
    std::vector<Texel> reinterpret(const std::vector<Rgba>& image, std::uint32_t imageWidth, std::uint32_t height,
                                   const TmemBytes& tmem, const FbReinterpretCB& cb, std::uint32_t outputWidth,
                                   std::uint32_t outputHeight) {
        auto input = sampledTexture(imageWidth, height, RenderFormat::R8G8B8A8_UNORM, image);
        auto tlut = tmemImage(tmem);
        // A 32-bit float target filled with the sentinel, so texels the pass leaves alone read
        // back as −1.
        auto output = storageTexture(outputWidth, outputHeight, RenderFormat::R32G32B32A32_FLOAT,
                                     std::vector<Texel>(std::size_t{outputWidth} * outputHeight, sentinel));
        run([&](RenderCommandList& commands) {
            // The TLUT image is moved to shader-read for the compute stage before the dispatch
            // samples it.
            moveTo(commands, *tlut, RenderTextureLayout::SHADER_READ, RenderBarrierStage::COMPUTE);
        });
        FramebufferReinterpretDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.gInputColor, input.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.gInputTLUT, tlut.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
        // Rounds up to 8 × 8 groups, so a 16 × 8 output takes 2 × 1 groups.
        dispatch(library->fbReinterpret, {set.descriptorSet.get()}, &cb, (outputWidth + 7) / 8, (outputHeight + 7) / 8);
        return readTexels<Texel>(*output, outputWidth, outputHeight);
    }
};

// Compares each channel with gtest's AlmostEquals, which allows a few units in the last place. It
// reports the first channel that differs.
testing::AssertionResult sameTexel(const Texel& actual, const Texel& expected) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (!testing::internal::FloatingPoint<float>(actual[i]).AlmostEquals(testing::internal::FloatingPoint<float>(expected[i]))) {
            return testing::AssertionFailure() << "channel " << i << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(ReinterpretTest, EveryReadMatchesTheReferenceAndNothingIsWrittenPastTheResolution) {
    struct Case {
        const char* name;
        FbReinterpretCB cb;
    };
    // The 10 × 6 resolution is smaller than the 16 × 8 output, so texels outside it must keep the
    // sentinel.
    constexpr std::uint32_t width = 10, height = 6;
    const Case cases[] = {
        {"RGBA16 through an RGBA16 palette, magic square", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, RGBA16_PALETTE, 0)},
        {"RGBA16 through an IA16 palette, Bayer", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, IA16_PALETTE, 1)},
        {"RGBA16 through a palette, undithered", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_I, RGBA16_PALETTE)},
        {"an unknown palette kind", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, 0x4001)},
        {"palette kind 0x8000 is not RGBA16", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, 0x8000)},
        {"palette kind 0xC000 is not IA16", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, 0xC000)},
        {"8-bit as CI8", reinterpretConstants(width, height, BITS8, FORMAT_CI, BITS8, FORMAT_CI)},
        {"8-bit as I8", reinterpretConstants(width, height, BITS8, FORMAT_I, BITS8, FORMAT_I)},
        {"8-bit as IA8", reinterpretConstants(width, height, BITS8, FORMAT_CI, BITS8, FORMAT_IA)},
        {"RGBA16 as IA16", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS16, FORMAT_IA)},
        {"RGBA32 as CI8 keeps the colour", reinterpretConstants(width, height, BITS32, FORMAT_RGBA, BITS8, FORMAT_CI)},
        {"RGBA16 as RGBA16 keeps the colour", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS16, FORMAT_RGBA)},
        {"RGBA16 as CI8 without a palette keeps the colour", reinterpretConstants(width, height, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI)},
    };
    // A fixed seed makes the image and TMEM bytes the same on every run.
    std::mt19937 random(9);
    std::vector<Rgba> image(width * height);
    for (Rgba& pixel : image) {
        for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
    TmemBytes tmem;
    for (auto& byte : tmem) byte = static_cast<std::uint8_t>(random());
    constexpr std::uint32_t outputWidth = 16, outputHeight = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = reinterpret(image, width, height, tmem, c.cb, outputWidth, outputHeight);
        for (std::uint32_t y = 0; y < outputHeight; ++y) {
            for (std::uint32_t x = 0; x < outputWidth; ++x) {
                // Inside the resolution the reference decides the texel, and outside it nothing
                // may have been written.
                const Texel expected = x < width && y < height ? reinterpretedTexel(image, width, tmem, c.cb, x, y) : sentinel;
                ASSERT_TRUE(sameTexel(out[y * outputWidth + x], expected)) << "texel " << x << ", " << y;
            }
        }
    }
}

TEST_F(ReinterpretTest, PaletteIndicesComeFromTheHighAndLowBytesOfEachPixel) {
    TmemBytes tmem{};
    tmem[2048 + 8 * 255] = 0x07;  // entry 255: green
    tmem[2048 + 8 * 255 + 1] = 0xC1;
    // 2192 is 2048 + 8 × 0x12.
    tmem[2192] = 0xF8;  // entry 0x12: red
    tmem[2193] = 0x01;
    tmem[2048 + 8 * 0x34] = 0x00;  // entry 0x34: blue
    tmem[2048 + 8 * 0x34 + 1] = 0x3F;
    // White, fully covered, packs to 0xFFFF; (16, 64, 208, 0) packs to 0x1234.
    const std::vector<Rgba> image = {{255, 255, 255, 255}, {16, 64, 208, 0}};
    // Four output texels from two 16-bit pixels, with no dither since the pattern defaults to 3.
    FbReinterpretCB cb = reinterpretConstants(4, 1, BITS16, FORMAT_RGBA, BITS8, FORMAT_CI, RGBA16_PALETTE);
    cb.ditherOffset[0] = 0;
    cb.ditherOffset[1] = 0;
    const auto out = reinterpret(image, 2, 1, tmem, cb, 4, 1);
    // Texels 0 and 1 both read 0xFF, entry 255. Texels 2 and 3 read 0x12 and 0x34 from the second
    // pixel.
    EXPECT_TRUE(sameTexel(out[0], Texel{0, 1, 0, 1}));
    EXPECT_TRUE(sameTexel(out[1], Texel{0, 1, 0, 1}));
    EXPECT_TRUE(sameTexel(out[2], Texel{1, 0, 0, 1}));
    EXPECT_TRUE(sameTexel(out[3], Texel{0, 0, 1, 1}));
}

TEST_F(ReinterpretTest, IntensityAlphaReadsOfKnownPixels) {
    const TmemBytes tmem{};
    // Source column 0 is even, so the byte comes from red, 0xA5.
    const auto ia8 = reinterpret({{0xA5, 0, 0, 0}}, 1, 1, tmem, reinterpretConstants(1, 1, BITS8, FORMAT_RGBA, BITS8, FORMAT_IA), 1, 1);
    EXPECT_TRUE(sameTexel(ia8[0], Texel{0xAA / 255.0f, 0xAA / 255.0f, 0xAA / 255.0f, 0x55 / 255.0f}));
    const auto ia16 = reinterpret({{255, 0, 0, 255}}, 1, 1, tmem, reinterpretConstants(1, 1, BITS16, FORMAT_RGBA, BITS16, FORMAT_IA), 1, 1);
    // Opaque red puts 1023 at bit 22, so the high half is 1023 << 6 = 0xFFC0 and alpha is 3.
    const float intensity = 0xFFC0 / 65535.0f;
    EXPECT_TRUE(sameTexel(ia16[0], Texel{intensity, intensity, intensity, 3 / 65535.0f}));
}

}  // namespace
}  // namespace Lumora
