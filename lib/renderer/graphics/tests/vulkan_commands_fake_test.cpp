/*
 * Drives the Vulkan command queue, command list, buffer and texture code on a FakeDevice, which
 * records each Vulkan call so tests can read back barriers, copies, queue use and errors. A test
 * may adjust the FakeGpu through a callback before the device is made. It then creates a queue and
 * a list, records calls between begin and end, and inspects fakeDevice.fake. Buffers and textures
 * remember the stages and layout of their last barrier, and the next barrier reads them, so call
 * order matters. Failure cases inject a VkResult by call name and compare the single line printed
 * to stderr.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_device.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

using test_support::FakeDevice;
using test_support::FakeGpu;

// These are expected stage masks. No two of these constants share a bit, so the tests' + and |
// combine them the same way.
constexpr VkPipelineStageFlags graphicsStages = 0x78E;
constexpr VkPipelineStageFlags geometryStage = 0x40;
constexpr VkPipelineStageFlags computeStage = 0x800;
constexpr VkPipelineStageFlags rayTracingStages = 0x200000 | 0x2000000;
constexpr VkPipelineStageFlags topOfPipe = 0x1;
constexpr VkPipelineStageFlags bottomOfPipe = 0x2000;
constexpr VkPipelineStageFlags copyStages = 0x5000;  // transfer | host

// Adds the ray tracing pipeline and acceleration structure extensions to the fake GPU; with them,
// compute barriers include the ray tracing stages.
void withRaytracing(FakeGpu& gpu) {
    gpu.extensions.push_back(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME);
    gpu.extensions.push_back(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
}

// A storage buffer in the default heap, 256 bytes unless another size is given. Whole-buffer
// barriers and copies report this size.
std::unique_ptr<RenderBuffer> buffer(RenderDevice& device, std::uint64_t size = 256) {
    return device.createBuffer({size, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE, false});
}

// A 64 by 64 texture with 3 mip levels and 2 array layers; the barrier test checks its subresource
// range against these counts.
std::unique_ptr<RenderTexture> texture(RenderDevice& device, RenderFormat format, RenderTextureFlags flags) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = 64;
    desc.depth = 1;
    desc.mipLevels = 3;
    desc.arraySize = 2;
    desc.format = format;
    desc.flags = flags;
    return device.createTexture(desc);
}

// One buffer passes through five barriers in a row. Each barrier's source is the top of the pipe
// plus the stages of the buffer's previous barrier, and its destination is the new stages plus the
// bottom of the pipe. The geometry stage joins graphics only with the geometryShader feature, and
// ray tracing stages join compute only with the ray tracing extensions.
TEST(VulkanBarriersFake, StageMasksFollowGeometryAndRaytracingCapabilities) {
    struct Case {
        bool geometryShader;
        bool raytracing;
        VkPipelineStageFlags graphics;
        VkPipelineStageFlags compute;
    };
    const std::vector<Case> cases = {
        {false, false, graphicsStages, computeStage},
        {true, false, graphicsStages | geometryStage, computeStage},
        {false, true, graphicsStages, computeStage | rayTracingStages},
        {true, true, graphicsStages | geometryStage, computeStage | rayTracingStages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "geometry " << c.geometryShader << " raytracing " << c.raytracing);
        // A fresh device and buffer for each case, so each case starts with no earlier barrier
        // stages and with its own feature set.
        FakeDevice fakeDevice([&c](FakeGpu& gpu) {
            gpu.coreFeatures.geometryShader = c.geometryShader;
            if (c.raytracing) withRaytracing(gpu);
        });
        auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
        auto list = queue->createCommandList();
        auto storage = buffer(*fakeDevice.device);
        const RenderBufferBarrier barrier{storage.get(), RenderBufferAccess::READ};

        // Barriers are recorded between begin and end, and the fake keeps them in call order.
        list->begin();
        list->barriers(RenderBarrierStage::GRAPHICS, &barrier, 1, nullptr, 0);
        list->barriers(RenderBarrierStage::COMPUTE, &barrier, 1, nullptr, 0);
        list->barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
        // All three stages at once, so the destination holds graphics, copy and compute together.
        list->barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE | RenderBarrierStage::COPY, &barrier,
                       1, nullptr, 0);
        // NONE still records a barrier. Its destination is the bottom of the pipe alone, and its
        // source gathers every stage of the combined barrier before it.
        list->barriers(RenderBarrierStage::NONE, &barrier, 1, nullptr, 0);
        list->end();

        const auto& recorded = fakeDevice.fake.barriers;
        ASSERT_EQ(recorded.size(), 5u);
        EXPECT_EQ(recorded[0].srcStages, topOfPipe);  // a new buffer has no earlier stages
        EXPECT_EQ(recorded[0].dstStages, c.graphics + bottomOfPipe);
        EXPECT_EQ(recorded[1].srcStages, topOfPipe | c.graphics);
        EXPECT_EQ(recorded[1].dstStages, bottomOfPipe | c.compute);
        EXPECT_EQ(recorded[2].srcStages, topOfPipe | c.compute);
        EXPECT_EQ(recorded[2].dstStages, copyStages | bottomOfPipe);
        EXPECT_EQ(recorded[3].srcStages, topOfPipe | copyStages);
        EXPECT_EQ(recorded[3].dstStages, (c.graphics + copyStages + bottomOfPipe) | c.compute);
        EXPECT_EQ(recorded[4].srcStages, topOfPipe | c.graphics | c.compute | copyStages);
        EXPECT_EQ(recorded[4].dstStages, bottomOfPipe);
    }
}

// Several buffer barriers in one call share a single recorded pipeline barrier. Each covers its
// buffer from offset 0 to its full size and uses memory read and write access on both sides,
// whatever access was asked for. The queue family is left ignored.
TEST(VulkanBarriersFake, BufferBarrierCoversTheWholeBuffer) {
    FakeDevice fakeDevice;
    auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto first = buffer(*fakeDevice.device, 1000);
    auto second = buffer(*fakeDevice.device, 24);
    const RenderBufferBarrier barriers[] = {{first.get(), RenderBufferAccess::WRITE},
                                            {second.get(), RenderBufferAccess::READ}};
    list->begin();
    list->barriers(RenderBarrierStage::COMPUTE, barriers, 2, nullptr, 0);
    ASSERT_EQ(fakeDevice.fake.barriers.size(), 1u);  // one call for every barrier
    const auto& recorded = fakeDevice.fake.barriers[0].buffers;
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].buffer, static_cast<VulkanBuffer*>(first.get())->buffer());
    EXPECT_EQ(recorded[0].offset, 0u);
    EXPECT_EQ(recorded[0].size, 1000u);
    EXPECT_EQ(recorded[1].size, 24u);
    EXPECT_EQ(recorded[1].srcAccessMask, VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT);
    EXPECT_EQ(recorded[1].dstAccessMask, VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT);
    EXPECT_EQ(recorded[1].srcQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
}

// With both counts zero, no barrier is recorded and the buffer's remembered stages stay NONE, so
// its next barrier still starts from the top of the pipe.
TEST(VulkanBarriersFake, ZeroCountsRecordNothing) {
    FakeDevice fakeDevice;
    auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto storage = buffer(*fakeDevice.device);
    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(fakeDevice.fake.barriers.empty());
    EXPECT_EQ(static_cast<VulkanBuffer*>(storage.get())->barrierStages, RenderBarrierStage::NONE);
}

// A texture barrier is recorded even when the layout does not change; the second COPY_DEST barrier
// goes from transfer destination to transfer destination. The old layout comes from the texture's
// last barrier and starts as undefined.
TEST(VulkanBarriersFake, ImageBarrierEvenWhenTheLayoutStays) {
    FakeDevice fakeDevice;
    auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto color = texture(*fakeDevice.device, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    const RenderTextureBarrier toCopyDest{color.get(), RenderTextureLayout::COPY_DEST};
    list->begin();
    list->barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopyDest, 1);
    list->barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopyDest, 1);
    // The value 11, named outOfRange, is expected to become VK_IMAGE_LAYOUT_UNDEFINED as the new
    // layout.
    const RenderTextureBarrier outOfRange{color.get(), static_cast<RenderTextureLayout>(11)};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &outOfRange, 1);

    const auto& recorded = fakeDevice.fake.barriers;
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].images[0].oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(recorded[0].images[0].newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(recorded[1].images[0].oldLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(recorded[1].images[0].newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(recorded[1].srcStages, topOfPipe | copyStages);
    EXPECT_EQ(recorded[2].images[0].newLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    // The range covers every mip level and layer of the texture: 3 levels and 2 layers, as set by
    // the helper.
    const VkImageSubresourceRange& range = recorded[0].images[0].subresourceRange;
    EXPECT_EQ(range.baseMipLevel, 0u);
    EXPECT_EQ(range.levelCount, 3u);
    EXPECT_EQ(range.baseArrayLayer, 0u);
    EXPECT_EQ(range.layerCount, 2u);
}

// The aspect comes from the depth-target flag together with the format. A depth target with a
// stencil format gets depth and stencil, one without gets depth alone, and anything else gets
// colour.
TEST(VulkanBarriersFake, AspectFollowsDepthFlagAndStencilFormat) {
    FakeDevice fakeDevice;
    auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto depthStencil = texture(*fakeDevice.device, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlag::DEPTH_TARGET);
    auto depth = texture(*fakeDevice.device, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    auto color = texture(*fakeDevice.device, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    const RenderTextureBarrier barriers[] = {{depthStencil.get(), RenderTextureLayout::DEPTH_WRITE},
                                             {depth.get(), RenderTextureLayout::DEPTH_WRITE},
                                             {color.get(), RenderTextureLayout::SHADER_READ}};
    list->begin();
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 3);
    const auto& images = fakeDevice.fake.barriers.at(0).images;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].subresourceRange.aspectMask, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
    EXPECT_EQ(images[1].subresourceRange.aspectMask, VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(images[2].subresourceRange.aspectMask, VK_IMAGE_ASPECT_COLOR_BIT);
    // After the call, the texture remembers the barrier's target layout; its next barrier reads
    // that as the old layout.
    EXPECT_EQ(static_cast<VulkanTexture*>(depth.get())->layout, RenderTextureLayout::DEPTH_WRITE);
}

TEST(VulkanCopiesFake, RegionsOfBothCopies) {
    FakeDevice fakeDevice;
    auto queue = fakeDevice.device->createCommandQueue(RenderCommandListType::COPY);
    auto list = queue->createCommandList();
    auto source = buffer(*fakeDevice.device, 512);
    auto destination = buffer(*fakeDevice.device, 300);
    list->begin();
    // copyBufferRegion takes destination and source as buffer-and-offset pairs plus a byte count.
    // copyBuffer copies from offset 0 on both sides.
    list->copyBufferRegion({destination.get(), 40}, {source.get(), 8}, 100);
    list->copyBuffer(destination.get(), source.get());
    const auto& copies = fakeDevice.fake.copies;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].srcOffset, 8u);
    EXPECT_EQ(copies[0].dstOffset, 40u);
    EXPECT_EQ(copies[0].size, 100u);
    EXPECT_EQ(copies[1].srcOffset, 0u);
    EXPECT_EQ(copies[1].dstOffset, 0u);
    EXPECT_EQ(copies[1].size, 300u);  // the destination's size
}

// One family with four queues and five command queues. Each new command queue takes the queue with
// the fewest users, and ties go to the lowest index, so they land on 0, 1, 2, 3 and then 0 again.
TEST(VulkanQueuesFake, CommandQueuesSpreadOverTheLeastLoadedQueue) {
    FakeDevice fakeDevice([](FakeGpu& gpu) {
        gpu.queueFamilies = {{VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 4}};
    });
    std::vector<std::unique_ptr<RenderCommandQueue>> queues;
    for (int i = 0; i < 5; ++i) queues.push_back(fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT));
    const auto indexOf = [](const std::unique_ptr<RenderCommandQueue>& queue) {
        return static_cast<VulkanCommandQueue*>(queue.get())->queueIndex();
    };
    EXPECT_EQ(indexOf(queues[0]), 0u);
    EXPECT_EQ(indexOf(queues[1]), 1u);
    EXPECT_EQ(indexOf(queues[2]), 2u);
    EXPECT_EQ(indexOf(queues[3]), 3u);
    EXPECT_EQ(indexOf(queues[4]), 0u);
    // Dropping the command queue on queue 1 releases its use, so queue 1 is again the least used
    // and the next command queue takes it.
    queues[1].reset();
    auto replacement = fakeDevice.device->createCommandQueue(RenderCommandListType::DIRECT);
    EXPECT_EQ(indexOf(replacement), 1u);

    auto list = replacement->createCommandList();
    list->begin();
    list->end();
    RenderCommandList* lists[] = {list.get()};
    // The submit goes to the VkQueue at family 0, index 1, which is the one the replacement holds.
    replacement->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(fakeDevice.fake.submittedQueues, std::vector<VkQueue>{test_support::FakeVulkan::queueHandle(0, 1)});
    EXPECT_EQ(fakeDevice.vulkan().queuesOfFamily(0)[1].users.size(), 1u);
    // Queue 0 still has two users, the first and fifth command queues.
    EXPECT_EQ(fakeDevice.vulkan().queuesOfFamily(0)[0].users.size(), 2u);
}

// Three families, each with one queue: DIRECT, COMPUTE and COPY each land on the family set up for
// them, and UNKNOWN falls back to family 0.
TEST(VulkanQueuesFake, EachTypeUsesItsFamily) {
    FakeDevice fakeDevice([](FakeGpu& gpu) {
        gpu.queueFamilies = {{VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 1},
                             {VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 1},
                             {VK_QUEUE_TRANSFER_BIT, 1}};
    });
    // Each call makes a command queue, reads its family index, and drops the queue when the call
    // ends.
    const auto familyOf = [&fakeDevice](RenderCommandListType type) {
        auto queue = fakeDevice.device->createCommandQueue(type);
        return static_cast<VulkanCommandQueue*>(queue.get())->familyIndex();
    };
    EXPECT_EQ(familyOf(RenderCommandListType::DIRECT), 0u);
    EXPECT_EQ(familyOf(RenderCommandListType::COMPUTE), 1u);
    EXPECT_EQ(familyOf(RenderCommandListType::COPY), 2u);
    EXPECT_EQ(familyOf(RenderCommandListType::UNKNOWN), 0u);
}

// Every failing creation names its call and still hands back its object.
TEST(VulkanFailuresFake, FailingCallsPrintAndStillReturnTheirObject) {
    using Action = std::function<void(RenderDevice&)>;
    // call names the entry point made to fail, line is the exact stderr text expected, and action
    // runs the creation that reaches that call.
    struct Case {
        const char* call;
        std::string line;
        Action action;
    };
    // Shared by the command pool case and the command buffer case: a command list must still come
    // back when either of them fails.
    const auto makeList = [](RenderDevice& device) {
        auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
        EXPECT_NE(queue->createCommandList(), nullptr);
    };
    const std::vector<Case> cases = {
        {"vkCreateCommandPool", "vkCreateCommandPool failed with error code 0xFFFFFFFE.\n", makeList},
        {"vkAllocateCommandBuffers", "vkAllocateCommandBuffers failed with error code 0xFFFFFFFE.\n", makeList},
        {"vkCreateFence", "vkCreateFence failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) { EXPECT_NE(device.createCommandFence(), nullptr); }},
        {"vkCreateSemaphore", "vkCreateSemaphore failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) { EXPECT_NE(device.createCommandSemaphore(), nullptr); }},
        {"vkAllocateMemory", "GpuMemoryAllocator::createBuffer failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             // A failed memory allocation is reported under GpuMemoryAllocator::createBuffer. The
             // buffer object still exists but has a null handle, and map returns null.
             auto made = buffer(device);
             ASSERT_NE(made, nullptr);
             EXPECT_EQ(static_cast<VulkanBuffer*>(made.get())->buffer(), VkBuffer(VK_NULL_HANDLE));
             EXPECT_EQ(made->map(), nullptr);
         }},
        {"vkCreateBufferView", "vkCreateBufferView failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             // The formatted view is still returned when vkCreateBufferView fails.
             EXPECT_NE(buffer(device)->createBufferFormattedView(RenderFormat::R32_FLOAT), nullptr);
         }},
        {"vkCreateImageView", "vkCreateImageView failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             EXPECT_NE(texture(device, RenderFormat::R8_UNORM, RenderTextureFlag::NONE), nullptr);
         }},
        {"vkCreateImage", "GpuMemoryAllocator::createImage failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             // A failed image creation is reported through GpuMemoryAllocator::createImage and
             // leaves the texture with a null default view.
             auto made = texture(device, RenderFormat::R8_UNORM, RenderTextureFlag::NONE);
             ASSERT_NE(made, nullptr);
             EXPECT_EQ(static_cast<VulkanTexture*>(made.get())->defaultView(), VkImageView(VK_NULL_HANDLE));
         }},
        {"vkBeginCommandBuffer", "vkBeginCommandBuffer failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
             // Calling begin alone reaches vkBeginCommandBuffer; the list is then discarded.
             queue->createCommandList()->begin();
         }},
        {"vkEndCommandBuffer", "vkEndCommandBuffer failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
             queue->createCommandList()->end();
         }},
        {"vkQueueSubmit", "vkQueueSubmit failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
             // executeCommandLists calls vkQueueSubmit even with no command lists, which is what
             // lets the submit failure show here.
             queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
         }},
        {"vkWaitForFences", "vkWaitForFences failed with error code 0xFFFFFFFE.\n",
         [](RenderDevice& device) {
             auto queue = device.createCommandQueue(RenderCommandListType::DIRECT);
             auto fence = device.createCommandFence();
             // waitForCommandFence reaches vkWaitForFences, and the injected failure is printed.
             queue->waitForCommandFence(fence.get());
         }},
    };
    // Each case gets its own device, so only the one named call fails and no earlier case's output
    // reaches the captured text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // With nullDescriptor the device makes no buffer of its own before the case runs.
        FakeDevice fakeDevice([](FakeGpu& gpu) {
            gpu.extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
            gpu.nullDescriptor = true;
        });
        // The failure is set after the device is made, so device creation itself is unaffected and
        // only the case's own action meets it.
        fakeDevice.fake.failures[c.call] = VK_ERROR_OUT_OF_DEVICE_MEMORY;
        ::testing::internal::CaptureStderr();
        c.action(*fakeDevice.device);
        // Each failing call prints exactly one line with the VkResult in 32-bit hex;
        // VK_ERROR_OUT_OF_DEVICE_MEMORY, which is -2, reads 0xFFFFFFFE.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
}

}  // namespace
}  // namespace tessel
