// The framebuffer change detection, change drawing and write-back passes on lavapipe,
// against references computed per pixel from the console's pixel encodings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "console_pixels.hpp"
#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;
using Float4 = std::array<float, 4>;

// Codes for the fmt, siz and pattern fields of FbCommonCB, as the cases below select them.
constexpr std::uint32_t FMT_RGBA = 0, FMT_CI = 2, FMT_IA = 3, FMT_I = 4, FMT_DEPTH = 5;
constexpr std::uint32_t SIZ_4 = 0, SIZ_8 = 1, SIZ_16 = 2, SIZ_32 = 3;
constexpr std::uint32_t PATTERN_MAGIC = 0, PATTERN_BAYER = 1, PATTERN_RANDOM = 2, PATTERN_NONE = 3;

// Swaps the two low bytes and drops the rest; for example, 0x01F8 becomes 0xF801.
std::uint32_t swap16(std::uint32_t v) { return ((v << 8) & 0xFF00) | ((v >> 8) & 0xFF); }
std::uint32_t swap32(std::uint32_t v) {
    // Reverses all four bytes; for example, 0x11223344 becomes 0x44332211.
    return (v << 24) | ((v << 8) & 0x00FF0000) | ((v >> 8) & 0x0000FF00) | (v >> 24);
}
// The 32-bit element holding a pixel's bytes in RDRAM order, from the pixel's value.
std::uint32_t rdramWordOf(std::uint32_t value, std::uint32_t siz) {
    // 32-bit and 16-bit pixels are byte-swapped, 8-bit and 4-bit values pass unchanged, and any
    // other siz gives 0.
    if (siz == SIZ_32) return swap32(value);
    if (siz == SIZ_16) return swap16(value);
    return siz <= SIZ_8 ? value : 0;
}
// Byte swapping is its own inverse, so the same mapping turns a stored word back into the pixel
// value.
std::uint32_t valueOfRdramWord(std::uint32_t word, std::uint32_t siz) { return rdramWordOf(word, siz); }

// Gives the expected change colour of one word. 32-bit RGBA takes its channels from the highest
// byte down, and 16-bit RGBA goes through unpackRGBA5551. Every 8-bit format becomes grey in all
// four channels (51 gives 0.2), and every other combination is all zeros.
Float4 changeColourOf(std::uint32_t word, std::uint32_t fmt, std::uint32_t siz) {
    const std::uint32_t v = valueOfRdramWord(word, siz);
    if (siz == SIZ_32 && fmt == FMT_RGBA) {
        return {((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
    }
    if (siz == SIZ_16 && fmt == FMT_RGBA) {
        const Testing::Colour c = Testing::unpackRGBA5551(v);
        return {c.r, c.g, c.b, c.a};
    }
    if (siz == SIZ_8) {
        const float grey = static_cast<float>(v) / 255.0f;
        return {grey, grey, grey, grey};
    }
    return {0, 0, 0, 0};
}

// Within 4 ulps per channel: the shaders divide by 255 as the driver chooses.
testing::AssertionResult sameColour(const Float4& actual, const Float4& expected) {
    // Reports the first channel outside the tolerance, with both values.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!testing::internal::FloatingPoint<float>(actual[i]).AlmostEquals(testing::internal::FloatingPoint<float>(expected[i]))) {
            return testing::AssertionFailure() << "channel " << i << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

// A change pass over `resolution` pixels written at `offset` into images of `imageSize`.
struct ChangeFrame {
    std::uint32_t fmt;
    std::uint32_t siz;
    std::uint32_t offset[2];
    std::uint32_t resolution[2];
    std::uint32_t imageSize[2];
};

// These are values no decoded pixel can produce: negative colour and depth, and a flag other than
// 0 or 1. They fill the images beforehand so the test can tell which texels a pass wrote.
constexpr Float4 untouchedColour{-1, -2, -3, -4};
constexpr float untouchedDepth = -5;
constexpr std::uint32_t untouchedFlag = 7;

// Holds what detectChanges reads back: one colour, one depth and one changed flag per texel, in
// row-major order over imageSize, plus the counter.
struct ChangeImages {
    std::vector<Float4> colour;
    std::vector<float> depth;
    std::vector<std::uint32_t> changed;
    std::uint32_t count;
};

// Fixture around the change detection and write-back passes. detectChanges and writeBack create
// their own images, buffers and descriptor sets on each call, so no state carries over between
// cases.
class FramebufferPassesTest : public Testing::ShaderPassTest {
protected:
    // Runs fbChangesClearCount then fbChangesCompare (or fbChangesNew when `current` is
    // empty) and reads back the change images and counter.
    ChangeImages detectChanges(const ChangeFrame& frame, const std::vector<std::uint32_t>& words,
                               const std::vector<std::uint32_t>& current) {
        const std::uint32_t width = frame.imageSize[0];
        const std::uint32_t height = frame.imageSize[1];
        // Each of the three output images covers the whole imageSize, not just the written region.
        const std::size_t texels = std::size_t{width} * height;
        auto colour = storageTexture(width, height, RenderFormat::R32G32B32A32_FLOAT,
                                     std::vector<Float4>(texels, untouchedColour));
        auto depth = storageTexture(width, height, RenderFormat::R32_FLOAT, std::vector<float>(texels, untouchedDepth));
        auto changed =
            storageTexture(width, height, RenderFormat::R32_UINT, std::vector<std::uint32_t>(texels, untouchedFlag));
        const auto newInput = formattedBuffer(words, RenderFormat::R32_UINT);
        // The compare input is bound even for fbChangesNew, which then receives the new words a
        // second time.
        const auto curInput = formattedBuffer(current.empty() ? words : current, RenderFormat::R32_UINT);
        // The counter starts at 99, so a count that fbChangesClearCount failed to reset shows up
        // in the test.
        auto count = uploadBuffer(std::vector<std::uint32_t>{99}, RenderBufferFlag::STORAGE);

        FramebufferChangesClearDescriptorSet clearSet(device.get());
        clearSet.descriptorSet->setBuffer(clearSet.gOutputCount, count.get());
        FramebufferChangesInputDescriptorSet input(device.get());
        input.descriptorSet->setBuffer(input.gNewInput, newInput.buffer.get(), 0, nullptr, newInput.view.get());
        input.descriptorSet->setBuffer(input.gCurInput, curInput.buffer.get(), 0, nullptr, curInput.view.get());
        input.descriptorSet->setBuffer(input.gOutputCount, count.get());
        FramebufferChangesOutputDescriptorSet output(device.get());
        output.descriptorSet->setTexture(output.gOutputChangeColor, colour.get(), RenderTextureLayout::GENERAL);
        output.descriptorSet->setTexture(output.gOutputChangeDepth, depth.get(), RenderTextureLayout::GENERAL);
        output.descriptorSet->setTexture(output.gOutputChangeBoolean, changed.get(), RenderTextureLayout::GENERAL);

        // Dithering is off, and the last two fields, the seed among them, are zero.
        const FbCommonCB cb{{frame.offset[0], frame.offset[1]},
                            {frame.resolution[0], frame.resolution[1]},
                            frame.fmt,
                            frame.siz,
                            PATTERN_NONE,
                            0,
                            0};
        // The clear must run before the pass so that the counter starts from zero rather than 99.
        dispatch(library->fbChangesClearCount, {clearSet.descriptorSet.get()}, nullptr, 1);
        const PipelineRecord& pass = current.empty() ? library->fbChangesNew : library->fbChangesCompare;
        // Dispatches groups of eight per axis, rounded up: a 10 x 6 region takes 2 x 1 groups.
        dispatch(pass, {input.descriptorSet.get(), output.descriptorSet.get()}, &cb, (frame.resolution[0] + 7) / 8,
                 (frame.resolution[1] + 7) / 8);
        // Reads back the whole images, so texels outside the region can be checked for the
        // sentinels.
        return {readTexels<Float4>(*colour, width, height), readTexels<float>(*depth, width, height),
                readTexels<std::uint32_t>(*changed, width, height), readBuffer<std::uint32_t>(*count, 1)[0]};
    }

    // Writes `input` back as RDRAM words through `record` into a buffer of `wordCount`
    // elements that start as 0xDEADBEEF.
    std::vector<std::uint32_t> writeBack(const PipelineRecord& record, RenderTexture& input, const FbCommonCB& cb,
                                         std::size_t wordCount) {
        // Prefilled with 0xDEADBEEF so that words the pass does not write stay recognisable in the
        // comparison.
        auto output = formattedBuffer(std::vector<std::uint32_t>(wordCount, 0xDEADBEEF), RenderFormat::R32_UINT,
                                      RenderBufferFlag::STORAGE);
        FramebufferReadOutputDescriptorSet outputSet(device.get());
        outputSet.descriptorSet->setBuffer(outputSet.gOutput, output.buffer.get(), 0, nullptr, output.view.get());
        FramebufferReadInputDescriptorSet inputSet(device.get());
        inputSet.descriptorSet->setTexture(inputSet.gInput, &input, RenderTextureLayout::SHADER_READ);
        // Binds the output set first and the input set second, and dispatches one group per eight
        // pixels of the region in each direction.
        dispatch(record, {outputSet.descriptorSet.get(), inputSet.descriptorSet.get()}, &cb,
                 (cb.resolution[0] + 7) / 8, (cb.resolution[1] + 7) / 8);
        return readBuffer<std::uint32_t>(*output.buffer, wordCount);
    }

    std::vector<std::uint32_t> writeBackColour(const std::vector<Rgba>& pixels, std::uint32_t width,
                                               std::uint32_t height, const FbCommonCB& cb, std::size_t wordCount) {
        // Uses an RGBA8 image as the colour source and reads it through fbReadColor.
        auto input = sampledTexture(width, height, RenderFormat::R8G8B8A8_UNORM, pixels);
        return writeBack(library->fbReadColor, *input, cb, wordCount);
    }
};

// The same seed always gives the same words, and the mask keeps each word within the pixel size.
std::vector<std::uint32_t> randomWords(std::size_t count, std::uint32_t seed, std::uint32_t mask) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> words(count);
    for (auto& word : words) word = random() & mask;
    return words;
}

// 4-bit sizes get the 8-bit mask as well.
std::uint32_t byteMaskOf(std::uint32_t siz) {
    if (siz == SIZ_32) return 0xFFFFFFFF;
    return siz == SIZ_16 ? 0xFFFF : 0xFF;
}

TEST_F(FramebufferPassesTest, ChangedPixelsAreDecodedMarkedAndCounted) {
    struct Case {
        const char* name;
        std::uint32_t fmt;
        std::uint32_t siz;
        std::uint32_t changeEvery;  // 0: the buffer equals the previous contents
    };
    // Formats without colour decoding expect all-zero colour. The last case changes nothing and
    // expects a count of zero.
    const Case cases[] = {
        {"RGBA16", FMT_RGBA, SIZ_16, 3},
        {"RGBA32", FMT_RGBA, SIZ_32, 2},
        {"CI8 reads as grey", FMT_CI, SIZ_8, 3},
        {"RGBA8 reads as grey too", FMT_RGBA, SIZ_8, 5},
        {"IA16 has no colour", FMT_IA, SIZ_16, 3},
        {"4-bit pixels have no colour", FMT_RGBA, SIZ_4, 3},
        {"depth", FMT_DEPTH, SIZ_16, 4},
        {"nothing changed", FMT_RGBA, SIZ_16, 0},
    };
    // Places a 10 x 6 region at (1, 2) inside a 12 x 9 image. One column on the left, one on the
    // right, two rows above and one row below must therefore stay untouched.
    const ChangeFrame base{0, 0, {1, 2}, {10, 6}, {12, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeFrame frame = base;
        frame.fmt = c.fmt;
        frame.siz = c.siz;
        const std::uint32_t pixels = frame.resolution[0] * frame.resolution[1];
        // The seed differs per case through siz and fmt.
        const std::vector<std::uint32_t> words = randomWords(pixels, c.siz * 8 + c.fmt, byteMaskOf(c.siz));
        std::vector<std::uint32_t> current = words;
        std::uint32_t changes = 0;
        // Flips bits 0x21 in every changeEvery-th word and counts the flips. With 60 pixels and
        // changeEvery 3, words 0, 3, ..., 57 change, twenty in all.
        for (std::uint32_t i = 0; c.changeEvery != 0 && i < pixels; i += c.changeEvery, ++changes) current[i] ^= 0x21;

        // The same words go through both passes: once compared against current, and once fresh,
        // with no previous contents.
        const ChangeImages compared = detectChanges(frame, words, current);
        const ChangeImages fresh = detectChanges(frame, words, {});
        // Only the compare pass's counter is checked; it must equal the number of flipped words.
        EXPECT_EQ(compared.count, changes);
        for (std::uint32_t y = 0; y < frame.imageSize[1]; ++y) {
            for (std::uint32_t x = 0; x < frame.imageSize[0]; ++x) {
                const std::size_t texel = std::size_t{y} * frame.imageSize[0] + x;
                // The >= checks come first, so the unsigned subtractions after them never wrap.
                const bool inside = x >= frame.offset[0] && y >= frame.offset[1] &&
                                    x - frame.offset[0] < frame.resolution[0] && y - frame.offset[1] < frame.resolution[1];
                SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
                if (!inside) {
                    ASSERT_EQ(compared.changed[texel], untouchedFlag);
                    ASSERT_EQ(fresh.changed[texel], untouchedFlag);
                    ASSERT_EQ(fresh.colour[texel], untouchedColour);
                    continue;
                }
                // Index into words of the region pixel that lies under this texel.
                const std::uint32_t i = (y - frame.offset[1]) * frame.resolution[0] + (x - frame.offset[0]);
                const bool changed = words[i] != current[i];
                // Depth frames must leave the colour image untouched, and colour frames must leave
                // the depth image untouched.
                const Float4 colour = c.fmt == FMT_DEPTH ? untouchedColour : changeColourOf(words[i], c.fmt, c.siz);
                const float depth = c.fmt == FMT_DEPTH ? Testing::decodeDepth(valueOfRdramWord(words[i], c.siz))
                                                       : untouchedDepth;
                // The fresh pass marks and decodes every texel in the region.
                ASSERT_EQ(fresh.changed[texel], 1u);
                ASSERT_TRUE(sameColour(fresh.colour[texel], colour));
                ASSERT_FLOAT_EQ(fresh.depth[texel], depth);
                // The compare pass sets the flag to 0 or 1 for every region texel, but writes
                // colour and depth only where the word differs.
                ASSERT_EQ(compared.changed[texel], changed ? 1u : 0u);
                ASSERT_TRUE(sameColour(compared.colour[texel], changed ? colour : untouchedColour));
                ASSERT_FLOAT_EQ(compared.depth[texel], changed ? depth : untouchedDepth);
            }
        }
    }
}

TEST_F(FramebufferPassesTest, ConsoleBytesDecodeToFullRedAndFarthestDepth) {
    const ChangeFrame colourFrame{FMT_RGBA, SIZ_16, {0, 0}, {1, 1}, {1, 1}};
    // After swap16 the value is 0xF801, which the expected result reads as full red with full
    // alpha.
    const std::uint32_t redBytes = 0xF8 | (0x01 << 8);  // bytes 0xF8 0x01 in RDRAM order
    EXPECT_TRUE(sameColour(detectChanges(colourFrame, {redBytes}, {}).colour[0], Float4{1, 0, 0, 1}));
    const ChangeFrame depthFrame{FMT_DEPTH, SIZ_16, {0, 0}, {1, 1}, {1, 1}};
    // Its value, 0xFFFC, is expected to decode to depth 1, the farthest.
    const std::uint32_t farBytes = 0xFF | (0xFC << 8);  // bytes 0xFF 0xFC
    EXPECT_EQ(detectChanges(depthFrame, {farBytes}, {}).depth[0], 1.0f);
}

TEST_F(FramebufferPassesTest, ColourWriteBackPacksEachSizeAndFormat) {
    struct Case {
        const char* name;
        std::uint32_t fmt;
        std::uint32_t siz;
        std::uint32_t pattern;
    };
    const Case cases[] = {
        {"RGBA16, magic square", FMT_RGBA, SIZ_16, PATTERN_MAGIC},
        {"RGBA16, Bayer", FMT_RGBA, SIZ_16, PATTERN_BAYER},
        {"RGBA16, no dither", FMT_RGBA, SIZ_16, PATTERN_NONE},
        {"RGBA16, unknown pattern", FMT_RGBA, SIZ_16, 9},
        {"RGBA32 is never dithered", FMT_RGBA, SIZ_32, PATTERN_BAYER},
        {"CI8", FMT_CI, SIZ_8, PATTERN_NONE},
        {"I8", FMT_I, SIZ_8, PATTERN_NONE},
        {"RGBA8 writes 0", FMT_RGBA, SIZ_8, PATTERN_NONE},
        {"IA8 writes 0", FMT_IA, SIZ_8, PATTERN_NONE},
        {"IA16 writes 0", FMT_IA, SIZ_16, PATTERN_NONE},
        {"CI32 writes 0", FMT_CI, SIZ_32, PATTERN_NONE},
        {"4-bit pixels write 0", FMT_RGBA, SIZ_4, PATTERN_NONE},
    };
    // A 9 x 6 random image, of which the 6 x 4 region at (2, 1) is written back into 48 words.
    constexpr std::uint32_t width = 9, height = 6;
    std::mt19937 random(5);
    std::vector<Rgba> pixels(width * height);
    for (Rgba& pixel : pixels) {
        for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
    const std::uint32_t offset[2] = {2, 1};
    const std::uint32_t resolution[2] = {6, 4};
    const std::size_t wordCount = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FbCommonCB cb{{offset[0], offset[1]}, {resolution[0], resolution[1]}, c.fmt, c.siz, c.pattern, 0, 0};
        const auto words = writeBackColour(pixels, width, height, cb, wordCount);
        std::vector<std::uint32_t> expected(wordCount, 0xDEADBEEF);
        // Region texels keep their image coordinates, and every other word in the buffer must stay
        // 0xDEADBEEF.
        for (std::uint32_t y = offset[1]; y < offset[1] + resolution[1]; ++y) {
            for (std::uint32_t x = offset[0]; x < offset[0] + resolution[0]; ++x) {
                const Rgba& pixel = pixels[y * width + x];
                const Testing::Colour colour{pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f};
                // Position within a repeating 4 x 4 cell, which indexes the dither tables.
                const std::uint32_t cell = (y & 3) * 4 + (x & 3);
                static constexpr std::uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
                static constexpr std::uint32_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
                const std::uint32_t dither =
                    c.pattern == PATTERN_MAGIC ? magic[cell] : (c.pattern == PATTERN_BAYER ? bayer[cell] : 0);
                // Size and format pairs with no branch below are expected to write 0.
                std::uint32_t value = 0;
                if (c.siz == SIZ_32 && c.fmt == FMT_RGBA) {
                    // RGBA32 packs the four bytes red first, with no dither, whatever the pattern.
                    value = (std::uint32_t{pixel[0]} << 24) | (pixel[1] << 16) | (pixel[2] << 8) | pixel[3];
                } else if (c.siz == SIZ_16 && c.fmt == FMT_RGBA) {
                    value = Testing::packRGBA5551(colour, dither, false);
                } else if (c.siz == SIZ_8 && (c.fmt == FMT_CI || c.fmt == FMT_I)) {
                    value = (x & 1) != 0 ? pixel[1] : pixel[0];
                }
                // The row stride is the region width while x and y stay absolute: texel (2, 1)
                // lands in word 1 * 6 + 2 = 8.
                expected[y * resolution[0] + x] = rdramWordOf(value, c.siz);
            }
        }
        EXPECT_EQ(words, expected);
    }
}

TEST_F(FramebufferPassesTest, BayerDitherAddsZeroFourAndThreeAtItsFirstCells) {
    // Red 4 and green 5 before the shift by 3: +0 keeps both at 0, +4 lifts both to 1,
    // +3 lifts only green.
    constexpr std::uint32_t width = 4, height = 4;
    const std::vector<Rgba> pixels(width * height, Rgba{4, 5, 0, 255});
    const FbCommonCB cb{{0, 0}, {width, height}, FMT_RGBA, SIZ_16, PATTERN_BAYER, 0, 0};
    const auto words = writeBackColour(pixels, width, height, cb, width * height);
    // Takes red from bits 11 to 15 and green from bits 6 to 10 of the value, after undoing the
    // byte swap.
    const auto redGreen = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t v = swap16(words[y * width + x]);
        return std::array<std::uint32_t, 2>{(v >> 11) & 31, (v >> 6) & 31};
    };
    EXPECT_EQ(redGreen(0, 0), (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(redGreen(1, 0), (std::array<std::uint32_t, 2>{1, 1}));
    EXPECT_EQ(redGreen(0, 2), (std::array<std::uint32_t, 2>{0, 1}));
}

TEST_F(FramebufferPassesTest, RandomDitherRepeatsForTheSameSeedAndVariesWithIt) {
    constexpr std::uint32_t width = 16, height = 8;
    const std::vector<Rgba> pixels(width * height, Rgba{100, 150, 200, 255});
    // Each run uploads the same flat colour with a different seed in the sixth field.
    const auto run = [&](std::uint32_t seed) {
        const FbCommonCB cb{{0, 0}, {width, height}, FMT_RGBA, SIZ_16, PATTERN_RANDOM, seed, 0};
        return writeBackColour(pixels, width, height, cb, width * height);
    };
    const auto first = run(1234);
    EXPECT_EQ(run(1234), first);
    EXPECT_NE(run(1235), first);
    // Collects every 16-bit packing the flat colour can take, one per dither amount from 0 to 7,
    // in stored byte order.
    std::vector<std::uint32_t> packings;
    for (std::uint32_t dither = 0; dither < 8; ++dither) {
        packings.push_back(swap16(Testing::packRGBA5551({100 / 255.0f, 150 / 255.0f, 200 / 255.0f, 1}, dither, false)));
    }
    for (const std::uint32_t word : first) {
        // Random dither may pick only among those eight packings.
        ASSERT_NE(std::find(packings.begin(), packings.end(), word), packings.end()) << std::hex << word;
    }
    // At least one word must differ from the first, so the dither is not constant over the image.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), static_cast<long>(first.size()))
        << "the dither changes from pixel to pixel";
}

TEST_F(FramebufferPassesTest, DepthWriteBackEncodesClampedDepthsWithSwappedBytes) {
    // Includes -0.25 and 1.5 to check clamping into [0, 1] before encoding.
    const std::vector<float> depths = {0.0f, 1.0f, 0.5f, -0.25f, 1.5f, 0.999f, 0.1234f, 0.75f};
    const std::uint32_t width = static_cast<std::uint32_t>(depths.size());
    auto input = sampledTexture(width, 1, RenderFormat::R32_FLOAT, depths);
    const FbCommonCB cb{{0, 0}, {width, 1}, FMT_DEPTH, SIZ_16, PATTERN_NONE, 0, 0};
    // The eight single-row depths go through fbReadDepth into eight words.
    const auto words = writeBack(library->fbReadDepth, *input, cb, width);
    for (std::uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(words[x], swap16(Testing::encodeDepth(std::clamp(depths[x], 0.0f, 1.0f)))) << depths[x];
    }
    // Depth 0 encodes to 0, and depth 1 encodes to 0xFCFF, the swapped form of the 0xFFFC from the
    // decode test.
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0xFCFFu);
}

TEST_F(FramebufferPassesTest, ChangesDrawnIntoMultisampledTargetsReadBackUnchanged) {
    // An 8 x 4 frame drawn into four-sample colour and depth targets.
    constexpr std::uint32_t width = 8, height = 4, samples = 4;
    std::vector<std::uint32_t> depthWords(width * height);
    std::vector<std::uint32_t> colourWords(width * height);
    std::mt19937 random(11);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // Depth values keep their low two bits clear, like 0xFFFC, because the read-back at the
        // end must reproduce these words exactly.
        depthWords[i] = swap16(random() & 0xFFFC);
        colourWords[i] = swap16(random() & 0xFFFF);
    }
    std::vector<std::uint32_t> previous = colourWords;
    // Every third colour word (0, 3, ..., 30, eleven in all) differs from its previous contents.
    for (std::uint32_t i = 0; i < previous.size(); i += 3) previous[i] ^= 0x100;
    // Depth goes through fbChangesNew, so every texel is marked; colour goes through
    // fbChangesCompare, so only the eleven changed words are marked.
    const ChangeImages depthChanges = detectChanges({FMT_DEPTH, SIZ_16, {0, 0}, {width, height}, {width, height}},
                                                    depthWords, {});
    const ChangeImages colourChanges = detectChanges({FMT_RGBA, SIZ_16, {0, 0}, {width, height}, {width, height}},
                                                     colourWords, previous);
    // The change images become sampled inputs of the draw passes.
    auto depthImage = sampledTexture(width, height, RenderFormat::R32_FLOAT, depthChanges.depth);
    auto colourImage = sampledTexture(width, height, RenderFormat::R32G32B32A32_FLOAT, colourChanges.colour);
    auto allChanged = sampledTexture(width, height, RenderFormat::R32_UINT, depthChanges.changed);
    auto someChanged = sampledTexture(width, height, RenderFormat::R32_UINT, colourChanges.changed);

    auto colour = colourTarget(width, height, samples);
    auto depth = depthTarget(width, height, samples);
    auto withDepth = framebufferOf(*colour, depth.get());
    auto colourOnly = framebufferOf(*colour, nullptr);
    const FbChangesDrawCommonCB cb{{width, height}};
    // Builds a draw set over the shared colour and depth images, with the given changed-flag
    // image.
    const auto drawSet = [&](RenderTexture& boolean) {
        auto set = std::make_unique<FramebufferChangesDrawDescriptorSet>(device.get());
        set->descriptorSet->setTexture(set->gColor, colourImage.get(), RenderTextureLayout::SHADER_READ);
        set->descriptorSet->setTexture(set->gDepth, depthImage.get(), RenderTextureLayout::SHADER_READ);
        set->descriptorSet->setTexture(set->gBoolean, &boolean, RenderTextureLayout::SHADER_READ);
        return set;
    };
    const auto depthSet = drawSet(*allChanged);
    const auto colourSet = drawSet(*someChanged);
    constexpr RenderColor background{0.0f, 0.0f, 1.0f, 1.0f};
    run([&](RenderCommandList& commands) {
        toTargets(commands, *colour, depth.get());
        commands.setFramebuffer(withDepth.get());
        commands.clearColor(0, background);
        // Clears depth to 0.25, so the exact read-back below shows that the depth pass replaced it
        // everywhere.
        commands.clearDepth(true, false, 0.25f, 0);
        // Runs the depth pass first with the depth attachment, then the colour pass into the same
        // colour target without it.
        drawFullScreen(commands, *withDepth, library->fbChangesDrawDepth, depthSet->descriptorSet.get(), &cb);
        drawFullScreen(commands, *colourOnly, library->fbChangesDrawColor, colourSet->descriptorSet.get(), &cb);
    });

    const FbCommonCB readCb{{0, 0}, {width, height}, FMT_DEPTH, SIZ_16, PATTERN_NONE, 0, 0};
    run([&](RenderCommandList& commands) {
        // Moves the multisampled depth to the shader-read layout for the compute write-back.
        moveTo(commands, *depth, RenderTextureLayout::SHADER_READ, RenderBarrierStage::COMPUTE);
    });
    // fbReadDepthMS must turn the drawn depths back into the original words.
    EXPECT_EQ(writeBack(library->fbReadDepthMS, *depth, readCb, width * height), depthWords);

    // The colour target is resolved into a single-sample target before it is read.
    auto resolved = colourTarget(width, height);
    run([&](RenderCommandList& commands) {
        moveTo(commands, *colour, RenderTextureLayout::RESOLVE_SOURCE);
        moveTo(commands, *resolved, RenderTextureLayout::RESOLVE_DEST);
        commands.resolveTexture(resolved.get(), colour.get());
    });
    const auto shown = readPixels(*resolved);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        const Float4& c = colourChanges.colour[i];
        const Rgba drawn{static_cast<std::uint8_t>(Testing::channel8(c[0])),
                         static_cast<std::uint8_t>(Testing::channel8(c[1])),
                         static_cast<std::uint8_t>(Testing::channel8(c[2])),
                         static_cast<std::uint8_t>(Testing::channel8(c[3]))};
        const bool changed = previous[i] != colourWords[i];
        // Unchanged pixels are expected as all zeros, not as the blue clear colour.
        EXPECT_EQ(shown[i], changed ? drawn : (Rgba{0, 0, 0, 0})) << i;
    }
}

}  // namespace
}  // namespace Lumora
