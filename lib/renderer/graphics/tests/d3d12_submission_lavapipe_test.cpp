/*
 * Runs the D3D12 back end on lavapipe and checks what the GPU actually wrote: buffer copies across
 * upload, default and readback heaps, colour clears, a four-sample resolve, timestamp queries,
 * fence and semaphore values, and queue creation per list type. Every test records through
 * submitAndWait, which blocks on a fence, so mapped results can be read as soon as it returns.
 * readPixels strips the padded rows of a texture copy into packed pixels. clearAndCopy uses only
 * the generic device interface, so the same steps can run on a Vulkan device and be compared byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "d3d12_command_queue.hpp"
#include "d3d12_lavapipe_fixture.hpp"
#include "d3d12_query_pool.hpp"
#include "d3d12_resources.hpp"

namespace tessel {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Only size and heap type are set; the tests also use it for the DEFAULT heap buffer.
RenderBufferDesc hostBuffer(std::uint64_t size, RenderHeapType heapType) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heapType;
    return desc;
}

// Records into a DIRECT list, submits it with a fence and waits.
void submitAndWait(RenderDevice& device, RenderCommandQueue& queue,
                   const std::function<void(RenderCommandList&)>& record) {
    // A fresh list and fence per call, so consecutive calls share nothing but the queue.
    auto list = queue.createCommandList();
    auto fence = device.createCommandFence();
    list->begin();
    record(*list);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    // Arguments go lists, wait semaphores, signal semaphores, then the fence; this call neither
    // waits nor signals a semaphore.
    queue.executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue.waitForCommandFence(fence.get());
}

// Copies a colour texture of RGBA8 texels into a readback buffer (rows of 64 texels, as
// Direct3D 12 wants row pitches of 256 bytes) and returns its pixels.
std::vector<Pixel> readPixels(RenderDevice& device, RenderCommandQueue& queue, RenderTexture& texture,
                              std::uint32_t width, std::uint32_t height) {
    // 64 RGBA8 texels make 256 bytes per row, so any width up to 64 fits one padded row.
    constexpr std::uint32_t rowWidth = 64;
    // For the 16 x 8 target this is 4 * 64 * 8 = 2048 bytes, of which each row uses only its first
    // 64.
    auto readback = device.createBuffer(hostBuffer(4ull * rowWidth * height, RenderHeapType::READBACK));
    submitAndWait(device, queue, [&](RenderCommandList& list) {
        const RenderTextureBarrier toSource{&texture, RenderTextureLayout::COPY_SOURCE};
        const RenderBufferBarrier toDestination{readback.get(), RenderBufferAccess::WRITE};
        // The buffer must be writable and the texture a copy source before the copy is recorded.
        list.barriers(RenderBarrierStage::COPY, &toDestination, 1, &toSource, 1);
        list.copyTextureRegion(RenderTextureCopyLocation::ofPlacedFootprint(
                                   readback.get(), RenderFormat::R8G8B8A8_UNORM, width, height, 1, rowWidth),
                               RenderTextureCopyLocation::ofSubresource(&texture));
    });
    const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
    std::vector<Pixel> pixels(width * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Row y starts at byte 256 * y in the readback but at pixel y * width in the result; only
        // 4 * width bytes per row are real texels.
        std::memcpy(&pixels[y * width], bytes + 4ull * rowWidth * y, 4ull * width);
    }
    readback->unmap();
    return pixels;
}

// Clears a 16 x 8 target blue and two rectangles inside it red, and reads it back: the
// same steps give the same bytes on every back end.
std::vector<Pixel> clearAndCopy(RenderDevice& device) {
    // The queue comes from the device passed in, so the same function serves the Vulkan device
    // too.
    auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
    auto target = device.createTexture(singleLevelTextureDesc(
        RenderTextureDimension::TEXTURE_2D, 16, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    RenderTexture* targets[] = {target.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = targets;
    framebufferDesc.colorAttachmentsCount = 1;
    auto framebuffer = device.createFramebuffer(framebufferDesc);
    submitAndWait(device, *queue, [&](RenderCommandList& list) {
        const RenderTextureBarrier toTarget{target.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list.setFramebuffer(framebuffer.get());
        // The whole target is cleared blue first; the red clear that follows covers only the two
        // rectangles.
        list.clearColor(0, {0, 0, 1, 1});
        // Rectangles are left, top, right, bottom with right and bottom exclusive: {0, 0, 4, 3}
        // covers x 0..3 and y 0..2.
        const RenderRect rects[] = {{0, 0, 4, 3}, {12, 6, 16, 8}};
        list.clearColor(0, {1, 0, 0, 1}, rects, 2);
    });
    // The clear's fence was already waited on, so the copy sees the finished clear.
    return readPixels(device, *queue, *target, 16, 8);
}

using D3D12SubmissionLavapipe = test_support::D3D12LavapipeTest;

TEST_F(D3D12SubmissionLavapipe, BytesWrittenThroughMapComeBackThroughACopy) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto upload = device->createBuffer(hostBuffer(1024, RenderHeapType::UPLOAD));
    RenderBufferDesc deviceDesc = hostBuffer(1024, RenderHeapType::DEFAULT);
    auto onDevice = device->createBuffer(deviceDesc);
    auto readback = device->createBuffer(hostBuffer(1024, RenderHeapType::READBACK));
    auto* bytes = static_cast<std::uint8_t*>(upload->map());
    ASSERT_NE(bytes, nullptr);
    // The pattern wraps modulo 256, so neighbouring bytes differ; for example i = 20 gives 265,
    // stored as 9.
    for (int i = 0; i < 1024; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    upload->unmap();

    submitAndWait(*device, *queue, [&](RenderCommandList& list) {
        const RenderBufferBarrier toDevice{onDevice.get(), RenderBufferAccess::WRITE};
        // The default-heap buffer is made a copy destination, then made readable before the second
        // copy reads it.
        list.barriers(RenderBarrierStage::COPY, &toDevice, 1, nullptr, 0);
        list.copyBuffer(onDevice.get(), upload.get());
        const RenderBufferBarrier fromDevice{onDevice.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &fromDevice, 1, nullptr, 0);
        // Copies 1000 bytes from offset 0 to readback offset 16, so byte i lands at 16 + i and the
        // readback's first 16 bytes are never checked.
        list.copyBufferRegion({readback.get(), 16}, {onDevice.get(), 0}, 1000);
    });
    const auto* back = static_cast<const std::uint8_t*>(readback->map());
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(back[16 + i], static_cast<std::uint8_t>(i * 13 + 5)) << i;
    readback->unmap();
}

TEST_F(D3D12SubmissionLavapipe, ClearAndCopyGiveTheSameBytesAsVulkan) {
    const std::vector<Pixel> d3d12 = clearAndCopy(*device);
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            // Matches the two rectangles of clearAndCopy: x < 4 and y < 3 for the first, x >= 12
            // and y >= 6 for the second.
            const bool cleared = (x < 4 && y < 3) || (x >= 12 && y >= 6);
            EXPECT_EQ(d3d12[y * 16 + x], cleared ? red : blue) << x << ", " << y;
        }
    }

    // The Vulkan device gets its own interface and validation log. Both are destroyed before the
    // errors are read, so messages raised during teardown are reported too.
    test_support::ValidationLog vulkanValidation;
    auto vulkanInterface = CreateVulkanInterface(test_support::lavapipeOptions(vulkanValidation));
    ASSERT_NE(vulkanInterface, nullptr);
    auto vulkanDevice = vulkanInterface->createDevice("");
    ASSERT_NE(vulkanDevice, nullptr);
    EXPECT_EQ(clearAndCopy(*vulkanDevice), d3d12);
    vulkanDevice.reset();
    vulkanInterface.reset();
    for (const std::string& error : vulkanValidation.errors()) ADD_FAILURE() << "Vulkan validation: " << error;
}

TEST_F(D3D12SubmissionLavapipe, FourSampleTargetResolvesToItsClearColour) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    RenderTextureDesc multisampledDesc = singleLevelTextureDesc(
        RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    // Same size and format as the resolve target; only the sample count differs.
    multisampledDesc.multisampling.sampleCount = 4;
    auto multisampled = device->createTexture(multisampledDesc);
    auto resolved = device->createTexture(singleLevelTextureDesc(
        RenderTextureDimension::TEXTURE_2D, 8, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    RenderTexture* targets[] = {multisampled.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = targets;
    framebufferDesc.colorAttachmentsCount = 1;
    auto framebuffer = device->createFramebuffer(framebufferDesc);
    submitAndWait(*device, *queue, [&](RenderCommandList& list) {
        const RenderTextureBarrier toTarget{multisampled.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, {0, 1, 0, 1});
        // The framebuffer is unbound before the two resolve barriers and the resolve.
        list.setFramebuffer(nullptr);
        const RenderTextureBarrier toResolve[] = {{multisampled.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                  {resolved.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        list.resolveTexture(resolved.get(), multisampled.get());
    });
    const std::vector<Pixel> pixels = readPixels(*device, *queue, *resolved, 8, 8);
    const Pixel green{0, 255, 0, 255};
    // All 8 * 8 = 64 resolved pixels must hold the clear colour.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), green), 64);
}

TEST_F(D3D12SubmissionLavapipe, TimestampsResolveIntoTheirReadbackSlots) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto pool = device->createQueryPool(4);
    // The readback buffer starts with whatever its memory held.
    RenderBuffer* readback = static_cast<D3D12QueryPool&>(*pool).readbackBuffer();
    // 32 bytes hold the four 8-byte results, so unwritten slots read back as 0.
    std::memset(readback->map(), 0, 32);
    readback->unmap();
    submitAndWait(*device, *queue, [&](RenderCommandList& list) {
        list.resetQueryPool(pool.get(), 0, 4);
        // All four slots are reset but only slot 2 gets a timestamp; the checks below expect 0 in
        // slots 0, 1 and 3.
        list.writeTimestamp(pool.get(), 2);
    });
    pool->queryResults();
    EXPECT_EQ(pool->getResults()[0], 0u);
    EXPECT_EQ(pool->getResults()[1], 0u);
    EXPECT_GT(pool->getResults()[2], 0u);
    EXPECT_EQ(pool->getResults()[3], 0u);
}

TEST_F(D3D12SubmissionLavapipe, FencesAndSemaphoresCountTheirSignals) {
    auto first = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto second = device->createCommandQueue(RenderCommandListType::COMPUTE);
    auto semaphore = device->createCommandSemaphore();
    auto fence = device->createCommandFence();
    auto& d3d12Semaphore = static_cast<D3D12CommandSemaphore&>(*semaphore);
    auto& d3d12Fence = static_cast<D3D12CommandFence&>(*fence);
    // A new semaphore's fence already reports 1 as completed.
    EXPECT_EQ(d3d12Semaphore.fence()->GetCompletedValue(), 1u);

    // Two signals before the wait: the wait is for the second.
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    first->executeCommandLists(nullptr, 0, nullptr, 0, semaphores, 1, nullptr);
    first->executeCommandLists(nullptr, 0, nullptr, 0, semaphores, 1, nullptr);
    // Each signal adds one to the value, starting from 1: 1 to 2 to 3.
    EXPECT_EQ(d3d12Semaphore.semaphoreValue, 3u);
    // The compute queue waits for the semaphore's latest value, 3, then signals the fence.
    second->executeCommandLists(nullptr, 0, semaphores, 1, nullptr, 0, fence.get());
    second->waitForCommandFence(fence.get());
    // vkd3d's own thread moves a fence's completed value on after the GPU passed it: the
    // semaphore's value may show a moment after the fence that waited on it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for at most ten seconds, then checks the value whether or not it
    // arrived.
    while (d3d12Semaphore.fence()->GetCompletedValue() < 3u && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(d3d12Semaphore.fence()->GetCompletedValue(), 3u);
    EXPECT_EQ(d3d12Fence.fence()->GetCompletedValue(), 1u);
    // After one signal the fence has completed 1 while fenceValue already reads 2, the value the
    // next signal uses.
    EXPECT_EQ(d3d12Fence.fenceValue, 2u);

    // The fence serves the next submission the same way.
    second->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    second->waitForCommandFence(fence.get());
    EXPECT_EQ(d3d12Fence.fence()->GetCompletedValue(), 2u);
}

TEST_F(D3D12SubmissionLavapipe, QueueOfUnknownTypeHasNoNativeQueue) {
    // An UNKNOWN list type still yields a queue object, but with no native queue; COPY gets a real
    // one.
    auto unknown = device->createCommandQueue(RenderCommandListType::UNKNOWN);
    EXPECT_EQ(static_cast<const D3D12CommandQueue&>(*unknown).queue(), nullptr);
    auto copy = device->createCommandQueue(RenderCommandListType::COPY);
    EXPECT_NE(static_cast<const D3D12CommandQueue&>(*copy).queue(), nullptr);
}

}  // namespace
}  // namespace tessel
