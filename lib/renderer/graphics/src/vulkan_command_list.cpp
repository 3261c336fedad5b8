/*
 * Records Vulkan commands into one primary command buffer per list, taken from the list's own
 * resettable pool on the queue's family. Render passes open lazily at the first draw after
 * setFramebuffer. Barriers, copies, a new framebuffer and end close an open pass first. Layouts
 * set through setComputePipelineLayout and setGraphicsPipelineLayout are stored and used by later
 * push-constant and descriptor-set calls, so they must be set before those calls. Barriers take
 * their source stages from the stages each buffer and texture recorded at its previous barrier.
 */
#include "vulkan_command_list.hpp"

#include <algorithm>
#include <vector>

#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_descriptor_set.hpp"
#include "vulkan_device.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_pipeline.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_query_pool.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Per-thread arrays reused by every recording call on the thread.
struct RecordingScratch {
    std::vector<VkBufferMemoryBarrier> buffers;
    std::vector<VkImageMemoryBarrier> images;
    std::vector<VkBuffer> vertexBuffers;
    std::vector<VkDeviceSize> vertexOffsets;
    std::vector<VkViewport> viewports;
    std::vector<VkRect2D> scissors;
};
// Because the scratch is thread_local, lists recording on different threads reuse it without
// locking; each call clears the arrays it uses before filling them.
thread_local RecordingScratch recordingScratch;

constexpr VkShaderStageFlags computeStageMask = VK_SHADER_STAGE_COMPUTE_BIT;
constexpr VkShaderStageFlags graphicsStageMask = VK_SHADER_STAGE_ALL_GRAPHICS;

// Clips the rect to non-negative coordinates and to the target extent. With left -10, right 100
// and width 64, x is 0 and the width is 64; a rect entirely outside gets width 0 instead of a
// negative size.
VkRect2D scissorOf(const RenderRect& rect, VkExtent2D extent) {
    const std::int64_t x = std::max<std::int64_t>(rect.left, 0);
    const std::int64_t y = std::max<std::int64_t>(rect.top, 0);
    const std::int64_t width = std::max<std::int64_t>(std::min<std::int64_t>(rect.right, extent.width) - x, 0);
    const std::int64_t height = std::max<std::int64_t>(std::min<std::int64_t>(rect.bottom, extent.height) - y, 0);
    return {{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
            {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}};
}

// Unsupported formats map to VK_INDEX_TYPE_MAX_ENUM; 8-bit indices need the uint8 index-type
// extension.
VkIndexType indexTypeOf(RenderFormat format) {
    switch (format) {
        case RenderFormat::R32_UINT:
            return VK_INDEX_TYPE_UINT32;
        case RenderFormat::R16_UINT:
            return VK_INDEX_TYPE_UINT16;
        case RenderFormat::R8_UINT:
            return VK_INDEX_TYPE_UINT8_EXT;
        default:
            return VK_INDEX_TYPE_MAX_ENUM;
    }
}

// Barriers use full read and write access on both sides, so they order all memory access between
// the chosen stages.
constexpr VkAccessFlags allMemoryAccess = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

// Holds the pipeline stages that the renderer's GRAPHICS and COMPUTE bits stand for on this
// device; COPY always means transfer plus host.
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

// Geometry-shader and ray-tracing stages are added only when the device supports them, since a
// barrier must not name stages of features that are not available.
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

}  // namespace

// Depth targets use the depth aspect, plus stencil for D32_FLOAT_S8_UINT; every other texture uses
// the color aspect.
VkImageAspectFlags textureAspectOf(const RenderTextureDesc& desc) {
    if (!(desc.flags & RenderTextureFlag::DEPTH_TARGET)) return VK_IMAGE_ASPECT_COLOR_BIT;
    if (desc.format == RenderFormat::D32_FLOAT_S8_UINT) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    return VK_IMAGE_ASPECT_DEPTH_BIT;
}

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* queue) : queue_(queue) {
    const VkDevice device = queue->device()->device();
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // The reset flag lets begin reset this single command buffer without resetting the whole pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = queue->device()->queueFamilyIndex(queue->type());
    // On failure both handles stay null, and the destructor skips them.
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

// The command buffer is freed before its pool is destroyed.
VulkanCommandList::~VulkanCommandList() {
    const VkDevice device = queue_->device()->device();
    if (commandBuffer_ != VK_NULL_HANDLE) vkFreeCommandBuffers(device, commandPool_, 1, &commandBuffer_);
    if (commandPool_ != VK_NULL_HANDLE) vkDestroyCommandPool(device, commandPool_, nullptr);
}

// Each begin discards the previous recording. The one-time-submit flag declares that each
// recording is submitted once.
void VulkanCommandList::begin() {
    vkResetCommandBuffer(commandBuffer_, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkSucceeded(vkBeginCommandBuffer(commandBuffer_, &info), "vkBeginCommandBuffer");
}

void VulkanCommandList::end() {
    // An open render pass must be ended before the command buffer can be ended.
    closeRenderPass();
    // If ending fails, the framebuffer and layouts are kept.
    if (!vkSucceeded(vkEndCommandBuffer(commandBuffer_), "vkEndCommandBuffer")) return;
    targetFramebuffer_ = nullptr;
    activeComputeLayout_ = nullptr;
    activeGraphicsLayout_ = nullptr;
}

// Requires a framebuffer set through setFramebuffer, and the render area covers all of it. Does
// nothing while a pass is already open.
void VulkanCommandList::openRenderPass() {
    if (activeRenderPass_ != VK_NULL_HANDLE) return;
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = targetFramebuffer_->renderPass();
    info.framebuffer = targetFramebuffer_->framebuffer();
    info.renderArea = {{0, 0}, {targetFramebuffer_->getWidth(), targetFramebuffer_->getHeight()}};
    vkCmdBeginRenderPass(commandBuffer_, &info, VK_SUBPASS_CONTENTS_INLINE);
    activeRenderPass_ = info.renderPass;
}

void VulkanCommandList::closeRenderPass() {
    if (activeRenderPass_ == VK_NULL_HANDLE) return;
    vkCmdEndRenderPass(commandBuffer_);
    activeRenderPass_ = VK_NULL_HANDLE;
}

// Without a framebuffer the extent is large enough that scissorOf only clips away negative
// coordinates.
VkExtent2D VulkanCommandList::targetExtent() const {
    if (targetFramebuffer_ == nullptr) return {0x7FFFFFFF, 0x7FFFFFFF};
    return {targetFramebuffer_->getWidth(), targetFramebuffer_->getHeight()};
}

void VulkanCommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                 std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                                 std::uint32_t textureBarrierCount) {
    // When both lists are empty no barrier is recorded, and an open render pass stays open.
    if (bufferBarrierCount == 0 && textureBarrierCount == 0) return;
    // The pass is closed first so the pipeline barrier is recorded outside it.
    closeRenderPass();
    const StageSets sets = stageSetsOf(queue_->device()->getCapabilities());
    RecordingScratch& scratch = recordingScratch;
    scratch.buffers.clear();
    scratch.images.clear();
    // Starting from TOP_OF_PIPE keeps the source mask nonzero even when no resource has recorded
    // stages.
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
        // The source stages come from this resource's previous barrier, and the new stages are
        // stored for its next one.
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
        // The old layout is the one tracked on the texture, and the tracked layout then becomes
        // the requested one.
        barrier.oldLayout = imageLayoutOf(texture->layout);
        barrier.newLayout = imageLayoutOf(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->image();
        // The barrier covers every mip level and array layer.
        barrier.subresourceRange = {textureAspectOf(desc), 0, desc.mipLevels, 0, desc.arraySize};
        srcStages |= sets.of(texture->barrierStages);
        texture->layout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }

    // BOTTOM_OF_PIPE is always in the destination stages, so the mask is never zero even when no
    // stage bit is given.
    VkPipelineStageFlags dstStages = (stages & RenderBarrierStage::GRAPHICS) ? sets.graphics : 0;
    dstStages +=
        (stages & RenderBarrierStage::COPY)
            ? VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | VK_PIPELINE_STAGE_HOST_BIT
            : VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    if (stages & RenderBarrierStage::COMPUTE) dstStages |= sets.compute;
    vkCmdPipelineBarrier(commandBuffer_, srcStages, dstStages, 0, 0, nullptr, bufferBarrierCount,
                         scratch.buffers.data(), textureBarrierCount, scratch.images.data());
}

// Copies size bytes from srcBuffer.offset to dstBuffer.offset.
void VulkanCommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                         std::uint64_t size) {
    closeRenderPass();
    const VkBufferCopy region{srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(commandBuffer_, static_cast<const VulkanBuffer*>(srcBuffer.ref)->buffer(),
                    static_cast<const VulkanBuffer*>(dstBuffer.ref)->buffer(), 1, &region);
}

// The copy length is the destination's size, so the source must be at least that large.
void VulkanCommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    closeRenderPass();
    const auto* destination = static_cast<const VulkanBuffer*>(dstBuffer);
    const VkBufferCopy region{0, 0, destination->desc().size};
    vkCmdCopyBuffer(commandBuffer_, static_cast<const VulkanBuffer*>(srcBuffer)->buffer(), destination->buffer(), 1,
                    &region);
}

void VulkanCommandList::dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                                 std::uint32_t threadGroupCountZ) {
    vkCmdDispatch(commandBuffer_, threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

// Draws open the render pass for the current framebuffer if none is open.
void VulkanCommandList::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) {
    openRenderPass();
    vkCmdDraw(commandBuffer_, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                             std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                             std::uint32_t startInstanceLocation) {
    openRenderPass();
    vkCmdDrawIndexed(commandBuffer_, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                     startInstanceLocation);
}

// Binds at the bind point that matches the pipeline kind; an unknown kind binds nothing.
void VulkanCommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    switch (vulkanPipeline->kind()) {
        case VulkanPipelineKind::COMPUTE:
            vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline->pipeline());
            break;
        case VulkanPipelineKind::GRAPHICS:
            vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline->pipeline());
            break;
        case VulkanPipelineKind::RAYTRACING:
            vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, vulkanPipeline->pipeline());
            break;
        default:
            break;
    }
}

// Only stored; later compute push-constant and descriptor-set calls use it.
void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    activeComputeLayout_ = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    activeGraphicsLayout_ = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

// The stage flags are the range's own, narrowed to the caller's mask. The offset is relative to
// the range's start, and a size of 0 pushes the whole range. A range at 16 with size 32, pushed
// with offset 0 and size 0, writes bytes 16 to 48.
void VulkanCommandList::pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags stageMask,
                                      std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                      std::uint32_t size) {
    const VkPushConstantRange& range = layout->pushConstantRanges()[rangeIndex];
    vkCmdPushConstants(commandBuffer_, layout->layout(), range.stageFlags & stageMask, range.offset + offset,
                       size != 0 ? size : range.size, data);
}

void VulkanCommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                std::uint32_t size) {
    pushConstants(activeComputeLayout_, computeStageMask, rangeIndex, data, offset, size);
}

void VulkanCommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                 std::uint32_t size) {
    pushConstants(activeGraphicsLayout_, graphicsStageMask, rangeIndex, data, offset, size);
}

// Binds one set at setIndex with no dynamic offsets.
void VulkanCommandList::bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                                          RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    const VkDescriptorSet set = static_cast<const VulkanDescriptorSet*>(descriptorSet)->descriptorSet();
    vkCmdBindDescriptorSets(commandBuffer_, bindPoint, layout->layout(), setIndex, 1, &set, 0, nullptr);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, activeComputeLayout_, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, activeGraphicsLayout_, descriptorSet, setIndex);
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    // A null view binds nothing, leaving any earlier index buffer bound.
    if (view == nullptr) return;
    const VkBuffer buffer =
        view->buffer.ref != nullptr ? static_cast<const VulkanBuffer*>(view->buffer.ref)->buffer() : VK_NULL_HANDLE;
    vkCmdBindIndexBuffer(commandBuffer_, buffer, view->buffer.offset, indexTypeOf(view->format));
}

// The input-slot descriptions are not used here.
void VulkanCommandList::setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                         std::uint32_t viewCount, const RenderInputSlot*) {
    if (views == nullptr || viewCount == 0) return;
    const auto* nullBuffer = static_cast<const VulkanBuffer*>(queue_->device()->nullVertexBuffer());
    RecordingScratch& scratch = recordingScratch;
    scratch.vertexBuffers.clear();
    scratch.vertexOffsets.clear();
    for (std::uint32_t i = 0; i < viewCount; ++i) {
        const auto* buffer = static_cast<const VulkanBuffer*>(views[i].buffer.ref);
        // Views without a buffer get the device's null vertex buffer, and VK_NULL_HANDLE only if
        // that buffer is also missing.
        if (buffer == nullptr) buffer = nullBuffer;
        scratch.vertexBuffers.push_back(buffer != nullptr ? buffer->buffer() : VK_NULL_HANDLE);
        scratch.vertexOffsets.push_back(views[i].buffer.offset);
    }
    vkCmdBindVertexBuffers(commandBuffer_, startSlot, viewCount, scratch.vertexBuffers.data(),
                           scratch.vertexOffsets.data());
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, std::uint32_t count) {
    // A single viewport is converted on the stack without touching the scratch array.
    if (count < 2) {
        const VkViewport viewport{viewports[0].x,      viewports[0].y,        viewports[0].width,
                                  viewports[0].height, viewports[0].minDepth, viewports[0].maxDepth};
        vkCmdSetViewport(commandBuffer_, 0, 1, &viewport);
        return;
    }
    RecordingScratch& scratch = recordingScratch;
    scratch.viewports.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const RenderViewport& v = viewports[i];
        scratch.viewports.push_back({v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
    vkCmdSetViewport(commandBuffer_, 0, count, scratch.viewports.data());
}

void VulkanCommandList::setScissors(const RenderRect* scissorRects, std::uint32_t count) {
    // Scissors are clipped to the current framebuffer's size, so the framebuffer should be set
    // first for that clipping to apply.
    const VkExtent2D extent = targetExtent();
    if (count < 2) {
        const VkRect2D scissor = scissorOf(scissorRects[0], extent);
        vkCmdSetScissor(commandBuffer_, 0, 1, &scissor);
        return;
    }
    RecordingScratch& scratch = recordingScratch;
    scratch.scissors.clear();
    for (std::uint32_t i = 0; i < count; ++i) scratch.scissors.push_back(scissorOf(scissorRects[i], extent));
    vkCmdSetScissor(commandBuffer_, 0, count, scratch.scissors.data());
}

void VulkanCommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    // Switching framebuffers ends the open pass, and the next draw opens one on the new
    // framebuffer.
    closeRenderPass();
    targetFramebuffer_ = static_cast<const VulkanFramebuffer*>(framebuffer);
}

void VulkanCommandList::setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    vkCmdSetDepthBias(commandBuffer_, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                                       std::uint32_t queryCount) {
    vkCmdResetQueryPool(commandBuffer_, static_cast<const VulkanQueryPool*>(queryPool)->queryPool(), queryFirstIndex,
                        queryCount);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) {
    // The timestamp is written once all previous commands reach the bottom of the pipe.
    vkCmdWriteTimestamp(commandBuffer_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                        static_cast<const VulkanQueryPool*>(queryPool)->queryPool(), queryIndex);
}

}  // namespace tessel
