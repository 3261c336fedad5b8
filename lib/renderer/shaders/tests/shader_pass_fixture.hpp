#pragma once
// Runs the shader library's passes on lavapipe: the library set up for one sample count,
// textures made and filled, and full-screen passes drawn into a target.

#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/shader_library.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora::Testing {

class ShaderPassTest : public tessel::test_support::DrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<tessel::RenderTexture> texture2D(std::uint32_t width, std::uint32_t height,
                                                     tessel::RenderFormat format, tessel::RenderTextureFlags flags,
                                                     std::uint32_t sampleCount = 1);
    // An RGBA8 texture that shaders read, filled with `pixels` (rows of `width`).
    std::unique_ptr<tessel::RenderTexture> rgbaInput(std::uint32_t width, std::uint32_t height,
                                                     const std::vector<tessel::test_support::Rgba>& pixels);
    // Sets the viewport and scissor to the whole framebuffer.
    void coverFramebuffer(tessel::RenderCommandList& commands, const tessel::RenderFramebuffer& framebuffer);
    // Records a full-screen pass of `record` into `framebuffer`, binding `set` as set 0
    // and pushing `constants` to the pixel stage.
    void drawFullScreen(tessel::RenderCommandList& commands, const tessel::RenderFramebuffer& framebuffer,
                        const PipelineRecord& record, tessel::RenderDescriptorSet* set, const void* constants);

    std::unique_ptr<ShaderLibrary> library;
};

}  // namespace Lumora::Testing
