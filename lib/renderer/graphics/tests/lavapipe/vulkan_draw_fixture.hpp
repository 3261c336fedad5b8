#pragma once
// Draw tests on lavapipe: textures and buffers made, filled and read back through the
// graphics layer's own copies, and work recorded and waited for in one call.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "texture_desc.hpp"

namespace tessel::test_support {

using Rgba = std::array<std::uint8_t, 4>;

// Vertex buffers as a pipeline reads them.
struct VertexInput {
    const RenderInputSlot* slots;
    std::uint32_t slotCount;
    const RenderInputElement* elements;
    std::uint32_t elementCount;
};

class DrawTest : public LavapipeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records with `work` between begin and end, submits and waits.
    void run(const std::function<void(RenderCommandList&)>& work);
    std::unique_ptr<RenderBuffer> uploadBuffer(const void* bytes, std::uint64_t size,
                                               RenderBufferFlags flags = RenderBufferFlag::NONE);
    template <typename T>
    std::unique_ptr<RenderBuffer> uploadBuffer(const std::vector<T>& items, RenderBufferFlags flags) {
        return uploadBuffer(items.data(), items.size() * sizeof(T), flags);
    }
    // Fills one mip level from tightly packed rows of `rowWidth` texels (blocks for
    // block-compressed formats are the footprint's business).
    void upload(RenderTexture& texture, const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                std::uint32_t height, std::uint32_t rowWidth, std::uint32_t mipLevel = 0);
    // The texels of one mip level, `bytesPerRow` apart, read back into a buffer.
    std::vector<std::uint8_t> readback(RenderTexture& texture, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t rowWidth, std::uint64_t size, std::uint32_t mipLevel = 0);
    // An RGBA8 texture read back whole.
    std::vector<Rgba> readPixels(RenderTexture& texture, std::uint32_t mipLevel = 0);
    std::unique_ptr<RenderFramebuffer> framebufferOf(RenderTexture& color);
    std::unique_ptr<RenderShader> shader(const std::uint32_t* words, std::size_t byteSize, const char* entryPoint);
    // Makes the layout, keeps the two shaders and makes a pipeline drawing into one RGBA8 target.
    void makePipeline(const RenderPipelineLayoutDesc& layoutDesc, std::unique_ptr<RenderShader> vertex,
                      std::unique_ptr<RenderShader> pixel, std::uint32_t sampleCount = 1,
                      const VertexInput* vertexInput = nullptr);
    void moveTo(RenderCommandList& list, RenderTexture& texture, RenderTextureLayout layout,
                RenderBarrierStages stages = RenderBarrierStage::COPY);

    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderCommandFence> fence;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderShader> vertexShader;
    std::unique_ptr<RenderShader> pixelShader;
    std::unique_ptr<RenderPipeline> pipeline;
};

}  // namespace tessel::test_support
