// The copy, resolve, box-filter and colour/depth conversion passes on lavapipe, against
// references computed per pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "console_pixels.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;

// Code words of the masked fill pixel shader, from a generated include.
const std::uint32_t maskedFillWords[] = {
#include "masked_fill.frag.inc"
};

// Push constants of the fill shader; sizeof(MaskedFill) sets the pixel-stage range, and sampleMask
// picks the samples written, 1u << i for sample i in these tests.
struct MaskedFill {
    float colour[4];
    float depth;
    std::uint32_t sampleMask;
};

// The same seed gives the same pixels; each channel keeps the low 8 bits of one mt19937 draw.
std::vector<Rgba> randomPixels(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Rgba> pixels(count);
    for (Rgba& pixel : pixels) {
        for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// The bytes a UNORM8 target holds for a float colour, rounded half to even by channel8 as the
// references are.
Rgba bytesOf(const Testing::Colour& colour) {
    return {static_cast<std::uint8_t>(Testing::channel8(colour.r)), static_cast<std::uint8_t>(Testing::channel8(colour.g)),
            static_cast<std::uint8_t>(Testing::channel8(colour.b)), static_cast<std::uint8_t>(Testing::channel8(colour.a))};
}

// Bytes back to floats in 0 to 1, the form packRGBA5551 takes.
Testing::Colour colourOf(const Rgba& pixel) {
    return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f};
}

class CopyPassesTest : public Testing::ShaderPassTest {
protected:
    static constexpr std::uint32_t samples = 4;

    // Releases the fill pipelines first, then their layout and shaders, and only then runs the
    // base TearDown.
    void TearDown() override {
        fillPipeline.reset();
        fillDepthPipeline.reset();
        fillLayout.reset();
        fillShader.reset();
        fullScreenVS.reset();
        ShaderPassTest::TearDown();
    }

    // Fills chosen samples of 4-sample colour (and depth) targets with one colour and depth.
    void makeFillPipelines() {
        // One push-constant range covering all of MaskedFill, visible to the pixel stage only.
        const RenderPushConstantRange range{0, 0, 0, sizeof(MaskedFill), RenderShaderStageFlag::PIXEL};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &range;
        layoutDesc.pushConstantRangesCount = 1;
        fillLayout = device->createPipelineLayout(layoutDesc);
        fullScreenVS = shader(EmbeddedShaders::FullScreenPositionVS.data(),
                              EmbeddedShaders::FullScreenPositionVS.size_bytes(), "VSMain");
        fillShader = shader(maskedFillWords, sizeof(maskedFillWords), "main");
        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = fillLayout.get();
        desc.vertexShader = fullScreenVS.get();
        desc.pixelShader = fillShader.get();
        desc.renderTargetCount = 1;
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        desc.multisampling.sampleCount = samples;
        // Colour-only variant; the same desc then gains a depth target for the second pipeline.
        fillPipeline = device->createGraphicsPipeline(desc);
        desc.depthTargetFormat = RenderTarget::depthBufferFormat();
        desc.depthEnabled = true;
        desc.depthWriteEnabled = true;
        // ALWAYS with writes on lets each fill put its depth into its masked samples whatever they
        // held, so a later fill never loses the depth test to an earlier one.
        desc.depthFunction = RenderComparisonFunction::ALWAYS;
        fillDepthPipeline = device->createGraphicsPipeline(desc);
    }

    // Binds the chosen pipeline and constants and draws three vertices with FullScreenPositionVS.
    // withDepth picks the pipeline built with the depth format, for framebuffers that carry a
    // depth target.
    void fill(RenderCommandList& commands, const RenderFramebuffer& framebuffer, const MaskedFill& constants,
              bool withDepth) {
        commands.setFramebuffer(&framebuffer);
        commands.setPipeline(withDepth ? fillDepthPipeline.get() : fillPipeline.get());
        commands.setGraphicsPipelineLayout(fillLayout.get());
        commands.setGraphicsPushConstants(0, &constants);
        coverFramebuffer(commands, framebuffer);
        commands.drawInstanced(3, 1, 0, 0);
    }

    // A one-input pass of `record` from `input` into a colour target (and a depth target).
    void pass(const PipelineRecord& record, RenderTexture& input, RenderTexture& colour, RenderTexture* depth,
              const void* constants) {
        // A fresh set per pass holds the input at SHADER_READ, the layout the barrier below moves
        // it to.
        RenderTargetConvertDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.gInput, &input, RenderTextureLayout::SHADER_READ);
        auto framebuffer = framebufferOf(colour, depth);
        run([&](RenderCommandList& commands) {
            // The input goes to SHADER_READ for graphics and the targets to their target layouts
            // before the draw.
            moveTo(commands, input, RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
            toTargets(commands, colour, depth);
            drawFullScreen(commands, *framebuffer, record, set.descriptorSet.get(), constants);
        });
    }

    // A 4-sample colour image resolved by the library's resolve pass and read back.
    std::vector<Rgba> resolved(RenderTexture& multisampled, std::uint32_t width, std::uint32_t height) {
        // A single-sample target of the same size. uvScale equal to the size with zero scroll is
        // the identity mapping, as in the first copy case, so the resolve covers the whole image.
        auto target = colourTarget(width, height);
        const TextureCopyCB cb{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
        pass(library->msaaResolve, multisampled, *target, nullptr, &cb);
        return readPixels(*target);
    }

    std::unique_ptr<RenderPipelineLayout> fillLayout;
    std::unique_ptr<RenderShader> fullScreenVS;
    std::unique_ptr<RenderShader> fillShader;
    std::unique_ptr<RenderPipeline> fillPipeline;
    std::unique_ptr<RenderPipeline> fillDepthPipeline;
};

TEST_F(CopyPassesTest, TextureCopyScalesAndScrollsWithUVZeroAtTheTopLeft) {
    constexpr std::uint32_t width = 8, height = 6;
    const auto pixels = randomPixels(width * height, 3);
    auto input = rgbaInput(width, height, pixels);
    // Identity, then scaled and scrolled, then a fractional scroll that truncation drops.
    const TextureCopyCB cases[] = {{{0, 0}, {8, 6}}, {{2, 1}, {4, 3}}, {{0.75f, 0}, {1, 6}}};
    for (const TextureCopyCB& cb : cases) {
        SCOPED_TRACE(cb.uvScale[0]);
        auto target = colourTarget(width, height);
        pass(library->textureCopy, *input, *target, nullptr, &cb);
        const auto copied = readPixels(*target);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Reference sample point: the pixel centre over the size, times uvScale, plus
                // uvScroll, truncated. For scale (4, 3) and scroll (2, 1), x 7 gives 7.5 / 8 * 4 +
                // 2 = 5.75, column 5, and x 0 gives 2.25, column 2.
                const auto sx = static_cast<std::uint32_t>((x + 0.5f) / width * cb.uvScale[0] + cb.uvScroll[0]);
                const auto sy = static_cast<std::uint32_t>((y + 0.5f) / height * cb.uvScale[1] + cb.uvScroll[1]);
                // Row 0 of the readback matches source row sy counted from the top, which is what
                // UV zero at the top left means here.
                ASSERT_EQ(copied[y * width + x], pixels[sy * width + sx]) << x << ", " << y;
            }
        }
    }
}

// Each fill writes one of four values into one sample only. The averages are 0.5 in every channel,
// since green takes 1 - v, so each resolved byte must be 127 or 128.
TEST_F(CopyPassesTest, FourSampleResolveAveragesTheSamples) {
    makeFillPipelines();
    auto multisampled = colourTarget(4, 3, samples);
    auto framebuffer = framebufferOf(*multisampled, nullptr);
    run([&](RenderCommandList& commands) {
        toTargets(commands, *multisampled, nullptr);
        const float values[] = {0.2f, 0.4f, 0.6f, 0.8f};
        for (std::uint32_t i = 0; i < samples; ++i) {
            const float v = values[i];
            fill(commands, *framebuffer, {{v, 1.0f - v, v, v}, 0.0f, 1u << i}, false);
        }
    });
    for (const Rgba& pixel : resolved(*multisampled, 4, 3)) {
        // 127.5 plus or minus 0.5 accepts either rounding of 0.5 * 255.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], 127.5, 0.5) << c;
    }
}

TEST_F(CopyPassesTest, BoxFilterAveragesWithMisalignmentAndClampsAtTheEdges) {
    constexpr std::uint32_t width = 10, height = 7;
    const auto pixels = randomPixels(width * height, 11);
    auto input = rgbaInput(width, height, pixels);
    struct Case {
        BoxFilterCB cb;
        std::uint32_t outputWidth, outputHeight;
    };
    // Each row gives the scale, the misalignment and the output size. In the first, output x 4
    // wants columns 9 and 10 and row 3 wants rows 7 and 8, both clamped to the last column and
    // row. The third starts at -1 and -2, which clamp to 0 at the top left.
    const Case cases[] = {
        {{{10, 7}, {2, 2}, {1, 1}}, 5, 4},
        {{{10, 7}, {3, 2}, {0, 0}}, 4, 4},
        {{{10, 7}, {2, 3}, {-1, -2}}, 6, 3},
        {{{10, 7}, {1, 1}, {0, 0}}, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cb.ResolutionScale[0] << "x" << c.cb.ResolutionScale[1] << " off "
                                          << c.cb.Misalignment[0] << ", " << c.cb.Misalignment[1]);
        // The compute output needs STORAGE and is written in GENERAL layout.
        auto output = texture2D(c.outputWidth, c.outputHeight, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::STORAGE);
        BoxFilterDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
        run([&](RenderCommandList& commands) {
            moveTo(commands, *input, RenderTextureLayout::SHADER_READ, RenderBarrierStage::COMPUTE);
            moveTo(commands, *output, RenderTextureLayout::GENERAL, RenderBarrierStage::COMPUTE);
            commands.setPipeline(library->boxFilter.pipeline.get());
            commands.setComputePipelineLayout(library->boxFilter.pipelineLayout.get());
            commands.setComputeDescriptorSet(set.descriptorSet.get(), 0);
            commands.setComputePushConstants(0, &c.cb);
            // 8 by 8 groups rounded up: 5x4 needs one group, 10x7 needs two along x.
            commands.dispatch((c.outputWidth + 7) / 8, (c.outputHeight + 7) / 8, 1);
        });
        const auto filtered = readPixels(*output);
        const int sx = c.cb.ResolutionScale[0], sy = c.cb.ResolutionScale[1];
        for (std::uint32_t y = 0; y < c.outputHeight; ++y) {
            for (std::uint32_t x = 0; x < c.outputWidth; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    float sum = 0;
                    for (int i = 0; i < sx; ++i) {
                        for (int j = 0; j < sy; ++j) {
                            // Clamps to 9 and 6, the last column and row of the 10x7 input.
                            const int tx = std::clamp(static_cast<int>(x) * sx + i + c.cb.Misalignment[0], 0, 9);
                            const int ty = std::clamp(static_cast<int>(y) * sy + j + c.cb.Misalignment[1], 0, 6);
                            sum += pixels[ty * width + tx][channel] / 255.0f;
                        }
                    }
                    // Mean of the sx * sy texels, back in byte units.
                    const float expected = sum / static_cast<float>(sx * sy) * 255.0f;
                    // A tolerance just over half a step lets the byte store round either way.
                    ASSERT_NEAR(filtered[y * c.outputWidth + x][channel], expected, 0.51)
                        << x << ", " << y << " channel " << channel;
                }
            }
        }
    }
}

// The reference models the chain per pixel with no dither. Each colour is packed as a 5551 word
// and decoded as depth, and that depth is encoded and unpacked as 5551 again. The colour target of
// the first pass must end up zero.
TEST_F(CopyPassesTest, ColourAndDepthConvertThroughTheConsoleDepthCode) {
    constexpr std::uint32_t width = 6, height = 1;
    // Three fixed pixels, then three random ones, six in all to fill the 6x1 input.
    std::vector<Rgba> pixels = {{255, 255, 255, 255}, {0, 0, 0, 0}, {128, 64, 32, 4}};
    const auto randomOnes = randomPixels(3, 17);
    pixels.insert(pixels.end(), randomOnes.begin(), randomOnes.end());
    auto input = rgbaInput(width, height, pixels);
    auto depth = depthTarget(width, height);
    auto scratch = colourTarget(width, height);
    auto output = colourTarget(width, height);
    const RenderTargetCopyCB cb{0};
    pass(library->copyColorToDepth, *input, *scratch, depth.get(), &cb);
    EXPECT_EQ(readPixels(*scratch), std::vector<Rgba>(width, Rgba{0, 0, 0, 0})) << "colour written as zero";
    pass(library->copyDepthToColor, *depth, *output, nullptr, &cb);
    const auto converted = readPixels(*output);
    for (std::uint32_t x = 0; x < width; ++x) {
        const float d = Testing::decodeDepth(Testing::packRGBA5551(colourOf(pixels[x]), 0, false));
        EXPECT_EQ(converted[x], bytesOf(Testing::unpackRGBA5551(Testing::encodeDepth(d)))) << x;
    }
    // Unpacking 0xFFFC gives blue field 30, which expands to 247, and coverage bit 0, so alpha 0.
    EXPECT_EQ(converted[0], (Rgba{255, 255, 247, 0})) << "white is depth 1.0, encoded as 0xFFFC";
    EXPECT_EQ(converted[1], (Rgba{0, 0, 0, 0})) << "depth 0 encodes as 0";
}

// Sample i of each pixel gets depths[i] through sample mask 1u << i. Every resolved pixel of the
// depth-to-colour result is then expected to equal the encoding of 0.3, the least of the four.
TEST_F(CopyPassesTest, MultisampledConversionsTakeTheSmallestDepth) {
    makeFillPipelines();
    constexpr std::uint32_t width = 3, height = 2;
    const RenderTargetCopyCB cb{0};

    // Depth to colour: four depths, one per sample.
    auto colour = colourTarget(width, height, samples);
    auto depth = depthTarget(width, height, samples);
    auto framebuffer = framebufferOf(*colour, depth.get());
    const float depths[] = {0.9f, 0.3f, 0.6f, 1.0f};
    run([&](RenderCommandList& commands) {
        toTargets(commands, *colour, depth.get());
        for (std::uint32_t i = 0; i < samples; ++i) fill(commands, *framebuffer, {{0, 0, 0, 0}, depths[i], 1u << i}, true);
    });
    // A 4-sample colour target, so the MS pass writes per sample and resolved then reads it back.
    auto shown = colourTarget(width, height, samples);
    pass(library->copyDepthToColorMS, *depth, *shown, nullptr, &cb);
    const Rgba smallest = bytesOf(Testing::unpackRGBA5551(Testing::encodeDepth(0.3f)));
    for (const Rgba& pixel : resolved(*shown, width, height)) EXPECT_EQ(pixel, smallest);

    // Colour to depth: four colours, one per sample, each read as a depth value.
    const Testing::Colour colours[] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.1f, 0.2f, 0}, {0.6f, 0.9f, 0, 1}};
    // The colour target is refilled without depth, one colour per sample, for the reverse
    // conversion.
    auto colourFramebuffer = framebufferOf(*colour, nullptr);
    run([&](RenderCommandList& commands) {
        toTargets(commands, *colour, nullptr);
        for (std::uint32_t i = 0; i < samples; ++i) {
            const auto& c = colours[i];
            fill(commands, *colourFramebuffer, {{c.r, c.g, c.b, c.a}, 0, 1u << i}, false);
        }
    });
    auto scratch = colourTarget(width, height, samples);
    auto converted = depthTarget(width, height, samples);
    // copyColorToDepthMS writes depth into converted, with scratch as its colour target.
    // copyDepthToColorMS then turns it back into colour in shown, overwriting the first half's
    // result.
    pass(library->copyColorToDepthMS, *colour, *scratch, converted.get(), &cb);
    pass(library->copyDepthToColorMS, *converted, *shown, nullptr, &cb);
    // Starts at 1.0, the largest depth, then takes the least depth any colour decodes to, with no
    // dither, as in the single-sample reference.
    float least = 1.0f;
    for (const auto& c : colours) least = std::min(least, Testing::decodeDepth(Testing::packRGBA5551(c, 0, false)));
    const Rgba expected = bytesOf(Testing::unpackRGBA5551(Testing::encodeDepth(least)));
    for (const Rgba& pixel : resolved(*shown, width, height)) EXPECT_EQ(pixel, expected);
}

}  // namespace
}  // namespace Lumora
