/*
 * DrawTest builds on LavapipeTest. SetUp adds one direct queue, one command list and one fence on
 * the fixture's device, and run records through that single list, submits it and waits on the
 * fence, so every copying helper has finished before it returns. makePipeline keeps the layout and
 * shaders in members beside the pipeline, and TearDown drops them all before the base TearDown
 * keeps or destroys the device.
 */
#include "vulkan_draw_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pipeline_desc.hpp"
#include "vulkan_texture.hpp"

namespace tessel::test_support {

void DrawTest::SetUp() {
    LavapipeTest::SetUp();
    // A failed ASSERT returns from the base SetUp early and leaves device null; going on would
    // dereference it.
    if (HasFatalFailure()) return;
    queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    list = queue->createCommandList();
    fence = device->createCommandFence();
}

void DrawTest::TearDown() {
    // Everything made on the device goes before LavapipeTest::TearDown, which keeps the device for
    // the next case of a sharing suite or destroys it. The pipeline goes before the layout and
    // shaders its description pointed at.
    pipeline.reset();
    pixelShader.reset();
    vertexShader.reset();
    layout.reset();
    fence.reset();
    list.reset();
    queue.reset();
    LavapipeTest::TearDown();
}

void DrawTest::run(const std::function<void(RenderCommandList&)>& work) {
    list->begin();
    work(*list);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    // The fence wait makes run synchronous, so the next call can begin the same list again.
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

std::unique_ptr<RenderBuffer> DrawTest::uploadBuffer(const void* bytes, std::uint64_t size, RenderBufferFlags flags) {
    auto buffer = device->createBuffer({size, RenderHeapType::UPLOAD, flags});
    std::memcpy(buffer->map(), bytes, size);
    buffer->unmap();
    return buffer;
}

void DrawTest::moveTo(RenderCommandList& commands, RenderTexture& texture, RenderTextureLayout layout,
                      RenderBarrierStages stages) {
    const RenderTextureBarrier barrier{&texture, layout};
    commands.barriers(stages, nullptr, 0, &barrier, 1);
}

void DrawTest::upload(RenderTexture& texture, const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                      std::uint32_t height, std::uint32_t rowWidth, std::uint32_t mipLevel) {
    // The staging buffer outlives the copy because run waits on the fence before this function
    // returns.
    auto staging = uploadBuffer(bytes.data(), bytes.size());
    // The format is read from the Vulkan texture's description, so only a VulkanTexture may be
    // passed.
    const RenderFormat format = static_cast<VulkanTexture&>(texture).desc().format;
    run([&](RenderCommandList& commands) {
        moveTo(commands, texture, RenderTextureLayout::COPY_DEST);
        commands.copyTextureRegion(
            RenderTextureCopyLocation::ofSubresource(&texture, mipLevel),
            RenderTextureCopyLocation::ofPlacedFootprint(staging.get(), format, width, height, 1, rowWidth));
    });
}

std::vector<std::uint8_t> DrawTest::readback(RenderTexture& texture, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t rowWidth, std::uint64_t size, std::uint32_t mipLevel) {
    auto target = device->createBuffer({size, RenderHeapType::READBACK});
    const RenderFormat format = static_cast<VulkanTexture&>(texture).desc().format;
    run([&](RenderCommandList& commands) {
        moveTo(commands, texture, RenderTextureLayout::COPY_SOURCE);
        commands.copyTextureRegion(
            RenderTextureCopyLocation::ofPlacedFootprint(target.get(), format, width, height, 1, rowWidth),
            RenderTextureCopyLocation::ofSubresource(&texture, mipLevel));
        // Makes the copy's writes to the buffer readable before the host maps it after the wait.
        const RenderBufferBarrier barrier{target.get(), RenderBufferAccess::READ};
        commands.barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
    });
    const auto* mapped = static_cast<const std::uint8_t*>(target->map());
    std::vector<std::uint8_t> bytes(mapped, mapped + size);
    target->unmap();
    return bytes;
}

std::vector<Rgba> DrawTest::readPixels(RenderTexture& texture, std::uint32_t mipLevel) {
    const RenderTextureDesc& desc = static_cast<VulkanTexture&>(texture).desc();
    // Each mip level halves the size, down to 1: a 5 by 3 texture at level 2 gives 5 >> 2 = 1 and
    // 3 >> 2 = 0, raised to 1.
    const std::uint32_t width = std::max(desc.width >> mipLevel, 1u);
    const std::uint32_t height = std::max(desc.height >> mipLevel, 1u);
    // Rows are tightly packed, width texels apart, at 4 bytes a texel.
    const std::vector<std::uint8_t> bytes = readback(texture, width, height, width, 4ull * width * height, mipLevel);
    std::vector<Rgba> pixels(std::size_t{width} * height);
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
}

std::unique_ptr<RenderFramebuffer> DrawTest::framebufferOf(RenderTexture& color) {
    RenderTexture* colors[] = {&color};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colors;
    desc.colorAttachmentsCount = 1;
    return device->createFramebuffer(desc);
}

std::unique_ptr<RenderShader> DrawTest::shader(const std::uint32_t* words, std::size_t byteSize,
                                               const char* entryPoint) {
    return device->createShader(words, byteSize, entryPoint, RenderShaderFormat::SPIRV);
}

void DrawTest::makePipeline(const RenderPipelineLayoutDesc& layoutDesc, std::unique_ptr<RenderShader> vertex,
                            std::unique_ptr<RenderShader> pixel, std::uint32_t sampleCount,
                            const VertexInput* vertexInput) {
    // The layout and shaders are kept in members because the description holds only raw pointers
    // to them.
    layout = device->createPipelineLayout(layoutDesc);
    vertexShader = std::move(vertex);
    pixelShader = std::move(pixel);
    RenderGraphicsPipelineDesc desc = rgba8PipelineDescOf(layout.get(), vertexShader.get(), pixelShader.get());
    desc.multisampling.sampleCount = sampleCount;
    if (vertexInput != nullptr) {
        desc.inputSlots = vertexInput->slots;
        desc.inputSlotsCount = vertexInput->slotCount;
        desc.inputElements = vertexInput->elements;
        desc.inputElementsCount = vertexInput->elementCount;
    }
    pipeline = device->createGraphicsPipeline(desc);
}

}  // namespace tessel::test_support
