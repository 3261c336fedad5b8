// Bindings, draws, clears, copies and resolves as the recorded command entry points see
// them: render-pass sharing, push-constant ranges, clamped scissors and clear rectangles,
// copy and resolve regions.

#include <gtest/gtest.h>

#include "fake_device.hpp"
#include "texture_desc.hpp"
#include "vulkan_buffer.hpp"

namespace tessel::test_support {
namespace {

constexpr std::uint32_t vulkan_recording_fake_shaderWords[] = {0x07230203, 0, 0, 0, 0};

// Fixture that builds on FakeDevice and prepares everything a recording test needs: a direct
// queue, a command list, a 1280x720 R8G8B8A8 render target and a framebuffer whose only attachment
// is that target. The 1280x720 size is the bound that later tests see scissors and clear
// rectangles clamped to.
struct Recording : FakeDevice {
    // describe is handed straight to FakeDevice, so a test can adjust the FakeGpu (features,
    // extensions) that the device is built from; the default empty function leaves it unchanged.
    explicit Recording(const std::function<void(FakeGpu&)>& describe = {}) : FakeDevice(describe) {
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        target = device->createTexture(
            textureDescOf(1280, 720, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = device->createFramebuffer(desc);
        // The list is begun here, so every test records into an open list from its first call;
        // EndClosesThePassAndForgetsTheTarget calls end() and begin() again on it.
        list->begin();
    }

    // Returns the recorded command names from index first to the end, so a test can skip setup
    // commands; first must not exceed the number of names recorded.
    std::vector<std::string> commandsSince(std::size_t first) const {
        return {fake.commands.names.begin() + static_cast<std::ptrdiff_t>(first), fake.commands.names.end()};
    }

    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
};

using Names = std::vector<std::string>;

// Traces which calls keep the render pass open. The clear and the empty barrier stay inside the
// first pass. The buffer barrier, copyBuffer, setFramebuffer and end() each close it, and the next
// draw opens a new one. The expected list holds only render-pass, draw and clear names, so neither
// barrier nor the buffer copy appears in it.
TEST(VulkanRecordingFake, ConsecutiveDrawsShareOneRenderPass) {
    Recording recording;
    auto buffer = recording.device->createBuffer({64, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto other = recording.device->createBuffer({64, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    RenderCommandList& list = *recording.list;
    list.setFramebuffer(recording.framebuffer.get());
    list.drawInstanced(3, 1, 0, 0);
    list.clearColor(0, {1, 0, 0, 1});
    list.drawInstanced(3, 1, 0, 0);
    // No buffer or texture barriers are given, so the pass stays open and DrawIndexed lands in the
    // same pass.
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, nullptr, 0);
    list.drawIndexedInstanced(3, 1, 0, 0, 0);
    const RenderBufferBarrier barrier{buffer.get(), RenderBufferAccess::READ};
    // A barrier naming a buffer ends the pass before it, giving the first EndRenderPass.
    list.barriers(RenderBarrierStage::GRAPHICS, &barrier, 1, nullptr, 0);
    list.drawInstanced(3, 1, 0, 0);
    list.copyBuffer(other.get(), buffer.get());
    list.drawInstanced(3, 1, 0, 0);
    // Binding the same framebuffer again still ends the open pass, and the next draw begins a new
    // one.
    list.setFramebuffer(recording.framebuffer.get());
    list.drawInstanced(3, 1, 0, 0);
    list.end();

    EXPECT_EQ(recording.fake.commands.names,
              (Names{"BeginRenderPass", "Draw", "ClearAttachments", "Draw", "DrawIndexed", "EndRenderPass",
                     "BeginRenderPass", "Draw", "EndRenderPass", "BeginRenderPass", "Draw", "EndRenderPass",
                     "BeginRenderPass", "Draw", "EndRenderPass"}));
}

// Range 0 is bytes 0 to 16 for vertex, pixel and compute; range 1 is bytes 16 to 28 for compute
// only. Each push keeps only the stages of its own operation: graphics pushes get VERTEX|FRAGMENT,
// and compute pushes get COMPUTE even on the shared range 0.
TEST(VulkanRecordingFake, PushConstantsUseTheRangeRestrictedToTheOperationStages) {
    Recording recording;
    const RenderPushConstantRange ranges[] = {
        {0, 0, 0, 16, RenderShaderStageFlag::VERTEX | RenderShaderStageFlag::PIXEL | RenderShaderStageFlag::COMPUTE},
        {0, 0, 16, 12, RenderShaderStageFlag::COMPUTE}};
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = ranges;
    desc.pushConstantRangesCount = 2;
    auto layout = recording.device->createPipelineLayout(desc);
    const std::uint32_t data[4] = {};
    RenderCommandList& list = *recording.list;
    list.setGraphicsPipelineLayout(layout.get());
    list.setComputePipelineLayout(layout.get());
    // With no offset or size the whole range is pushed: offset 0, size 16, with COMPUTE dropped
    // from its stages.
    list.setGraphicsPushConstants(0, data);
    // Offset 4 is relative to range 1, which starts at 16, so the recorded offset is 16 + 4 = 20
    // and the size stays 8.
    list.setComputePushConstants(1, data, 4, 8);
    // A size of 0 takes the range's full size of 16, and the offset is 0 + 8 = 8.
    list.setComputePushConstants(0, data, 8, 0);

    const auto& pushes = recording.fake.commands.pushConstants;
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].stages, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(pushes[0].offset, 0u);
    EXPECT_EQ(pushes[0].size, 16u);
    EXPECT_EQ(pushes[1].stages, VK_SHADER_STAGE_COMPUTE_BIT);
    EXPECT_EQ(pushes[1].offset, 20u);
    EXPECT_EQ(pushes[1].size, 8u);
    EXPECT_EQ(pushes[2].stages, VK_SHADER_STAGE_COMPUTE_BIT);
    EXPECT_EQ(pushes[2].offset, 8u);
    EXPECT_EQ(pushes[2].size, 16u);
}

// Rectangles are left, top, right, bottom. Once a framebuffer is set, each is clamped to [0, 1280]
// x [0, 720], and a right edge at or left of the left edge gives width 0. Setting the framebuffer
// adds no scissor of its own: four scissors come from the two setScissors calls.
TEST(VulkanRecordingFake, ScissorsAreClampedToTheTarget) {
    Recording recording;
    RenderCommandList& list = *recording.list;
    const RenderRect wide{-10, -10, 5000, 5000};
    list.setScissors(&wide, 1);
    list.setFramebuffer(recording.framebuffer.get());
    const RenderRect rects[] = {wide, {-300, 10, -100, 20}, {100, 200, 50, 700}};
    list.setScissors(rects, 3);

    const auto& scissors = recording.fake.commands.scissors;
    ASSERT_EQ(scissors.size(), 4u);
    EXPECT_EQ(scissors[0].extent.width, 5000u);  // no framebuffer: nothing to clamp to
    // The wide rectangle -10..5000 on both axes clamps to offset (0, 0), extent 1280x720.
    EXPECT_EQ(scissors[1].offset.x, 0);
    EXPECT_EQ(scissors[1].offset.y, 0);
    EXPECT_EQ(scissors[1].extent.width, 1280u);
    EXPECT_EQ(scissors[1].extent.height, 720u);
    // x runs from -300 to -100, entirely left of the target, so the width is 0. The height 20 - 10
    // = 10 lies inside and stays.
    EXPECT_EQ(scissors[2].extent.width, 0u);
    EXPECT_EQ(scissors[2].extent.height, 10u);
    // Right edge 50 is left of left edge 100, which gives width 0 rather than a wrapped unsigned
    // value. The height is 700 - 200 = 500.
    EXPECT_EQ(scissors[3].extent.width, 0u);
    EXPECT_EQ(scissors[3].extent.height, 500u);
}

// A clear without rectangles covers the whole 1280x720 target with one layer. Both rectangles of
// the second clear lie outside the target, so that clear records no attachment at all. Of the
// mixed rectangles, {-5, 700, 20, 800} clips to x 0..20, y 700..720, and the zero-width {5, 5, 5,
// 9} is dropped.
TEST(VulkanRecordingFake, ClearRectanglesAreClippedAndEmptyOnesDropped) {
    Recording recording;
    RenderCommandList& list = *recording.list;
    list.setFramebuffer(recording.framebuffer.get());
    list.clearColor(0, {0, 0, 0, 1});
    const RenderRect outside[] = {{1300, 0, 1400, 10}, {0, -20, 10, -5}};
    list.clearColor(0, {0, 0, 0, 1}, outside, 2);
    const RenderRect mixed[] = {{-5, 700, 20, 800}, {5, 5, 5, 9}};
    // Depth off and stencil on gives a stencil-only aspect mask, and the stencil value 0x1FF is
    // recorded as passed.
    list.clearDepth(false, true, 1.0f, 0x1FF, mixed, 2);

    const auto& rects = recording.fake.commands.clearRects;
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect.extent.width, 1280u);
    EXPECT_EQ(rects[0].rect.extent.height, 720u);
    EXPECT_EQ(rects[0].layerCount, 1u);
    EXPECT_EQ(rects[1].rect.offset.x, 0);
    EXPECT_EQ(rects[1].rect.offset.y, 700);
    EXPECT_EQ(rects[1].rect.extent.width, 20u);
    EXPECT_EQ(rects[1].rect.extent.height, 20u);
    const auto& attachments = recording.fake.commands.clearAttachments;
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[1].aspectMask, VK_IMAGE_ASPECT_STENCIL_BIT);
    EXPECT_EQ(attachments[1].clearValue.depthStencil.stencil, 0x1FFu);
}

// Runs once with the fake GPU's nullDescriptor feature off and once with it on. In both runs the
// index-buffer call with no buffer and the vertex-buffer call with a null view array record
// nothing. The one view with a null buffer binds VK_NULL_HANDLE when nullDescriptor is on,
// otherwise the device's nullVertexBuffer.
TEST(VulkanRecordingFake, IndexAndVertexBuffersWithNoBuffer) {
    for (const bool nullDescriptor : {false, true}) {
        Recording recording([&](FakeGpu& gpu) {
            gpu.nullDescriptor = nullDescriptor;
            // The robustness2 extension is listed only in the run where nullDescriptor is on,
            // together with the feature.
            if (nullDescriptor) gpu.extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
        });
        RenderCommandList& list = *recording.list;
        list.setIndexBuffer(nullptr);
        list.setVertexBuffers(0, nullptr, 2, nullptr);
        const RenderVertexBufferView views[] = {{{nullptr, 0}, 0}};
        list.setVertexBuffers(1, views, 1, nullptr);

        EXPECT_EQ(recording.fake.commands.names, Names{"BindVertexBuffers"});
        const auto* nullBuffer = static_cast<const VulkanBuffer*>(recording.vulkan().nullVertexBuffer());
        const VkBuffer expected = nullDescriptor ? VK_NULL_HANDLE : nullBuffer->buffer();
        EXPECT_EQ(recording.fake.commands.vertexBuffers, std::vector<VkBuffer>{expected}) << nullDescriptor;
    }
}

// Placed-footprint arguments are width 10, height 10, depth 1, row width 10 and buffer offset 256.
// For BC1, whose blocks are 4x4 texels, the buffer row length and image height round 10 up to 12,
// while the image extent stays 10x10. The whole-texture copy makes one region per mip: 64x32,
// 32x16, 16x8. The region resolve with MAX mode still records ResolveImage.
TEST(VulkanRecordingFake, CopyAndResolveRegions) {
    Recording recording;
    RenderDevice& device = *recording.device;
    auto bc = device.createTexture(textureDescOf(16, 16, RenderFormat::BC1_UNORM, RenderTextureFlag::NONE));
    auto staging = device.createBuffer({4096, RenderHeapType::UPLOAD});
    auto mipped = device.createTexture(textureDescOf(64, 32, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE, 3));
    auto mippedCopy =
        device.createTexture(textureDescOf(64, 32, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE, 3));
    auto multisampled = device.createTexture(
        textureDescOf(40, 30, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET, 1, 4));
    auto resolved =
        device.createTexture(textureDescOf(40, 30, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    RenderCommandList& list = *recording.list;
    list.setFramebuffer(recording.framebuffer.get());
    // This clear opens a render pass, and the first transfer command must end it. commandsSince(2)
    // skips the two commands this setup records.
    list.clearColor(0, {});

    list.copyTextureRegion(
        RenderTextureCopyLocation::ofSubresource(bc.get()),
        RenderTextureCopyLocation::ofPlacedFootprint(staging.get(), RenderFormat::BC1_UNORM, 10, 10, 1, 10, 256), 2, 3,
        0);
    list.copyTexture(mippedCopy.get(), mipped.get());
    list.resolveTexture(resolved.get(), multisampled.get());
    const RenderRect part{4, 6, 14, 26};
    // The rectangle {4, 6, 14, 26} gives source offset (4, 6) and extent 14 - 4 = 10 by 26 - 6 =
    // 20, placed at destination (1, 2).
    list.resolveTextureRegion(resolved.get(), 1, 2, multisampled.get(), &part, RenderResolveMode::MAX);

    EXPECT_EQ(recording.commandsSince(2),
              (Names{"EndRenderPass", "CopyBufferToImage", "CopyImage", "ResolveImage", "ResolveImage"}));
    const VkBufferImageCopy& upload = recording.fake.commands.bufferImageCopies.at(0);
    EXPECT_EQ(upload.bufferOffset, 256u);
    EXPECT_EQ(upload.bufferRowLength, 12u);
    EXPECT_EQ(upload.bufferImageHeight, 12u);
    EXPECT_EQ(upload.imageExtent.width, 10u);
    EXPECT_EQ(upload.imageExtent.height, 10u);
    EXPECT_EQ(upload.imageOffset.x, 2);
    EXPECT_EQ(upload.imageOffset.y, 3);

    const auto& copies = recording.fake.commands.imageCopies;
    ASSERT_EQ(copies.size(), 3u);
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        EXPECT_EQ(copies[mip].srcSubresource.mipLevel, mip);
        EXPECT_EQ(copies[mip].dstSubresource.mipLevel, mip);
        EXPECT_EQ(copies[mip].extent.width, 64u >> mip);
        EXPECT_EQ(copies[mip].extent.height, 32u >> mip);
        EXPECT_EQ(copies[mip].extent.depth, 1u);
    }

    const auto& resolves = recording.fake.commands.resolves;
    ASSERT_EQ(resolves.size(), 2u);
    EXPECT_EQ(resolves[0].srcOffset.x, 0);
    EXPECT_EQ(resolves[0].extent.width, 40u);
    EXPECT_EQ(resolves[0].extent.height, 30u);
    EXPECT_EQ(resolves[0].extent.depth, 1u);
    EXPECT_EQ(resolves[1].srcOffset.x, 4);
    EXPECT_EQ(resolves[1].srcOffset.y, 6);
    EXPECT_EQ(resolves[1].dstOffset.x, 1);
    EXPECT_EQ(resolves[1].dstOffset.y, 2);
    EXPECT_EQ(resolves[1].extent.width, 10u);
    EXPECT_EQ(resolves[1].extent.height, 20u);
}

// The box is left, top, front, right, bottom, back, so {4, 6, 0, 12, 10, 1} reads offset (4, 6)
// and extent 8x4x1 from mip 1, which is 16x16. For uncompressed RGBA8 the footprint's row width of
// 16 becomes the buffer row length unrounded, and the footprint offset 64 becomes the buffer
// offset. No framebuffer is set, so neither copy has a pass to end.
TEST(VulkanRecordingFake, TextureRegionsIntoBuffersAndOtherTextures) {
    Recording recording;
    RenderDevice& device = *recording.device;
    auto source = device.createTexture(textureDescOf(32, 32, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE, 2));
    auto destination =
        device.createTexture(textureDescOf(16, 16, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE));
    auto readback = device.createBuffer({4096, RenderHeapType::READBACK});
    RenderCommandList& list = *recording.list;
    const RenderBox box{4, 6, 0, 12, 10, 1};
    list.copyTextureRegion(
        RenderTextureCopyLocation::ofPlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, 8, 4, 1, 16, 64),
        RenderTextureCopyLocation::ofSubresource(source.get(), 1), 0, 0, 0, &box);
    list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(destination.get()),
                           RenderTextureCopyLocation::ofSubresource(source.get(), 1), 3, 2, 0, &box);

    EXPECT_EQ(recording.fake.commands.names, (Names{"CopyImageToBuffer", "CopyImage"}));
    const VkBufferImageCopy& toBuffer = recording.fake.commands.bufferImageCopies.at(0);
    EXPECT_EQ(toBuffer.bufferOffset, 64u);
    EXPECT_EQ(toBuffer.bufferRowLength, 16u);
    EXPECT_EQ(toBuffer.imageSubresource.mipLevel, 1u);
    EXPECT_EQ(toBuffer.imageOffset.x, 4);
    EXPECT_EQ(toBuffer.imageOffset.y, 6);
    EXPECT_EQ(toBuffer.imageExtent.width, 8u);
    EXPECT_EQ(toBuffer.imageExtent.height, 4u);
    const VkImageCopy& toTexture = recording.fake.commands.imageCopies.at(0);
    EXPECT_EQ(toTexture.srcSubresource.mipLevel, 1u);
    EXPECT_EQ(toTexture.srcOffset.x, 4);
    EXPECT_EQ(toTexture.dstOffset.x, 3);
    EXPECT_EQ(toTexture.dstOffset.y, 2);
    EXPECT_EQ(toTexture.extent.width, 8u);
    EXPECT_EQ(toTexture.extent.height, 4u);
    EXPECT_EQ(toTexture.extent.depth, 1u);
}

// After end() and begin() the framebuffer is no longer known: the wide scissor keeps width 5000,
// as if no framebuffer had ever been set.
TEST(VulkanRecordingFake, EndClosesThePassAndForgetsTheTarget) {
    Recording recording;
    RenderCommandList& list = *recording.list;
    list.setFramebuffer(recording.framebuffer.get());
    list.drawInstanced(3, 1, 0, 0);
    list.end();
    list.begin();
    const RenderRect wide{-10, -10, 5000, 5000};
    list.setScissors(&wide, 1);

    EXPECT_EQ(recording.fake.commands.names, (Names{"BeginRenderPass", "Draw", "EndRenderPass", "SetScissor"}));
    EXPECT_EQ(recording.fake.commands.scissors.back().extent.width, 5000u);
}

}  // namespace
}  // namespace tessel::test_support
