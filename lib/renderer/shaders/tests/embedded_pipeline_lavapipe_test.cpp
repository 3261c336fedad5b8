// The renderer's own shaders, as the build embedded them, drawing on lavapipe.

#include "lumora/embedded_shaders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "vulkan_draw_fixture.hpp"

namespace Lumora {
namespace {

using tessel::RenderCommandList;
using tessel::test_support::Rgba;

// Fixture that builds a pipeline from the build's embedded full-screen triangle vertex shader and
// fill pixel shader. makeFillPipeline must run before fill, which binds the pipeline and layout
// that makeFillPipeline left in the fixture.
class EmbeddedPipelineTest : public tessel::test_support::DrawTest {
protected:
    // The full-screen triangle and the fill colour from the pixel stage's push constants.
    void makeFillPipeline() {
        // One 16-byte range at offset 0, visible to the pixel stage, sized for the four floats
        // that fill pushes.
        const tessel::RenderPushConstantRange range{0, 0, 0, sizeof(float) * 4, tessel::RenderShaderStageFlag::PIXEL};
        tessel::RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &range;
        layoutDesc.pushConstantRangesCount = 1;
        makePipeline(layoutDesc,
                     shader(EmbeddedShaders::FullScreenTriangleVS.data(),
                            EmbeddedShaders::FullScreenTriangleVS.size_bytes(), "main"),
                     shader(EmbeddedShaders::FillPS.data(), EmbeddedShaders::FillPS.size_bytes(), "main"));
    }

    void fill(RenderCommandList& commands, const tessel::RenderFramebuffer& framebuffer, const Rgba& colour) {
        float pushed[4];
        // Scales each byte channel to [0, 1]; for example, 51 becomes 0.2 and 255 becomes 1.
        for (int channel = 0; channel < 4; ++channel) pushed[channel] = colour[channel] / 255.0f;
        commands.setFramebuffer(&framebuffer);
        commands.setPipeline(pipeline.get());
        commands.setGraphicsPipelineLayout(layout.get());
        commands.setGraphicsPushConstants(0, pushed);
        const auto width = framebuffer.getWidth();
        const auto height = framebuffer.getHeight();
        // The viewport and scissor cover the whole framebuffer, so a correct triangle reaches
        // every pixel; the depth range is 0 to 1.
        const tessel::RenderViewport viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
        commands.setViewports(&viewport, 1);
        const tessel::RenderRect scissor{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
        commands.setScissors(&scissor, 1);
        // Three vertices and one instance, with no vertex buffer bound: the positions come from
        // the vertex shader alone.
        commands.drawInstanced(3, 1, 0, 0);
    }
};

TEST_F(EmbeddedPipelineTest, FullScreenTriangleFillsTheTargetWithThePushedColour) {
    makeFillPipeline();
    // Stops here, because fill binds this pipeline.
    ASSERT_NE(pipeline, nullptr);
    // An odd size, so that a triangle missing a row or a column at an edge shows.
    constexpr std::uint32_t width = 37;
    constexpr std::uint32_t height = 19;
    auto target = device->createTexture(tessel::test_support::textureDescOf(
        width, height, tessel::RenderFormat::R8G8B8A8_UNORM, tessel::RenderTextureFlag::RENDER_TARGET));
    auto framebuffer = framebufferOf(*target);
    // Every channel differs between the two colours and from the clear, alpha included.
    const Rgba colours[] = {{51, 102, 153, 255}, {238, 17, 85, 68}};
    for (const Rgba& colour : colours) {
        // The pointer difference gives the case index, 0 or 1.
        SCOPED_TRACE(::testing::Message() << "colour " << &colour - colours);
        run([&](RenderCommandList& commands) {
            moveTo(commands, *target, tessel::RenderTextureLayout::COLOR_WRITE, tessel::RenderBarrierStage::GRAPHICS);
            commands.setFramebuffer(framebuffer.get());
            // Clearing to all zeros first means any pixel the triangle misses keeps a value that
            // neither colour has.
            commands.clearColor(0, {0, 0, 0, 0});
            fill(commands, *framebuffer, colour);
        });
        const std::vector<Rgba> pixels = readPixels(*target);
        ASSERT_EQ(pixels.size(), std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            // Row-major index; the message names the first pixel that differs.
            for (std::uint32_t x = 0; x < width; ++x) ASSERT_EQ(pixels[y * width + x], colour) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace Lumora
