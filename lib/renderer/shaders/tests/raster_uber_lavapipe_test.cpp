// The ubershader set on lavapipe: its layout, the eight pipelines by depth and coverage
// state, and the post-blend noise passes against a reference of the noise per pixel.

#include "lumora/raster_shader_uber.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "shader_pass_fixture.hpp"
#include "vulkan_pipeline_layout.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;

// Uploaded byte for byte as the FrParams constant buffer. Four 32-bit fields make 16 bytes.
struct FrameParamsRecord {
    std::uint32_t frameCount;
    std::uint32_t viewUbershaders;
    // Scales the post-blend noise. The tests use a per-channel range q of 7/255 at strength 1 and
    // 14/255 at strength 2, and no change at 0.
    float ditherNoiseStrength;
    std::uint32_t pad;
};
// Uploaded as FbParams: five floats padded to 32 bytes.
struct FramebufferParamsRecord {
    float resolution[2];
    float resolutionScale[2];
    float horizontalMisalignment;
    float pad[3];
};
// One record per render index. Here only the count matters, and every field is zero.
struct RenderIndicesRecord {
    std::uint32_t instanceIndex, faceIndicesStart, rdpTileIndex, rdpTileCount, highlightColor;
};
// A single record whose flags ask for clip-space positions, so the triangle's coordinates reach
// the rasteriser unchanged.
struct RenderParamsRecord {
    std::uint32_t ccL, ccH, omL, omH, flags;
};
constexpr std::uint32_t FLAG_CLIP_SPACE_POSITIONS = 1;
// Byte size of the zeroed RDP parameter buffer bound as instanceRDPParams.
constexpr std::size_t RDP_PARAMS_SIZE = 144;

constexpr std::uint32_t width = 24;
constexpr std::uint32_t height = 16;
// Every pass starts from this clear colour. Alpha 77 is checked to stay untouched.
constexpr Rgba startColour{128, 64, 200, 77};

// Sixteen rounds that mix the two words with a running sum. noiseOf keeps only the first result.
std::array<std::uint32_t, 2> teaRounds(std::uint32_t v0, std::uint32_t v1) {
    std::uint32_t sum = 0;
    for (int round = 0; round < 16; ++round) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return {v0, v1};
}

// The noise of one pixel, each channel between 0 and q.
std::array<double, 3> noiseOf(std::uint32_t frameCount, std::uint32_t renderIndex, std::uint32_t x, std::uint32_t y,
                              double q) {
    // The second word is renderIndex × (y·65536 + x), wrapping modulo 2^32. For x 3, y 2 and
    // render index 5 it is 5 × 131075 = 655375. A render index of 0 gives every pixel the same
    // seed.
    std::uint32_t state = teaRounds(frameCount, renderIndex * (y * 65536u + x))[0];
    std::array<double, 3> noise{};
    for (double& channel : noise) {
        // One linear congruential step per channel, so the three channels get successive values of
        // one sequence.
        state = 1664525u * state + 1013904223u;
        // The low 24 bits divided by 2^24 lie in [0, 1), so each channel lies in [0, q).
        channel = static_cast<double>(state & 0xFFFFFFu) / 16777216.0 * q;
    }
    return noise;
}

class RasterUberTest : public Testing::ShaderPassTest {
protected:
    std::unique_ptr<RasterShaderUber> makeSet(std::uint32_t threads,
                                              RenderShaderFormat format = RenderShaderFormat::SPIRV) {
        return std::make_unique<RasterShaderUber>(device.get(), format, RenderMultisampling{}, *library, threads);
    }

    // Draws a full-screen triangle with each of `pipelines` in turn over a target that
    // starts as `startColour`, and reads the target back.
    std::vector<Rgba> drawPasses(RasterShaderUber& set, std::initializer_list<const RenderPipeline*> pipelines,
                                 std::uint32_t frameCount, std::uint32_t renderIndex, float strength) {
        // The frame count and strength are the inputs to the noise, and viewUbershaders stays 0.
        const FrameParamsRecord frame{frameCount, 0, strength, 0};
        const FramebufferParamsRecord framebuffer{{float(width), float(height)}, {1, 1}, 0, {}};
        auto frameBuffer = uploadBuffer(&frame, sizeof(frame), RenderBufferFlag::CONSTANT);
        auto fbBuffer = uploadBuffer(&framebuffer, sizeof(framebuffer), RenderBufferFlag::CONSTANT);
        // Holds renderIndex + 1 records so the render index in the push constants indexes inside
        // the buffer.
        std::vector<RenderIndicesRecord> indices(renderIndex + 1, RenderIndicesRecord{0, 0, 0, 0, 0});
        auto indexBuffer = uploadBuffer(indices, RenderBufferFlag::STORAGE);
        auto paramsBuffer =
            uploadBuffer(std::vector<RenderParamsRecord>{{0, 0, 0, 0, FLAG_CLIP_SPACE_POSITIONS}}, RenderBufferFlag::STORAGE);
        auto rdpBuffer = uploadBuffer(std::vector<std::uint8_t>(RDP_PARAMS_SIZE), RenderBufferFlag::STORAGE);

        // The renderer set binds at slot 0 and the framebuffer pair set at slot 3 of the four-set
        // layout.
        FramebufferRendererDescriptorSet rendererSet(library.get(), device->getCapabilities().raytracing, device.get());
        rendererSet.descriptorSet->setBuffer(rendererSet.FrParams, frameBuffer.get());
        rendererSet.descriptorSet->setBuffer(rendererSet.instanceRenderIndices, indexBuffer.get());
        rendererSet.descriptorSet->setBuffer(rendererSet.DynamicRenderParams, paramsBuffer.get());
        rendererSet.descriptorSet->setBuffer(rendererSet.instanceRDPParams, rdpBuffer.get());
        FramebufferPairDescriptorSet pairSet(device.get());
        pairSet.descriptorSet->setBuffer(pairSet.FbParams, fbBuffer.get());

        // Clip-space vertices (-1,-1), (3,-1) and (-1,3), four floats each, form one triangle that
        // covers the whole [-1, 1] viewport.
        const std::vector<float> positions{-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
        // Two floats of texture coordinate and four of colour per vertex. Their values do not
        // matter to the noise passes.
        const std::vector<float> texCoords(6, 0.0f);
        const std::vector<float> colours(12, 0.5f);
        auto positionBuffer = uploadBuffer(positions, RenderBufferFlag::VERTEX);
        auto texCoordBuffer = uploadBuffer(texCoords, RenderBufferFlag::VERTEX);
        auto colourBuffer = uploadBuffer(colours, RenderBufferFlag::VERTEX);
        const RenderVertexBufferView views[] = {
            {{positionBuffer.get(), 0}, std::uint32_t(positions.size() * sizeof(float))},
            {{texCoordBuffer.get(), 0}, std::uint32_t(texCoords.size() * sizeof(float))},
            {{colourBuffer.get(), 0}, std::uint32_t(colours.size() * sizeof(float))},
        };

        auto colour = colourTarget(width, height);
        auto depth = depthTarget(width, height);
        auto target = framebufferOf(*colour, depth.get());
        // The first field is the render index, which must match the one given to noiseOf.
        RasterParams params{renderIndex, {}, {1.0f, 1.0f}, {0.0f, 0.0f}};
        run([&](RenderCommandList& commands) {
            toTargets(commands, *colour, depth.get());
            commands.setFramebuffer(target.get());
            // The 8-bit start colour is turned into floats so the cleared target reads back as
            // startColour exactly.
            commands.clearColor(0, {startColour[0] / 255.0f, startColour[1] / 255.0f, startColour[2] / 255.0f,
                                    startColour[3] / 255.0f});
            commands.setGraphicsPipelineLayout(set.pipelineLayout.get());
            commands.setGraphicsDescriptorSet(rendererSet.descriptorSet.get(), 0);
            commands.setGraphicsDescriptorSet(pairSet.descriptorSet.get(), 3);
            commands.setGraphicsPushConstants(0, &params);
            commands.setVertexBuffers(0, views, 3, RasterShader::inputSlots().data());
            coverFramebuffer(commands, *target);
            // Each pipeline draws the same triangle in order into the same target, so the add and
            // subtract passes add up.
            for (const RenderPipeline* pipeline : pipelines) {
                commands.setPipeline(pipeline);
                commands.drawInstanced(3, 1, 0, 0);
            }
        });
        return readPixels(*colour);
    }
};

// Building the set's pipelines takes seconds on lavapipe, so each case builds one set.
TEST_F(RasterUberTest, OneLayoutAndEightPipelinesByDepthAndCoverageState) {
    // Snapshot of validation warnings so the end of the test can show that building and waiting
    // added none.
    const std::vector<std::string> warningsBefore = validation.warnings();
    auto set = makeSet(14);
    // Fourteen threads are asked for but at most eight start.
    EXPECT_EQ(set->creationThreadCount(), 8u);
    set->waitForPipelineCreation();
    // A second wait must also return once creation has finished.
    set->waitForPipelineCreation();
    const auto& layout = static_cast<const VulkanPipelineLayout&>(*set->pipelineLayout);
    ASSERT_EQ(layout.pushConstantRanges().size(), 1u);
    EXPECT_EQ(layout.pushConstantRanges()[0].offset, 0u);
    // One 32-byte push-constant range, shared by the vertex and fragment stages.
    EXPECT_EQ(layout.pushConstantRanges()[0].size, 32u);
    EXPECT_EQ(layout.pushConstantRanges()[0].stageFlags, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(layout.setLayouts().size(), 4u);
    // All eight pipelines must exist after the wait.
    for (std::uint32_t index = 0; index < 8; ++index) EXPECT_NE(set->pipelines[index], nullptr) << index;
    // The three checks fit an index of first argument ×1 + second ×2 + third ×4: (true, false,
    // true) gives 5 and (false, true, true) gives 6.
    EXPECT_EQ(set->getPipeline(true, false, true), set->pipelines[5].get());
    EXPECT_EQ(set->getPipeline(false, false, false), set->pipelines[0].get());
    EXPECT_EQ(set->getPipeline(false, true, true), set->pipelines[6].get());
    EXPECT_NE(set->postBlendDitherNoiseAdd, nullptr);
    EXPECT_NE(set->postBlendDitherNoiseSubtract, nullptr);
    EXPECT_NE(set->postBlendDitherNoiseSubtractOnly, nullptr);
    // The noise passes share the draws' vertex stage and take all it writes.
    EXPECT_EQ(validation.warnings(), warningsBefore);
}

// With an unknown format no thread starts and waiting returns at once. The layout, pipelines and
// noise passes all stay null.
TEST_F(RasterUberTest, AnUnsupportedShaderFormatLeavesTheSetEmpty) {
    auto set = makeSet(4, RenderShaderFormat::UNKNOWN);
    EXPECT_EQ(set->creationThreadCount(), 0u);
    set->waitForPipelineCreation();
    EXPECT_EQ(set->getPipeline(false, false, false), nullptr);
    EXPECT_EQ(set->pipelineLayout, nullptr);
    EXPECT_EQ(set->postBlendDitherNoiseAdd, nullptr);
}

// Each channel of each pixel moved by `expectedChange` (in units of the 8-bit target) to
// within one step of rounding; alpha untouched.
void expectNoise(const std::vector<Rgba>& pixels, double q,
                 const std::function<double(const std::array<double, 3>&, int)>& expectedChange,
                 std::uint32_t frameCount, std::uint32_t renderIndex) {
    // Counts channels that moved. The test needs at least one, so a pass that changed nothing
    // fails even when the expected noise is tiny.
    int changed = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba& pixel = pixels[y * width + x];
            const std::array<double, 3> noise = noiseOf(frameCount, renderIndex, x, y, q);
            for (int channel = 0; channel < 3; ++channel) {
                // Expected change is in normalised units, so ×255 gives 8-bit steps, with one step
                // allowed for rounding.
                const double expected = startColour[channel] + expectedChange(noise, channel) * 255.0;
                ASSERT_NEAR(pixel[channel], expected, 1.0) << x << "," << y << " channel " << channel;
                if (pixel[channel] != startColour[channel]) ++changed;
            }
            // No pass may touch alpha.
            ASSERT_EQ(pixel[3], startColour[3]);
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(RasterUberTest, PostBlendNoiseMatchesTheReferenceAndRepeatsForTheSameFrameAndDraw) {
    auto set = makeSet(3);
    set->waitForPipelineCreation();
    RenderPipeline* add = set->postBlendDitherNoiseAdd.get();
    RenderPipeline* subtract = set->postBlendDitherNoiseSubtract.get();
    RenderPipeline* subtractOnly = set->postBlendDitherNoiseSubtractOnly.get();

    // At strength 0, q is 0, so the add and subtract-only passes must leave every pixel at the
    // start colour.
    for (const Rgba& pixel : drawPasses(*set, {add, subtractOnly}, 7, 3, 0.0f)) ASSERT_EQ(pixel, startColour);

    // Together the add and subtract passes move a channel by the noise less half its range,
    // at most q/2 = 3.5 steps either way at strength 1.
    double q = 7.0 / 255.0;
    const std::vector<Rgba> both = drawPasses(*set, {add, subtract}, 11, 5, 1.0f);
    expectNoise(both, q, [q](const std::array<double, 3>& n, int c) { return n[c] - q / 2; }, 11, 5);
    for (std::size_t i = 0; i < both.size(); ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            ASSERT_LE(std::abs(int(both[i][channel]) - int(startColour[channel])), 4) << i;
        }
    }

    // Strength 2 doubles q. The subtract-only pass lowers each channel by q − n, which lies in (0,
    // 14/255].
    q = 2.0 * 7.0 / 255.0;
    expectNoise(drawPasses(*set, {subtractOnly}, 2, 9, 2.0f), q,
                [q](const std::array<double, 3>& n, int c) { return -(q - n[c]); }, 2, 9);

    // The same frame and render index give identical pixels. Changing only the frame count must
    // change them.
    const std::vector<Rgba> first = drawPasses(*set, {add}, 20, 4, 4.0f);
    EXPECT_EQ(drawPasses(*set, {add}, 20, 4, 4.0f), first);
    EXPECT_NE(drawPasses(*set, {add}, 21, 4, 4.0f), first);
}

}  // namespace
}  // namespace Lumora
