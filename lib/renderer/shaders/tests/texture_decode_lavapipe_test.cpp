// The texture-decode pass on lavapipe against a reference written from the TMEM layout:
// every format and texel size, with and without a palette.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;
using Tmem = std::array<std::uint8_t, 4096>;

// Values of TextureDecodeCB::fmt.
constexpr std::uint32_t RGBA = 0, YUV = 1, CI = 2, IA = 3, I = 4;
// The only tlut values that decode; any other non-zero value makes referenceTexel return opaque
// black.
constexpr std::uint32_t TLUT_RGBA16 = 0x8000, TLUT_IA16 = 0xC000;

// Repeats the top bits into the low bits, so the full range maps onto 0 to 255: 31 becomes 255 and
// 16 becomes 132; expand4 maps 15 to 255 and 5 to 85.
std::uint8_t expand5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t expand4(std::uint32_t v) { return static_cast<std::uint8_t>((v << 4) | v); }
// Bits 15-11 are red, 10-6 green, 5-1 blue, and bit 0 gives full or no alpha; for example 0xF801
// decodes to (255, 0, 0, 255).
Rgba rgba5551(std::uint32_t c) {
    return {expand5((c >> 11) & 31), expand5((c >> 6) & 31), expand5((c >> 1) & 31),
            static_cast<std::uint8_t>((c & 1) != 0 ? 255 : 0)};
}
// High byte is intensity, low byte is alpha.
Rgba ia88(std::uint32_t c) {
    const auto i = static_cast<std::uint8_t>((c >> 8) & 0xFF);
    return {i, i, i, static_cast<std::uint8_t>(c & 0xFF)};
}
// Alpha takes the value too, not 255.
Rgba grey(std::uint32_t v) {
    const auto b = static_cast<std::uint8_t>(v);
    return {b, b, b, b};
}
// The first value goes into red and blue, the second into green and alpha.
Rgba pairs(std::uint32_t first, std::uint32_t second) {
    const auto a = static_cast<std::uint8_t>(first);
    const auto b = static_cast<std::uint8_t>(second);
    return {a, b, a, b};
}
constexpr Rgba opaqueBlack{0, 0, 0, 255};

// Decodes texel (x, y) straight from the TMEM bytes and cb, independently of the shader, as the
// value each output pixel must equal.
Rgba referenceTexel(const Tmem& tmem, const TextureDecodeCB& cb, std::uint32_t x, std::uint32_t y) {
    // A 32-bit RGBA texel keeps red and green in the lower 2 KB and blue and alpha at the same
    // offset plus 0x800, so it is addressed as a 16-bit texel.
    const bool rgba32 = cb.fmt == RGBA && cb.siz == 3;
    const std::uint32_t effectiveSiz = rgba32 ? 2 : cb.siz;
    // With a palette, or for RGBA32, texel addresses wrap within the lower 2048 bytes; otherwise
    // they span all 4096.
    const std::uint32_t mask = (rgba32 || cb.tlut != 0) ? 0x7FF : 0xFFF;
    const bool oddRow = (y & 1) != 0;
    const bool oddColumn = (x & 1) != 0;
    // (x << siz) >> 1 is x times the texel's byte size: x/2 for 4-bit, x for 8-bit, 2x for 16-bit;
    // for RGBA32 at x = 4 it is (4 << 2) >> 1 = 8.
    const std::uint32_t offset = y * cb.stride + ((x << effectiveSiz) >> 1);
    const auto byteAt = [&](std::uint32_t q, std::uint32_t upperHalf) -> std::uint32_t {
        std::uint32_t a = cb.address + q;
        if (oddRow) {
            // A stride of 0 keeps every offset in one row that starts at the first byte.
            const std::uint32_t rowStart = cb.stride == 0 ? 0 : (q / cb.stride) * cb.stride;
            const std::uint32_t inRow = q - rowStart;
            // On odd rows the 4-byte group index inside the row is XORed with 1, swapping the two
            // halves of each 8-byte word; with stride 32, texel (0, 1) has q = 32 and reads from
            // byte 36.
            a = cb.address + rowStart + ((inRow / 4) ^ 1) * 4 + (q & 3);
        }
        // upperHalf is ORed in after the mask, so the second half of an RGBA32 texel still lands
        // 2048 bytes up; the final & 0xFFF keeps the index inside the array.
        return tmem[((a & mask) | upperHalf) & 0xFFF];
    };
    const std::uint32_t b0 = byteAt(offset, 0);
    const std::uint32_t b1 = byteAt(offset + 1, 0);
    // Even columns take the high nibble of the byte, odd columns the low nibble.
    const std::uint32_t n = oddColumn ? (b0 & 15) : (b0 >> 4);
    if (cb.tlut != 0) {
        // A 4-bit texel picks entry n of palette cb.palette (128 bytes each); any other size
        // indexes by its whole first byte, with entries 8 bytes apart from 2048. For example,
        // palette 3 and n = 5 give 2048 + 384 + 40.
        const std::uint32_t e = cb.siz == 0 ? 2048 + cb.palette * 128 + n * 8 : 2048 + b0 * 8;
        // The entry is read big-endian, and its address wraps at 4096.
        const std::uint32_t p = (tmem[e & 0xFFF] << 8) | tmem[(e + 1) & 0xFFF];
        if (cb.tlut == TLUT_RGBA16) return rgba5551(p);
        if (cb.tlut == TLUT_IA16) return ia88(p);
        return opaqueBlack;
    }
    const std::uint32_t b2 = rgba32 ? byteAt(offset, 0x800) : byteAt(offset + 2, 0);
    // Outside RGBA32, the third and fourth bytes simply follow the first two.
    const std::uint32_t b3 = rgba32 ? byteAt(offset + 1, 0x800) : byteAt(offset + 3, 0);
    const std::uint32_t c16 = (b0 << 8) | b1;
    const std::uint32_t fmt = cb.fmt;
    // Any combination without a case, such as YUV, fmt above 4 or siz above 3, falls through to
    // opaque black.
    switch (cb.siz) {
    case 0:
        if (fmt == RGBA || fmt == I) return grey(expand4(n));
        if (fmt == IA) {
            const std::uint32_t bits = n & 14;
            // bits holds the three intensity bits shifted left by one, and the OR repeats them: n
            // = 14 gives 224 | 28 | 3 = 255, and n = 2 gives 32 | 4 | 0 = 36.
            const auto i = static_cast<std::uint8_t>((bits << 4) | (bits << 1) | (bits >> 2));
            return {i, i, i, static_cast<std::uint8_t>((n & 1) != 0 ? 255 : 0)};
        }
        // Without a palette the 8-bit index itself is shown; palette 9 and n = 5 give 0x95.
        if (fmt == CI) return grey((cb.palette << 4) | n);
        break;
    case 1:
        if (fmt == RGBA || fmt == CI || fmt == I) return grey(b0);
        if (fmt == IA) {
            // High nibble is intensity, low nibble is alpha.
            const std::uint8_t i = expand4(b0 >> 4);
            return {i, i, i, expand4(b0 & 15)};
        }
        break;
    case 2:
        if (fmt == RGBA) return rgba5551(c16);
        if (fmt == IA) return ia88(c16);
        if (fmt == CI || fmt == I) return pairs(b0, b1);
        break;
    case 3:
        if (fmt == RGBA) {
            return {static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2),
                    static_cast<std::uint8_t>(b3)};
        }
        // Odd columns take bytes offset and offset + 1, and even columns take offset + 2 and
        // offset + 3.
        if (fmt == CI || fmt == IA || fmt == I) return oddColumn ? pairs(b0, b1) : pairs(b2, b3);
        break;
    }
    return opaqueBlack;
}

Tmem randomTmem(std::uint32_t seed) {
    std::mt19937 random(seed);
    Tmem tmem;
    // The fixed seed repeats the same bytes on every run; each byte keeps the low 8 bits of a
    // draw.
    for (auto& byte : tmem) byte = static_cast<std::uint8_t>(random());
    return tmem;
}

TextureDecodeCB constantsOf(std::uint32_t width, std::uint32_t height, std::uint32_t fmt, std::uint32_t siz,
                            std::uint32_t address, std::uint32_t stride, std::uint32_t tlut = 0,
                            std::uint32_t palette = 0) {
    // Aggregate order of TextureDecodeCB; tlut 0 means no palette.
    return {{width, height}, fmt, siz, address, stride, tlut, palette};
}

class TextureDecodeTest : public Testing::ShaderPassTest {
protected:
    // Marks pixels that the dispatch did not write.
    static constexpr Rgba untouched{0x5A, 0xA5, 0x3C, 0xC3};

    // The decoded image, `outputWidth` x `outputHeight` (pre-filled with `untouched`), from
    // the given number of thread groups.
    std::vector<Rgba> decode(const Tmem& tmem, const TextureDecodeCB& cb, std::uint32_t outputWidth,
                             std::uint32_t outputHeight, std::uint32_t groupsX, std::uint32_t groupsY) {
        auto tmemTexture = tmemImage(tmem);
        auto output = texture2D(outputWidth, outputHeight, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::STORAGE);
        std::vector<std::uint8_t> fill(std::size_t{outputWidth} * outputHeight * 4);
        for (std::size_t i = 0; i < fill.size(); ++i) fill[i] = untouched[i % 4];
        // Every output pixel starts as untouched, so writes outside the resolution can be
        // detected.
        upload(*output, fill, outputWidth, outputHeight, outputWidth);

        TextureDecodeDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.TMEM, tmemTexture.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.RGBA32, output.get(), RenderTextureLayout::GENERAL);
        run([&](RenderCommandList& commands) {
            const RenderTextureBarrier barriers[] = {{tmemTexture.get(), RenderTextureLayout::SHADER_READ},
                                                     {output.get(), RenderTextureLayout::GENERAL}};
            // Moves TMEM to shader-read and the output to general layout before the compute
            // dispatch.
            commands.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 2);
            commands.setPipeline(library->textureDecode.pipeline.get());
            commands.setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
            commands.setComputeDescriptorSet(set.descriptorSet.get(), 0);
            // cb travels as push constants, so its layout must match the shader's.
            commands.setComputePushConstants(0, &cb);
            commands.dispatch(groupsX, groupsY, 1);
        });
        return readPixels(*output);
    }

    std::vector<Rgba> decode(const Tmem& tmem, const TextureDecodeCB& cb) {
        // The rounding up assumes 8 by 8 texels per group: 33 columns need 5 groups.
        return decode(tmem, cb, cb.Resolution[0], cb.Resolution[1], (cb.Resolution[0] + 7) / 8,
                      (cb.Resolution[1] + 7) / 8);
    }

    void expectReference(const Tmem& tmem, const TextureDecodeCB& cb, const std::vector<Rgba>& pixels) {
        const std::uint32_t width = cb.Resolution[0];
        for (std::uint32_t y = 0; y < cb.Resolution[1]; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // ASSERT stops the case at its first wrong texel.
                ASSERT_EQ(pixels[y * width + x], referenceTexel(tmem, cb, x, y)) << "texel " << x << ", " << y;
            }
        }
    }
};

TEST_F(TextureDecodeTest, EveryFormatSizeAndPaletteMatchesTheReference) {
    struct Case {
        const char* name;
        TextureDecodeCB cb;
    };
    const Case cases[] = {
        {"RGBA4", constantsOf(16, 6, RGBA, 0, 64, 8)},
        {"I4", constantsOf(16, 6, I, 0, 0, 8)},
        {"IA4", constantsOf(16, 6, IA, 0, 8, 8)},
        {"CI4 without palette", constantsOf(16, 6, CI, 0, 0, 8, 0, 9)},
        {"RGBA8", constantsOf(16, 6, RGBA, 1, 0, 16)},
        {"CI8", constantsOf(16, 6, CI, 1, 24, 16)},
        {"I8", constantsOf(16, 6, I, 1, 0, 16)},
        {"IA8", constantsOf(16, 6, IA, 1, 0, 16)},
        {"RGBA16", constantsOf(16, 6, RGBA, 2, 0, 32)},
        {"IA16", constantsOf(16, 6, IA, 2, 40, 32)},
        {"CI16", constantsOf(16, 6, CI, 2, 0, 32)},
        {"I16", constantsOf(16, 6, I, 2, 0, 32)},
        {"RGBA32", constantsOf(16, 6, RGBA, 3, 0, 32)},
        {"RGBA32 past the lower half", constantsOf(16, 6, RGBA, 3, 1984, 32)},
        {"IA32", constantsOf(16, 6, IA, 3, 0, 64)},
        {"CI32", constantsOf(16, 6, CI, 3, 8, 64)},
        {"I32", constantsOf(16, 6, I, 3, 0, 64)},
        {"CI4 RGBA16 palette", constantsOf(16, 6, CI, 0, 0, 8, TLUT_RGBA16, 3)},
        {"CI4 IA16 palette", constantsOf(16, 6, CI, 0, 0, 8, TLUT_IA16, 15)},
        {"CI8 RGBA16 palette", constantsOf(16, 6, CI, 1, 0, 16, TLUT_RGBA16)},
        {"CI8 IA16 palette", constantsOf(16, 6, CI, 1, 0, 16, TLUT_IA16)},
        {"RGBA16 with a palette", constantsOf(16, 6, RGBA, 2, 0, 32, TLUT_RGBA16)},
        {"palette rows wrap at 2048", constantsOf(16, 6, CI, 1, 2000, 16, TLUT_RGBA16)},
        {"unknown palette kind", constantsOf(8, 4, CI, 1, 0, 8, 0x4000)},
        {"YUV", constantsOf(8, 4, YUV, 2, 0, 16)},
        {"format above 4", constantsOf(8, 4, 5, 1, 0, 8)},
        {"siz above 3", constantsOf(8, 4, RGBA, 4, 0, 16)},
        {"odd size", constantsOf(33, 17, RGBA, 2, 0, 72)},
        {"stride 0", constantsOf(16, 4, RGBA, 2, 16, 0)},
        {"stride 0, 32-bit", constantsOf(16, 4, I, 3, 0, 0)},
    };
    // Every case decodes the same random TMEM.
    const Tmem tmem = randomTmem(28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReference(tmem, c.cb, decode(tmem, c.cb));
    }
}

TEST_F(TextureDecodeTest, OddRowsSwapTheWordsOfEach64BitWord) {
    Tmem tmem{};
    tmem[0] = 0xF8;  // texel (0, 0): red 31
    tmem[1] = 0x01;
    tmem[36] = 0x07;  // texel (0, 1) is read from bytes 36 and 37: green 31, blue 0
    tmem[37] = 0xC1;
    const auto cb = constantsOf(16, 2, RGBA, 2, 0, 32);
    const auto pixels = decode(tmem, cb);
    EXPECT_EQ(pixels[0], (Rgba{255, 0, 0, 255}));
    // Pixel 16 is texel (0, 1) at width 16; 0x07C1 has green 31, blue 0 and alpha set.
    EXPECT_EQ(pixels[16], (Rgba{0, 255, 0, 255}));
    expectReference(tmem, cb, pixels);
}

TEST_F(TextureDecodeTest, ThirtyTwoBitTexelsTakeTheirSecondHalfFromUpperTmem) {
    Tmem tmem{};
    const std::uint8_t bytes[] = {11, 22};
    tmem[8] = bytes[0];
    tmem[9] = bytes[1];
    // 2056 is 2048 + 8, the upper-half copy of texel 4's offset, holding blue and alpha.
    tmem[2056] = 33;
    tmem[2057] = 44;
    const auto pixels = decode(tmem, constantsOf(8, 1, RGBA, 3, 0, 32));
    EXPECT_EQ(pixels[4], (Rgba{11, 22, 33, 44})) << "texel 4 sits at offset 8";
}

TEST_F(TextureDecodeTest, FourBitIntensityAlphaRepeatsItsThreeIntensityBits) {
    Tmem tmem{};
    tmem[0] = 0xFE;  // n = 15, 14
    tmem[1] = 0x20;  // n = 2, 0
    const auto pixels = decode(tmem, constantsOf(4, 1, IA, 0, 0, 8));
    EXPECT_EQ(pixels[0], (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixels[1], (Rgba{255, 255, 255, 0}));
    EXPECT_EQ(pixels[2], (Rgba{36, 36, 36, 0}));
    EXPECT_EQ(pixels[3], (Rgba{0, 0, 0, 0}));
}

TEST_F(TextureDecodeTest, PaletteEntriesAreFoundByPaletteNumberOrByTheFirstByte) {
    Tmem tmem{};
    tmem[0] = 0x05;  // texels 0 and 1: n = 0 and 5; as an 8-bit texel, index 5
    // Palette 3 at 128 bytes each, plus entry 5 at 8 bytes each.
    const std::uint32_t entry = 2048 + 384 + 40;
    tmem[entry] = 0x07;  // green 31, opaque
    tmem[entry + 1] = 0xC1;
    tmem[2048 + 5 * 8] = 0x80;  // IA16 entry 5: intensity 0x80, alpha 0x40
    tmem[2048 + 5 * 8 + 1] = 0x40;
    const auto fourBit = decode(tmem, constantsOf(2, 1, CI, 0, 0, 8, TLUT_RGBA16, 3));
    // Texel 1 is an odd column, so it takes the low nibble 5.
    EXPECT_EQ(fourBit[1], (Rgba{0, 255, 0, 255}));
    const auto eightBit = decode(tmem, constantsOf(1, 1, CI, 1, 0, 8, TLUT_IA16));
    // The 8-bit texel uses the whole byte 5, giving entry 2048 + 40.
    EXPECT_EQ(eightBit[0], (Rgba{0x80, 0x80, 0x80, 0x40}));
}

TEST_F(TextureDecodeTest, WithAPaletteTexelAddressesWrapWithinTheLowerHalf) {
    Tmem tmem{};
    tmem[0] = 1;  // read by texel 8 of an 8-bit texture at 2040: 2048 wraps to 0
    tmem[2048] = 9;  // ignored: the lower half wraps before reaching the palette
    tmem[2048 + 8] = 0xFF;
    tmem[2048 + 9] = 0xFF;
    // Texel 8 sits at 2040 + 8 = 2048, which the 0x7FF mask wraps to byte 0; its index 1 selects
    // the 0xFFFF entry at 2048 + 8.
    const auto pixels = decode(tmem, constantsOf(16, 1, CI, 1, 2040, 16, TLUT_RGBA16));
    EXPECT_EQ(pixels[8], (Rgba{255, 255, 255, 255}));
}

TEST_F(TextureDecodeTest, TexelsPastTheResolutionAreLeftAlone) {
    const Tmem tmem = randomTmem(7);
    const auto cb = constantsOf(33, 17, RGBA, 1, 0, 40);
    // The output and the 5 by 3 groups cover 40 by 24, larger than the 33 by 17 resolution, so the
    // shader itself must skip texels outside the resolution.
    const auto pixels = decode(tmem, cb, 40, 24, 5, 3);
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            const Rgba expected = (x < 33 && y < 17) ? referenceTexel(tmem, cb, x, y) : untouched;
            ASSERT_EQ(pixels[y * 40 + x], expected) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace Lumora
