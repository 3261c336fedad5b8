// The texture filter, bicubic resampler, automatic exposure, composition, post-processing
// and visualization passes on lavapipe, against references computed per texel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;
using Pixel = std::array<float, 4>;

// A value no pass writes, so untouched output texels can be told apart from written ones.
constexpr Pixel unwritten{-9, -9, -9, -9};

// Scales byte channels to [0, 1], the way an RGBA8 UNORM texture samples.
Pixel pixelOf(const Rgba& bytes) { return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f}; }

// Deterministic noise: each seed always yields the same bytes.
std::vector<Rgba> noisyImage(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Rgba> pixels(count);
    for (Rgba& pixel : pixels) {
        for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// The tolerance is absolute up to magnitude 1 and relative above it; the negated comparison also
// fails on NaN.
testing::AssertionResult nearPixel(const Pixel& actual, const Pixel& expected, float tolerance = 2e-6f) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance * std::max(1.0f, std::fabs(expected[i])))) {
            return testing::AssertionFailure() << "channel " << i << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

// The four weights of the texel filter by where the texel lies.
std::array<float, 4> filterWeights(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (x > 0 && x < w - 1 && y > 0 && y < h - 1) return {0.519827f, 0.201164f, 0.201164f, 0.077847f};
    if (x == 0 && y == 0) return {0.37579f, 0.237227f, 0.237227f, 0.149756f};
    if (x == w - 1 && y == 0) return {0.613017f, 0, 0.386983f, 0};
    if (x == 0 && y == h - 1) return {0.613017f, 0.386983f, 0, 0};
    if (x == w - 1 && y == h - 1) return {1, 0, 0, 0};
    if (x == 0) return {0.441979f, 0.27901f, 0.171038f, 0.107972f};
    if (x == w - 1) return {0.72099f, 0, 0.27901f, 0};
    if (y == 0) return {0.441979f, 0.171038f, 0.27901f, 0.107972f};
    return {0.72099f, 0.27901f, 0, 0};
}

// The layout of the ray tracer's parameters as the shaders read them.
struct RaytracingParamsBytes {
    // The bytes start zeroed, so every field a test does not set reads as zero.
    std::array<std::uint8_t, 612> bytes{};
    template <typename T>
    void set(std::size_t offset, T value) {
        // Copies the value's bytes unchanged at the given byte offset.
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
};
// Byte offsets, within that layout, of the fields these tests set.
constexpr std::size_t RESOLUTION = 448, MOTION_BLUR_STRENGTH = 556, TONEMAP_EXPOSURE = 560, TONEMAP_WHITE = 564,
                      TONEMAP_BLACK = 568, MOTION_BLUR_SAMPLES = 596, VISUALIZATION_MODE = 608;

// Fixture that adds helpers for the filter, exposure and full-screen draw passes. Each helper
// creates its own textures and descriptor sets. The exposure helpers share one Exposure's
// histogram and luminance across calls.
class ImagePassesTest : public Testing::ShaderPassTest {
protected:
    std::vector<Pixel> filterTexture(const std::vector<Rgba>& image, std::uint32_t width, std::uint32_t height) {
        auto input = sampledTexture(width, height, RenderFormat::R8G8B8A8_UNORM, image);
        // The output is three texels wider and two taller than the input and is prefilled with
        // unwritten, so writes past the image show up.
        auto output = storageTexture(width + 3, height + 2, RenderFormat::R32G32B32A32_FLOAT,
                                     std::vector<Pixel>((width + 3) * (height + 2), unwritten));
        TextureProcessDescriptorSet set(library.get(), device.get());
        set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
        // Holds the size, and the size of one texel in texture coordinates: 1 / width and 1 /
        // height.
        const TextureCB cb{{width, height}, {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)}};
        // Dispatches a single group, which must cover the callers' images of at most 5 x 4 texels.
        dispatch(library->textureProcess, {set.descriptorSet.get()}, &cb, 1, 1);
        return readTexels<Pixel>(*output, width + 3, height + 2);
    }

    // Exposure: a histogram buffer and the stored luminance, with the passes run on them.
    struct Exposure {
        std::unique_ptr<RenderBuffer> histogram;
        std::unique_ptr<RenderTexture> luminance;
    };
    // Creates a 64-bin histogram holding the given counts and a 1 x 1 luminance that starts at
    // stored.
    Exposure exposure(const std::vector<std::uint32_t>& bins, float stored) {
        return {uploadBuffer(bins, RenderBufferFlag::STORAGE),
                storageTexture(1, 1, RenderFormat::R32_FLOAT, std::vector<float>{stored})};
    }
    // The caller chooses the group counts; the clear test uses one group for the 64-bin histogram.
    void clearHistogram(Exposure& e, std::uint32_t groupsX, std::uint32_t groupsY) {
        HistogramClearDescriptorSet set(device.get());
        set.descriptorSet->setBuffer(set.LuminanceHistogram, e.histogram.get());
        dispatch(library->histogramClear, {set.descriptorSet.get()}, nullptr, groupsX, groupsY);
    }
    void accumulate(Exposure& e, RenderTexture& image, const LuminanceHistogramCB& cb) {
        LuminanceHistogramDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.HDRTexture, &image, RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setBuffer(set.LuminanceHistogram, e.histogram.get());
        // Dispatches one group per eight pixels in each direction, rounded up: 24 x 16 takes 3 x 2
        // groups.
        dispatch(library->luminanceHistogram, {set.descriptorSet.get()}, &cb, (cb.inputWidth + 7) / 8,
                 (cb.inputHeight + 7) / 8);
    }
    // Moves the luminance to the general layout first, runs the averaging in one group, and
    // returns the value it stored.
    float average(Exposure& e, const HistogramAverageCB& cb) {
        run([&](RenderCommandList& commands) {
            moveTo(commands, *e.luminance, RenderTextureLayout::GENERAL, RenderBarrierStage::COMPUTE);
        });
        HistogramAverageDescriptorSet set(device.get());
        set.descriptorSet->setBuffer(set.LuminanceHistogram, e.histogram.get());
        set.descriptorSet->setTexture(set.LuminanceOutput, e.luminance.get(), RenderTextureLayout::GENERAL);
        dispatch(library->histogramAverage, {set.descriptorSet.get()}, &cb, 1);
        return readTexels<float>(*e.luminance, 1, 1)[0];
    }
    // Reads back all 64 bins.
    std::vector<std::uint32_t> bins(Exposure& e) { return readBuffer<std::uint32_t>(*e.histogram, 64); }

    // A full-screen pass of `record` into a target with the record's sample count, read
    // back (resolved when multisampled) as RGBA8.
    std::vector<Rgba> drawPass(const PipelineRecord& record, std::initializer_list<RenderDescriptorSet*> sets,
                               std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
        auto target = colourTarget(width, height, samples);
        auto framebuffer = framebufferOf(*target, nullptr);
        run([&](RenderCommandList& commands) {
            toTargets(commands, *target, nullptr);
            commands.setFramebuffer(framebuffer.get());
            commands.clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
            commands.setPipeline(record.pipeline.get());
            commands.setGraphicsPipelineLayout(record.pipelineLayout.get());
            std::uint32_t index = 0;
            // Binds the sets in list order to indices 0, 1, and so on.
            for (RenderDescriptorSet* set : sets) commands.setGraphicsDescriptorSet(set, index++);
            coverFramebuffer(commands, *framebuffer);
            commands.drawInstanced(3, 1, 0, 0);
        });
        // Single-sample targets are read directly; multisampled ones are resolved first.
        if (samples == 1) return readPixels(*target);
        auto resolved = colourTarget(width, height);
        run([&](RenderCommandList& commands) {
            moveTo(commands, *target, RenderTextureLayout::RESOLVE_SOURCE);
            moveTo(commands, *resolved, RenderTextureLayout::RESOLVE_DEST);
            commands.resolveTexture(resolved.get(), target.get());
        });
        return readPixels(*resolved);
    }
};

TEST_F(ImagePassesTest, TextureFilterWeighsFourTapsByPosition) {
    constexpr std::uint32_t width = 5, height = 4;
    const auto image = noisyImage(width * height, 4);
    const auto out = filterTexture(image, width, height);
    for (std::uint32_t y = 0; y < height + 2; ++y) {
        for (std::uint32_t x = 0; x < width + 3; ++x) {
            SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
            const Pixel& actual = out[y * (width + 3) + x];
            if (x >= width || y >= height) {
                ASSERT_EQ(actual, unwritten);
                continue;
            }
            // Neighbours clamp at the last column and row, matching the zero weights there.
            const std::uint32_t right = std::min(x + 1, width - 1);
            const std::uint32_t below = std::min(y + 1, height - 1);
            const Pixel taps[4] = {pixelOf(image[y * width + x]), pixelOf(image[y * width + right]),
                                   pixelOf(image[below * width + x]), pixelOf(image[below * width + right])};
            const auto w = filterWeights(x, y, width, height);
            Pixel expected{};
            for (int c = 0; c < 4; ++c) {
                for (int t = 0; t < 4; ++t) expected[c] += taps[t][c] * w[t];
            }
            ASSERT_TRUE(nearPixel(actual, expected, 1e-5f));
        }
    }
    EXPECT_TRUE(nearPixel(out[(height - 1) * (width + 3) + width - 1], pixelOf(image[height * width - 1])))
        << "the last texel is the texel itself";
}

TEST_F(ImagePassesTest, TextureFilterKeepsAConstantImage) {
    constexpr std::uint32_t width = 4, height = 4;
    // A constant image must come back unchanged in every texel, because the weights sum to one.
    const auto out = filterTexture(std::vector<Rgba>(width * height, Rgba{51, 102, 153, 204}), width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            EXPECT_TRUE(nearPixel(out[y * (width + 3) + x], pixelOf(Rgba{51, 102, 153, 204}), 1e-5f)) << x << ", " << y;
        }
    }
}

TEST_F(ImagePassesTest, BicubicScalingBlendsFourNearestSamples) {
    constexpr std::uint32_t width = 6, height = 5;
    const auto image = noisyImage(width * height, 6);
    auto input = sampledTexture(width, height, RenderFormat::R8G8B8A8_UNORM, image);
    // An 8 x 8 output over a 6 x 5 image, so texels past the image must stay unwritten.
    auto output = storageTexture(8, 8, RenderFormat::R32G32B32A32_FLOAT, std::vector<Pixel>(64, unwritten));
    BicubicScalingDescriptorSet set(library.get(), device.get());
    set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
    set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
    // The input and output sizes are the same.
    const BicubicCB cb{{width, height}, {width, height}};
    dispatch(library->bicubicScaling, {set.descriptorSet.get()}, &cb, 1, 1);
    const auto out = readTexels<Pixel>(*output, 8, 8);
    // Samples with coordinates clamped into the image, as happens at the edges.
    const auto at = [&](int x, int y) {
        return pixelOf(image[std::clamp(y, 0, int{height} - 1) * width + std::clamp(x, 0, int{width} - 1)]);
    };
    // Both axes blend their two samples with weights g and 1 - g; the x - 1 and y - 1 sides take
    // g.
    const float g = 11.0f / 12.0f;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            if (x >= int{width} || y >= int{height}) {
                ASSERT_EQ(out[y * 8 + x], unwritten);
                continue;
            }
            // a = x - 0.11 falls in texel x - 1 (clamped), b = x + 1.25 in texel x + 1.
            const Pixel s00 = at(x - 1, y - 1), s10 = at(x + 1, y - 1), s01 = at(x - 1, y + 1), s11 = at(x + 1, y + 1);
            Pixel expected{};
            for (int c = 0; c < 4; ++c) {
                const float top = s11[c] * (1 - g) + s01[c] * g;
                const float bottom = s10[c] * (1 - g) + s00[c] * g;
                expected[c] = top * (1 - g) + bottom * g;
            }
            ASSERT_TRUE(nearPixel(out[y * 8 + x], expected, 1e-5f));
        }
    }
}

TEST_F(ImagePassesTest, HistogramBinsBlackTheMinimumAndTheTopOfTheRange) {
    // The histogram constants take the minimum and the reciprocal of the range.
    const float minLuminance = 0.5f, range = 2.0f;
    // Grey levels: black, the minimum, just above the top of the range, far above it, the
    // middle, and a luminance below one millionth.
    const std::vector<float> greys = {0.0f, 0.5f, 2.51f, 9.0f, 1.52f, 1e-7f};
    std::vector<Pixel> pixels;
    for (const float grey : greys) pixels.push_back({grey, grey, grey, 1});
    auto image = sampledTexture(static_cast<std::uint32_t>(pixels.size()), 1, RenderFormat::R32G32B32A32_FLOAT, pixels);
    // The bins start at zero, with no clear pass run.
    Exposure e = exposure(std::vector<std::uint32_t>(64, 0), 1.0f);
    accumulate(e, *image, {static_cast<std::uint32_t>(pixels.size()), 1, minLuminance, 1.0f / range});
    std::vector<std::uint32_t> expected(64, 0);
    expected[0] = 2;   // black and 1e-7
    expected[1] = 1;   // the minimum
    expected[63] = 2;  // the top of the range and above
    expected[32] = 1;  // (1.52 - 0.5) / 2 * 62 + 1
    EXPECT_EQ(bins(e), expected);
}

TEST_F(ImagePassesTest, HistogramAverageTargetsAndAdaptation) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> bins;
        std::uint32_t pixelCount;
        float stored;
        float timeDelta;
        float expected;
    };
    // With a minimum of 1 and a range of 31, each bin above 0 spans 31 / 62 = 0.5, so bin 1 maps
    // to 1 and bin 32 to 16.5.
    const float minLuminance = 1.0f, range = 31.0f;
    std::vector<std::uint32_t> allInBin1(64, 0), allInBin0(64, 0), spread(64, 0);
    allInBin1[1] = 100;
    allInBin0[0] = 100;
    spread[1] = 10;
    spread[32] = 30;  // mean (10 + 960) / 40 = 24.25
    std::vector<std::uint32_t> spreadWithBlack = spread;
    spreadWithBlack[0] = 10;
    // A mean bin of 24.25 gives (24.25 - 1) * 0.5 + 1 = 12.625.
    const float spreadTarget = (24.25f - 1.0f) * (1.0f / 62.0f) * range + minLuminance;
    // The cases expect a time step of ln 2 to close exactly half the gap between the stored value
    // and the target.
    const float halfway = std::log(2.0f);
    const Case cases[] = {
        {"every pixel in bin 1 targets the minimum", allInBin1, 100, 7.0f, 1000.0f, minLuminance},
        {"every pixel in bin 0 targets below the minimum", allInBin0, 100, 7.0f, 1000.0f, minLuminance - range / 62.0f},
        {"black pixels are left out of the mean", spreadWithBlack, 50, 7.0f, 1000.0f, spreadTarget},
        {"no time keeps the stored value", spread, 40, 7.0f, 0.0f, 7.0f},
        {"half the way there", spread, 40, 7.0f, halfway, 7.0f + (spreadTarget - 7.0f) * 0.5f},
        {"a stored NaN restarts from 1", spread, 40, std::numeric_limits<float>::quiet_NaN(), halfway,
         1.0f + (spreadTarget - 1.0f) * 0.5f},
        {"a stored infinity restarts from 1", spread, 40, std::numeric_limits<float>::infinity(), halfway,
         1.0f + (spreadTarget - 1.0f) * 0.5f},
        {"never below one millionth", allInBin0, 100, 7.0f, 1000.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative expected value marks the clamped case. It runs with a minimum of 0, so bin 0
        // alone would give 0 - 0.5 = -0.5.
        const bool clamped = c.expected < 0;
        Exposure e = exposure(c.bins, c.stored);
        // The constants are the pixel count, the minimum, the range, the time step and a last
        // field of 1.
        const HistogramAverageCB cb{c.pixelCount, clamped ? 0.0f : minLuminance, range, c.timeDelta, 1.0f};
        const float stored = average(e, cb);
        if (clamped) {
            EXPECT_EQ(stored, 1e-6f);
        } else {
            // Uses a relative tolerance above magnitude 1.
            EXPECT_NEAR(stored, c.expected, 1e-5f * std::max(1.0f, std::fabs(c.expected)));
        }
    }
}

TEST_F(ImagePassesTest, EveryMeasurementStartsFromAClearedHistogram) {
    // 24 x 16 pixels over three grey levels, measured twice into the same histogram with a
    // clear of a single group before each.
    constexpr std::uint32_t width = 24, height = 16;
    std::vector<Pixel> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        const float grey = i % 3 == 0 ? 0.0f : (i % 3 == 1 ? 0.75f : 2.0f);
        pixels.push_back({grey, grey, grey, 1});
    }
    auto image = sampledTexture(width, height, RenderFormat::R32G32B32A32_FLOAT, pixels);
    std::vector<std::uint32_t> stale(64);
    // Stale counts that would show up if a clear were skipped or left bins behind.
    for (std::uint32_t i = 0; i < 64; ++i) stale[i] = 1000 + i;
    Exposure e = exposure(stale, 1.0f);
    const LuminanceHistogramCB histogramCb{width, height, 0.5f, 1.0f / 2.0f};
    // The averaging constants are 384 pixels, a minimum of 0.5, a range of 2 and a time step of
    // 1000.
    const HistogramAverageCB averageCb{width * height, 0.5f, 2.0f, 1000.0f, 1.0f};
    std::vector<std::uint32_t> measured[2];
    float averages[2];
    for (int round = 0; round < 2; ++round) {
        // One group must clear all 64 bins, since the second round has to match the first.
        clearHistogram(e, 1, 1);
        accumulate(e, *image, histogramCb);
        measured[round] = bins(e);
        averages[round] = average(e, averageCb);
    }
    std::vector<std::uint32_t> expected(64, 0);
    expected[0] = width * height / 3;
    // (0.75 - 0.5) / 2 * 62 + 1 = 8.75 gives bin 8, and (2.0 - 0.5) / 2 * 62 + 1 = 47.5 gives bin
    // 47; each bin holds 384 / 3 = 128 pixels.
    expected[static_cast<std::size_t>((0.75f - 0.5f) / 2.0f * 62.0f + 1.0f)] = width * height / 3;
    expected[static_cast<std::size_t>((2.0f - 0.5f) / 2.0f * 62.0f + 1.0f)] = width * height / 3;
    EXPECT_EQ(measured[0], expected);
    EXPECT_EQ(measured[1], expected);
    // With a time step of 1000, both rounds reach the same target, so starting from the first
    // round's value changes nothing.
    EXPECT_EQ(averages[1], averages[0]);
}

TEST_F(ImagePassesTest, HistogramSetStoresTheValue) {
    Exposure e = exposure(std::vector<std::uint32_t>(64, 0), 3.0f);
    HistogramSetDescriptorSet set(device.get());
    set.descriptorSet->setTexture(set.LuminanceOutput, e.luminance.get(), RenderTextureLayout::GENERAL);
    const HistogramSetCB cb{0.125f};
    dispatch(library->histogramSet, {set.descriptorSet.get()}, &cb, 1);
    // The stored 3 is replaced by the constant.
    EXPECT_EQ(readTexels<float>(*e.luminance, 1, 1)[0], 0.125f);
}

TEST_F(ImagePassesTest, ComposeLayersLightingOverDiffuseAndIgnoresItWithoutAlpha) {
    constexpr std::uint32_t width = 3, height = 1;
    // The first pixel has zero alpha, so its lighting values, all 9, must be ignored.
    const std::vector<Pixel> diffuse = {{0.25f, 0.5f, 0.75f, 0.0f}, {0.25f, 0.5f, 0.75f, 0.5f}, {0.8f, 0.1f, 0.3f, 1.0f}};
    const std::vector<Pixel> direct = {{9, 9, 9, 1}, {0.5f, 0.25f, 1.0f, 1}, {0.3f, 0.6f, 0.9f, 1}};
    const std::vector<Pixel> indirect = {{9, 9, 9, 1}, {0.25f, 0.25f, 0.5f, 1}, {0.1f, 0.1f, 0.1f, 1}};
    const std::vector<Pixel> reflection = {{9, 9, 9, 1}, {0.01f, 0.02f, 0.03f, 1}, {0, 0, 0, 1}};
    const std::vector<Pixel> refraction = {{9, 9, 9, 1}, {0.04f, 0.05f, 0.06f, 1}, {0, 0.1f, 0, 1}};
    const std::vector<Pixel> transparent = {{9, 9, 9, 1}, {0, 0, 0.1f, 1}, {0.2f, 0, 0, 1}};
    const auto texture = [&](const std::vector<Pixel>& texels) {
        return sampledTexture(width, height, RenderFormat::R32G32B32A32_FLOAT, texels);
    };
    auto textures = std::array{texture(diffuse), texture(direct), texture(indirect), texture(reflection),
                               texture(refraction), texture(transparent)};
    ComposeDescriptorSet set(library.get(), device.get());
    const std::uint32_t slots[] = {set.gDiffuse, set.gDirectLight, set.gIndirectLight,
                                   set.gReflection, set.gRefraction, set.gTransparent};
    for (std::size_t i = 0; i < textures.size(); ++i) {
        set.descriptorSet->setTexture(slots[i], textures[i].get(), RenderTextureLayout::SHADER_READ);
    }
    set.descriptorSet->setTexture(set.texture1, textures[0].get(), RenderTextureLayout::SHADER_READ);
    auto target = texture2D(width, height, RenderFormat::R32G32B32A32_FLOAT, RenderTextureFlag::RENDER_TARGET);
    auto framebuffer = framebufferOf(*target, nullptr);
    run([&](RenderCommandList& commands) {
        toTargets(commands, *target, nullptr);
        commands.setFramebuffer(framebuffer.get());
        commands.clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
        drawFullScreen(commands, *framebuffer, library->compose, set.descriptorSet.get(), nullptr);
    });
    const auto out = readTexels<Pixel>(*target, width, height);
    // Colours are expected gamma-encoded with an exponent of 1 / 2.2.
    const float exponent = 1.0f / 2.2f;
    for (std::uint32_t x = 0; x < width; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x);
        const Pixel& d = diffuse[x];
        Pixel expected{0, 0, 0, 1};
        for (int c = 0; c < 3; ++c) {
            const float unlit = std::pow(d[c], exponent);
            // An alpha up to 1e-6 counts as none and gives only the unlit diffuse.
            if (d[3] <= 1e-6f) {
                expected[c] = unlit;
                continue;
            }
            const float lit = std::pow(d[c] * (direct[x][c] + indirect[x][c]), exponent);
            // Otherwise the unlit and lit diffuse blend by alpha, and reflection, refraction and
            // transparency are added on top; alpha is always expected to be 1.
            expected[c] = unlit * (1 - d[3]) + lit * d[3] + reflection[x][c] + refraction[x][c] + transparent[x][c];
        }
        EXPECT_TRUE(nearPixel(out[x], expected, 1e-5f));
    }
}

TEST_F(ImagePassesTest, PostProcessPassesColourThroughAtMatchingExposure) {
    constexpr std::uint32_t width = 8, height = 4;
    const auto image = noisyImage(width * height, 12);
    auto input = sampledTexture(width, height, RenderFormat::R8G8B8A8_UNORM, image);
    // The flow is nonzero everywhere, so the zero blur strength below must keep it from moving
    // anything.
    auto flow = sampledTexture(width, height, RenderFormat::R32G32B32A32_FLOAT,
                               std::vector<Pixel>(width * height, Pixel{3, 2, 0, 0}));
    auto lumaAverage = sampledTexture(1, 1, RenderFormat::R32_FLOAT, std::vector<float>{0.25f});
    RaytracingParamsBytes params;
    params.set(RESOLUTION, std::array<float, 4>{width, height, 0, 0});
    // Exposure equals the average luminance of 0.25, with white 1 and black 0: the settings the
    // test expects to leave colour unchanged.
    params.set(TONEMAP_EXPOSURE, 0.25f);
    params.set(TONEMAP_WHITE, 1.0f);
    params.set(TONEMAP_BLACK, 0.0f);
    params.set(MOTION_BLUR_STRENGTH, 0.0f);
    params.set(MOTION_BLUR_SAMPLES, 4u);
    auto constants = uploadBuffer(params.bytes.data(), params.bytes.size(), RenderBufferFlag::CONSTANT);
    PostProcessDescriptorSet set(library.get(), device.get());
    set.descriptorSet->setBuffer(set.RtParams, constants.get());
    set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
    set.descriptorSet->setTexture(set.gFlow, flow.get(), RenderTextureLayout::SHADER_READ);
    set.descriptorSet->setTexture(set.gLumaAvg, lumaAverage.get(), RenderTextureLayout::SHADER_READ);
    // Draws with four samples and resolves before reading.
    const auto out = drawPass(library->postProcess, {set.descriptorSet.get()}, width, height, 4);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // Colour channels must come back unchanged, with alpha as 255.
        EXPECT_EQ(out[i], (Rgba{image[i][0], image[i][1], image[i][2], 255})) << i;
    }
}

TEST_F(ImagePassesTest, VisualizationShowsTheChosenImageOrMidGrey) {
    constexpr std::uint32_t width = 4, height = 2;
    auto colourImage = storageTexture(width, height, RenderFormat::R32G32B32A32_FLOAT,
                                      std::vector<Pixel>(width * height, Pixel{0.2f, -0.4f, 0.6f, 1.0f}));
    auto maskImage = storageTexture(width, height, RenderFormat::R32_FLOAT, std::vector<float>(width * height, 0.25f));
    // Instance ids are -1 everywhere.
    auto idImage = storageTexture(width, height, RenderFormat::R32_SINT, std::vector<std::int32_t>(width * height, -1));
    FramebufferRendererDescriptorSet set(library.get(), false, device.get());
    RenderDescriptorSet& s = *set.descriptorSet;
    // Every colour-like slot shares one image, so each mode shows the same known value.
    for (const std::uint32_t slot :
         {set.gShadingPosition, set.gShadingNormal, set.gShadingSpecular, set.gDiffuse, set.gDirectLightAccum,
          set.gIndirectLightAccum, set.gReflection, set.gRefraction, set.gTransparent, set.gFlow,
          set.gFilteredDirectLight, set.gFilteredIndirectLight}) {
        s.setTexture(slot, colourImage.get(), RenderTextureLayout::GENERAL);
    }
    for (const std::uint32_t slot : {set.gReactiveMask, set.gLockMask, set.gDepth}) {
        s.setTexture(slot, maskImage.get(), RenderTextureLayout::GENERAL);
    }
    s.setTexture(set.gInstanceId, idImage.get(), RenderTextureLayout::GENERAL);
    struct Case {
        std::int32_t mode;
        Rgba expected;
    };
    // Modes 0, 17 and -3 show mid grey. Mode 1 shows the colour clamped: 0.2 and 0.6 as 51 and
    // 153, with -0.4 as 0. Mode 2 maps each channel v to (v + 1) * 0.5, so 0.2 gives 153 and 0.6
    // gives 204.
    const Case cases[] = {
        {0, {128, 128, 128, 255}},  {17, {128, 128, 128, 255}}, {-3, {128, 128, 128, 255}},
        {1, {51, 0, 153, 255}},     {2, {153, 76, 204, 255}},  // (-0.4 + 1) * 0.5 rounds below 0.3    {16, {64, 64, 64, 255}},
        {5, {0, 0, 0, 0}},  // a negative instance id shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        RaytracingParamsBytes params;
        params.set(RESOLUTION, std::array<float, 4>{width, height, 0, 0});
        // The mode is written as a signed 32-bit integer.
        params.set(VISUALIZATION_MODE, c.mode);
        auto constants = uploadBuffer(params.bytes.data(), params.bytes.size(), RenderBufferFlag::CONSTANT);
        // Each case binds fresh constants to the same set.
        s.setBuffer(set.RtParams, constants.get());
        const auto out = drawPass(library->visualization, {set.descriptorSet.get()}, width, height, 4);
        // Every pixel must match the expected value.
        for (const Rgba& pixel : out) ASSERT_EQ(pixel, c.expected);
    }
}

}  // namespace
}  // namespace Lumora
