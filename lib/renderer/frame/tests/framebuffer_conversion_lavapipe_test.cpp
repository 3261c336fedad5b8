// The framebuffer conversion passes as the framebuffer's RDRAM uploads and read-backs run
// them on lavapipe: random images of every pixel size, format and dither pattern against
// the CPU reference, pixel for pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "framebuffer_device_fixture.hpp"
#include "framebuffer_pixels.hpp"
#include "lumora/frame/framebuffer_changes.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using Testing::Colour;
using Rgba8 = std::array<std::uint8_t, 4>;

// Bytes per pixel from a size code: 1 gives 1, 2 gives 2, 3 gives 4, and 0 gives 0.
std::uint32_t bytesPerPixel(std::uint32_t siz) { return (1u << siz) >> 1; }

// Console-order bytes of `count` random pixels of `siz`.
std::vector<std::uint8_t> randomPixels(std::mt19937& random, std::uint32_t count, std::uint32_t siz) {
    // Each byte is the low 8 bits of one generator draw, so any bit pattern of any format can turn
    // up.
    std::vector<std::uint8_t> bytes(std::size_t{count} * bytesPerPixel(siz));
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The value of pixel i from console-order bytes.
std::uint32_t pixelValue(const std::vector<std::uint8_t>& bytes, std::uint32_t i, std::uint32_t siz) {
    const std::uint32_t size = bytesPerPixel(siz);
    std::uint32_t value = 0;
    // Bytes are combined most significant first: with siz 2, bytes F8 01 give 0xF801.
    for (std::uint32_t b = 0; b < size; ++b) value = (value << 8) | bytes[std::size_t{i} * size + b];
    return value;
}

// Rounds each channel to the nearest of 256 levels. Under the default rounding mode, nearbyint
// sends halves to even, so 0.5 (127.5) becomes 128.
Rgba8 unorm8(const Colour& c) {
    Rgba8 result;
    for (int i = 0; i < 4; ++i) result[i] = static_cast<std::uint8_t>(std::nearbyint(c[i] * 255.0f));
    return result;
}

// A named pair of size code and format code, in the form the upload and read-back calls take them.
struct Format {
    const char* name;
    std::uint8_t siz;
    std::uint32_t fmt;
};

// Takes pool, device, worker, library and the texel helpers from the shared device fixture.
class ConversionPassesTest : public Testing::FramebufferDeviceTest {};

// With the flag true, an upload reports every pixel as written, marks each texel in textureB, and
// decodes into textureA: floats for depth and 8-bit RGBA otherwise. Each format is checked texel
// by texel against the CPU decoder.
TEST_F(ConversionPassesTest, UploadsDecodeEveryFormatAsTheReference) {
    const Format formats[] = {
        {"RGBA16", 2, Testing::FmtRGBA}, {"RGBA32", 3, Testing::FmtRGBA}, {"CI8", 1, Testing::FmtCI},
        {"I8", 1, Testing::FmtI},        {"RGBA8", 1, Testing::FmtRGBA},  {"IA8", 1, Testing::FmtIA},
        {"IA16", 2, Testing::FmtIA},     {"CI16", 2, Testing::FmtCI},     {"I32", 3, Testing::FmtI},
        {"depth", 2, Testing::FmtDepth},
    };
    constexpr std::uint32_t width = 37, rows = 13;
    std::mt19937 random(61);
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const auto bytes = randomPixels(random, width * rows, f.siz);
        FramebufferChanges changes;
        const bool depth = f.fmt == Testing::FmtDepth;
        // pool->reset() at the end of each format releases the entry, so each format starts on a
        // fresh texture.
        const TexturePool::Entry& texture = pool->use(device.get(), depth, width, rows, 0);
        EXPECT_EQ(changes.upload(worker.get(), texture, width, rows, f.siz, f.fmt, bytes.data(), true, *library),
                  width * rows);
        const auto marks = texels<std::uint8_t>(*texture.textureB, texture.width, texture.height);
        std::vector<Rgba8> colours;
        std::vector<float> depths;
        if (depth) {
            depths = texels<float>(*texture.textureA, texture.width, texture.height);
        } else {
            colours = texels<Rgba8>(*texture.textureA, texture.width, texture.height);
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const std::uint32_t i = y * width + x;
                // Rows are addressed with the texture's own width as row pitch, so the check holds
                // even if the pool hands out a wider texture.
                const std::size_t texel = std::size_t{y} * texture.width + x;
                const std::uint32_t v = pixelValue(bytes, i, f.siz);
                ASSERT_EQ(marks[texel], 1);
                if (depth) {
                    ASSERT_FLOAT_EQ(depths[texel], Testing::decodeDepth(v));
                } else {
                    ASSERT_EQ(colours[texel], unorm8(Testing::decodeColour(v, f.siz, f.fmt)));
                }
            }
        }
        pool->reset();
    }
}

TEST_F(ConversionPassesTest, ComparisonDecodesAndCountsOnlyChangedElements) {
    constexpr std::uint32_t width = 29, rows = 11;
    std::mt19937 random(7);
    for (const Format& f : {Format{"RGBA16", 2, Testing::FmtRGBA}, Format{"RGBA32", 3, Testing::FmtRGBA},
                            Format{"I8", 1, Testing::FmtI}, Format{"depth", 2, Testing::FmtDepth}}) {
        SCOPED_TRACE(f.name);
        const bool depth = f.fmt == Testing::FmtDepth;
        const auto earlier = randomPixels(random, width * rows, f.siz);
        auto later = earlier;
        std::uint32_t changed = 0;
        // Flipping bits in the first byte of every third pixel always changes its value. For 319
        // pixels that is indices 0, 3, ..., 318, which is 107 changes.
        for (std::uint32_t i = 0; i < width * rows; i += 3, ++changed) later[i * bytesPerPixel(f.siz)] ^= 0x24;
        // What the target texture held before: another image, so that untouched texels show.
        const auto before = randomPixels(random, width * rows, f.siz);
        const TexturePool::Entry& target = pool->use(device.get(), depth, width, rows, 0);
        const TexturePool::Entry& scratch = pool->use(device.get(), depth, width, rows, 0);
        FramebufferChanges other;
        // Filled through a separate object, so changes itself has not seen this image.
        other.upload(worker.get(), target, width, rows, f.siz, f.fmt, before.data(), true, *library);

        FramebufferChanges changes;
        // With the flag false, the object compares against the image it uploaded last, here
        // earlier into the scratch texture. So the second call counts and writes only the 107
        // changed pixels into target.
        EXPECT_EQ(changes.upload(worker.get(), scratch, width, rows, f.siz, f.fmt, earlier.data(), false, *library),
                  width * rows)
            << "the first upload has nothing to compare with";
        EXPECT_EQ(changes.upload(worker.get(), target, width, rows, f.siz, f.fmt, later.data(), false, *library),
                  changed);
        const auto marks = texels<std::uint8_t>(*target.textureB, target.width, target.height);
        const auto values = texels<std::array<std::uint8_t, 4>>(*target.textureA, target.width, target.height);
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const std::uint32_t i = y * width + x;
                const std::size_t texel = std::size_t{y} * target.width + x;
                const bool differs = pixelValue(earlier, i, f.siz) != pixelValue(later, i, f.siz);
                // Changed texels are marked and show the later value; unchanged ones still show
                // before, which shows they were not written.
                ASSERT_EQ(marks[texel], differs ? 1 : 0);
                const std::uint32_t shown = pixelValue(differs ? later : before, i, f.siz);
                if (depth) {
                    float d;
                    // A depth texel is four bytes, read here as a float.
                    std::memcpy(&d, values[texel].data(), 4);
                    ASSERT_FLOAT_EQ(d, Testing::decodeDepth(shown));
                } else {
                    ASSERT_EQ(values[texel], unorm8(Testing::decodeColour(shown, f.siz, f.fmt)));
                }
            }
        }
        pool->reset();
    }
}

// Reads rows 3 through 16 of a random 42×19 colour target into console bytes, once per case. Each
// pixel is compared to the CPU reference for its format, dither pattern and seed; pattern 7 is a
// value outside the named patterns.
TEST_F(ConversionPassesTest, ReadBacksConvertEveryFormatAndPatternAsTheReference) {
    struct Case {
        Format format;
        std::uint32_t pattern;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {{"RGBA16 magic square", 2, Testing::FmtRGBA}, Testing::MagicSquare, 0},
        {{"RGBA16 Bayer", 2, Testing::FmtRGBA}, Testing::Bayer, 0},
        {{"RGBA16 noise", 2, Testing::FmtRGBA}, Testing::Noise, 0x1234567},
        {{"RGBA16 other noise", 2, Testing::FmtRGBA}, Testing::Noise, 99},
        {{"RGBA16 no dither", 2, Testing::FmtRGBA}, Testing::NoDither, 0},
        {{"RGBA16 unknown pattern", 2, Testing::FmtRGBA}, 7, 0},
        {{"RGBA32", 3, Testing::FmtRGBA}, Testing::Bayer, 0},
        {{"CI8", 1, Testing::FmtCI}, Testing::MagicSquare, 0},
        {{"I8", 1, Testing::FmtI}, Testing::NoDither, 0},
        {{"RGBA8 writes 0", 1, Testing::FmtRGBA}, Testing::NoDither, 0},
        {{"IA16 writes 0", 2, Testing::FmtIA}, Testing::NoDither, 0},
        {{"CI32 writes 0", 3, Testing::FmtCI}, Testing::NoDither, 0},
    };
    constexpr std::uint32_t width = 42, height = 19, first = 3, end = 17;
    std::mt19937 random(115);
    std::vector<Rgba8> pixels(width * height);
    for (auto& pixel : pixels) {
        for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
    auto target = filledTarget(width, height, RenderTarget::Color, pixels.data(), pixels.size() * 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        FramebufferChanges changes;
        changes.readBack(worker.get(), *target, width, first, end, c.format.siz, c.format.fmt, c.pattern, c.seed,
                         *library);
        // Flushed before writeNext copies out the converted rows.
        flush();
        const std::uint32_t size = bytesPerPixel(c.format.siz);
        std::vector<std::uint8_t> bytes((end - first) * width * size);
        ASSERT_TRUE(changes.writeNext(first, end, width, c.format.siz, bytes.data()));
        for (std::uint32_t y = first; y < end; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const Rgba8& p = pixels[y * width + x];
                const Colour colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
                const std::uint32_t i = y * width + x;
                // The reference takes the pixel's index in the whole image, while the output
                // buffer starts at row first.
                const std::uint32_t expected =
                    Testing::readBackColour(colour, x, y, i, c.format.siz, c.format.fmt, c.pattern, c.seed, false);
                ASSERT_EQ(pixelValue(bytes, (y - first) * width + x, c.format.siz), expected);
            }
        }
    }
}

// Depths from -0.1 to 1.1 reach past both ends of the range. 1.0 and 0.0 are pinned in the first
// two texels so the end values are checked by name.
TEST_F(ConversionPassesTest, DepthReadBacksEncodeAsTheReference) {
    constexpr std::uint32_t width = 24, height = 9;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-0.1f, 1.1f);
    std::vector<float> depths(width * height);
    for (float& d : depths) d = spread(random);
    depths[0] = 1.0f;
    depths[1] = 0.0f;
    auto target = filledTarget(width, height, RenderTarget::Depth, depths.data(), depths.size() * 4);
    FramebufferChanges changes;
    changes.readBack(worker.get(), *target, width, 0, height, 2, Testing::FmtDepth, Testing::NoDither, 0, *library);
    flush();
    std::vector<std::uint8_t> bytes(width * height * 2);
    ASSERT_TRUE(changes.writeNext(0, height, width, 2, bytes.data()));
    EXPECT_EQ(pixelValue(bytes, 0, 2), 0xFFFCu) << "depth 1.0";
    EXPECT_EQ(pixelValue(bytes, 1, 2), 0u) << "depth 0.0";
    for (std::uint32_t i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixelValue(bytes, i, 2), Testing::encodeDepth(depths[i])) << depths[i];
    }
}

}  // namespace
}  // namespace Lumora

namespace Lumora {
namespace {

class ConversionCasesTest : public Testing::FramebufferDeviceTest {};

// Uploads a red RGBA16 pixel and a far depth pixel, then reads back four chosen colours with the
// magic square pattern, checking the exact bytes.
TEST_F(ConversionCasesTest, NamedPixelsConvertAsTheConsoleStoresThem) {
    FramebufferChanges changes;
    const std::uint8_t red[] = {0xF8, 0x01};
    const TexturePool::Entry& colour = pool->use(device.get(), false, 1, 1, 0);
    changes.upload(worker.get(), colour, 1, 1, 2, Testing::FmtRGBA, red, true, *library);
    EXPECT_EQ((texels<std::array<std::uint8_t, 4>>(*colour.textureA, colour.width, colour.height)[0]),
              (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // The same bytes the depth read-back gives for 1.0; they must decode back to exactly 1.0.
    const std::uint8_t far[] = {0xFF, 0xFC};
    const TexturePool::Entry& depth = pool->use(device.get(), true, 1, 1, 0);
    changes.upload(worker.get(), depth, 1, 1, 2, Testing::FmtDepth, far, true, *library);
    EXPECT_EQ(texels<float>(*depth.textureA, depth.width, depth.height)[0], 1.0f);

    // Half coverage rounds to 128, whose alpha bit is clear; 4/255 sets it; a channel of
    // 250 with the magic square's 7 saturates at 255 before the shift.
    const std::array<std::uint8_t, 4> pixels[4] = {
        {255, 0, 0, 128}, {255, 0, 0, 4}, {0, 0, 0, 0}, {250, 250, 250, 255}};
    auto target = filledTarget(4, 1, RenderTarget::Color, pixels, sizeof(pixels));
    changes.readBack(worker.get(), *target, 4, 0, 1, 2, Testing::FmtRGBA, Testing::MagicSquare, 0, *library);
    flush();
    std::uint8_t bytes[8];
    ASSERT_TRUE(changes.writeNext(0, 1, 4, 2, bytes));
    EXPECT_EQ((std::array<std::uint8_t, 2>{bytes[0], bytes[1]}), (std::array<std::uint8_t, 2>{0xF8, 0x00}));
    EXPECT_EQ((std::array<std::uint8_t, 2>{bytes[2], bytes[3]}), (std::array<std::uint8_t, 2>{0xF8, 0x01}));
    EXPECT_EQ((std::array<std::uint8_t, 2>{bytes[6], bytes[7]}), (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
}

class MultisampledReadBackTest : public Testing::FramebufferDeviceTest {
protected:
    // Set in the constructor, which gtest runs before SetUp, so the fixture is prepared for four
    // samples.
    MultisampledReadBackTest() { sampleCount = 4; }
};

TEST_F(MultisampledReadBackTest, AFourSampleTargetReadsBackItsResolvedPixels) {
    constexpr std::uint32_t width = 8, height = 4;
    RenderMultisampling samples;
    samples.sampleCount = 4;
    // A four-sample colour target must own a resolved texture, which is what this read-back is
    // expected to read.
    RenderTarget target(0, RenderTarget::Color, samples, false);
    target.resize(worker.get(), width, height);
    ASSERT_NE(target.resolvedTexture, nullptr);

    // Every texel drawn through a full mask; every sample of a pixel holds its colour.
    TexturePool::Entry& ram = pool->use(device.get(), false, width, height, 0);
    std::vector<Rgba8> texels(std::size_t{ram.width} * ram.height);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        // Channel values wrap through 8 bits. Alpha alternates 255 and 0, so both states of the
        // RGBA16 alpha bit are read back.
        texels[i] = {static_cast<std::uint8_t>(i * 29), static_cast<std::uint8_t>(i * 53 + 7),
                     static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i % 2 == 0 ? 255 : 0)};
    }
    std::vector<std::uint8_t> bytes(texels.size() * 4);
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    upload(*ram.textureA, bytes, ram.width, ram.height, ram.width);
    // A mark of 1 in every texel of textureB lets copyFromRAM write the whole image, as the
    // comment above requires.
    upload(*ram.textureB, std::vector<std::uint8_t>(texels.size(), 1), ram.width, ram.height, ram.width);
    target.clearColorTarget(worker.get());
    target.copyFromRAM(worker.get(), ram, width, height, 0, *library);

    FramebufferChanges changes;
    changes.readBack(worker.get(), target, width, 0, height, 2, Testing::FmtRGBA, Testing::NoDither, 0, *library);
    flush();
    std::vector<std::uint8_t> read(width * height * 2);
    ASSERT_TRUE(changes.writeNext(0, height, width, 2, read.data()));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // RAM texels are addressed with the texture's width as row pitch, matching how they
            // were filled.
            const Rgba8& p = texels[std::size_t{y} * ram.width + x];
            const Colour colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            const std::uint32_t i = y * width + x;
            ASSERT_EQ(pixelValue(read, i, 2),
                      Testing::readBackColour(colour, x, y, i, 2, Testing::FmtRGBA, Testing::NoDither, 0, false))
                << x << ", " << y;
        }
    }
}

TEST_F(MultisampledReadBackTest, AFourSampleDepthTargetReadsBackItsSamples) {
    constexpr std::uint32_t width = 8, height = 4;
    RenderMultisampling samples;
    samples.sampleCount = 4;
    RenderTarget target(0, RenderTarget::Depth, samples, false);
    target.resize(worker.get(), width, height);
    // Nothing is drawn after the clear, so every pixel must read back as 0xFFFC, the bytes
    // DepthReadBacksEncodeAsTheReference expects for a depth of 1.0.
    target.clearDepthTarget(worker.get());

    FramebufferChanges changes;
    changes.readBack(worker.get(), target, width, 0, height, 2, Testing::FmtDepth, Testing::NoDither, 0, *library);
    flush();
    std::vector<std::uint8_t> read(width * height * 2);
    ASSERT_TRUE(changes.writeNext(0, height, width, 2, read.data()));
    for (std::uint32_t i = 0; i < width * height; ++i) ASSERT_EQ(pixelValue(read, i, 2), 0xFFFCu) << i;
}

}  // namespace
}  // namespace Lumora
