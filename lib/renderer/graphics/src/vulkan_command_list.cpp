#include "vulkan_command_list.hpp"

#include <vector>

#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_device.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Per-thread arrays reused by every barrier call on the thread.
struct BarrierScratch {
    std::vector<VkBufferMemoryBarrier> buffers;
    std::vector<VkImageMemoryBarrier> images;
};
thread_local BarrierScratch barrierScratch;

constexpr VkAccessFlags allMemoryAccess = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

struct StageSets {
    VkPipelineStageFlags graphics;
    VkPipelineStageFlags compute;

    VkPipelineStageFlags of(RenderBarrierStages stages) const {
        VkPipelineStageFlags flags = 0;
        if (stages & RenderBarrierStage::GRAPHICS) flags |= graphics;
        if (stages & RenderBarrierStage::COMPUTE) flags |= compute;
        if (stages & RenderBarrierStage::COPY) flags |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
        return flags;
    }
};

StageSets stageSetsOf(const RenderDeviceCapabilities& capabilities) {
    StageSets sets;
    sets.graphics = VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                    VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if (capabilities.geometryShader) sets.graphics |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    sets.compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    if (capabilities.raytracing) {
        sets.compute |=
            VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
    }
    return sets;
}

VkImageAspectFlags barrierAspectOf(const RenderTextureDesc& desc) {
    if (!(desc.flags & RenderTextureFlag::DEPTH_TARGET)) return VK_IMAGE_ASPECT_COLOR_BIT;
    if (desc.format == RenderFormat::D32_FLOAT_S8_UINT) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    return VK_IMAGE_ASPECT_DEPTH_BIT;
}

}  // namespace

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* queue) : queue_(queue) {
    const VkDevice device = queue->device()->device();
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = queue->device()->queueFamilyIndex(queue->type());
    if (!vkSucceeded(vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool_), "vkCreateCommandPool")) {
        commandPool_ = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = commandPool_;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    if (!vkSucceeded(vkAllocateCommandBuffers(device, &allocateInfo, &commandBuffer_), "vkAllocateCommandBuffers")) {
        commandBuffer_ = VK_NULL_HANDLE;
    }
}

VulkanCommandList::~VulkanCommandList() {
    const VkDevice device = queue_->device()->device();
    if (commandBuffer_ != VK_NULL_HANDLE) vkFreeCommandBuffers(device, commandPool_, 1, &commandBuffer_);
    if (commandPool_ != VK_NULL_HANDLE) vkDestroyCommandPool(device, commandPool_, nullptr);
}

void VulkanCommandList::begin() {
    vkResetCommandBuffer(commandBuffer_, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkSucceeded(vkBeginCommandBuffer(commandBuffer_, &info), "vkBeginCommandBuffer");
}

void VulkanCommandList::end() { vkSucceeded(vkEndCommandBuffer(commandBuffer_), "vkEndCommandBuffer"); }

void VulkanCommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                 std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                                 std::uint32_t textureBarrierCount) {
    if (bufferBarrierCount == 0 && textureBarrierCount == 0) return;
    const StageSets sets = stageSetsOf(queue_->device()->getCapabilities());
    BarrierScratch& scratch = barrierScratch;
    scratch.buffers.clear();
    scratch.images.clear();
    VkPipelineStageFlags srcStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;

    for (std::uint32_t i = 0; i < bufferBarrierCount; ++i) {
        auto* buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer);
        VkBufferMemoryBarrier& barrier = scratch.buffers.emplace_back();
        barrier = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        barrier.srcAccessMask = allMemoryAccess;
        barrier.dstAccessMask = allMemoryAccess;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->buffer();
        barrier.offset = 0;
        barrier.size = buffer->desc().size;
        srcStages |= sets.of(buffer->barrierStages);
        buffer->barrierStages = stages;
    }
    for (std::uint32_t i = 0; i < textureBarrierCount; ++i) {
        auto* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        const RenderTextureDesc& desc = texture->desc();
        VkImageMemoryBarrier& barrier = scratch.images.emplace_back();
        barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = allMemoryAccess;
        barrier.dstAccessMask = allMemoryAccess;
        barrier.oldLayout = imageLayoutOf(texture->layout);
        barrier.newLayout = imageLayoutOf(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->image();
        barrier.subresourceRange = {barrierAspectOf(desc), 0, desc.mipLevels, 0, desc.arraySize};
        srcStages |= sets.of(texture->barrierStages);
        texture->layout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }

    VkPipelineStageFlags dstStages = (stages & RenderBarrierStage::GRAPHICS) ? sets.graphics : 0;
    dstStages +=
        (stages & RenderBarrierStage::COPY)
            ? VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | VK_PIPELINE_STAGE_HOST_BIT
            : VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    if (stages & RenderBarrierStage::COMPUTE) dstStages |= sets.compute;
    vkCmdPipelineBarrier(commandBuffer_, srcStages, dstStages, 0, 0, nullptr, bufferBarrierCount,
                         scratch.buffers.data(), textureBarrierCount, scratch.images.data());
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                         std::uint64_t size) {
    const VkBufferCopy region{srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(commandBuffer_, static_cast<const VulkanBuffer*>(srcBuffer.ref)->buffer(),
                    static_cast<const VulkanBuffer*>(dstBuffer.ref)->buffer(), 1, &region);
}

void VulkanCommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    const auto* destination = static_cast<const VulkanBuffer*>(dstBuffer);
    const VkBufferCopy region{0, 0, destination->desc().size};
    vkCmdCopyBuffer(commandBuffer_, static_cast<const VulkanBuffer*>(srcBuffer)->buffer(), destination->buffer(), 1,
                    &region);
}

}  // namespace tessel
