/*
 * Declares the Vulkan back end's command list, which turns the render interface's calls into
 * commands on a single VkCommandBuffer. It also declares two helpers that give the image aspect
 * and the single subresource layer that copies and resolves address. State is shared across calls
 * through the private fields: the current framebuffer, one layout per bind point and the open
 * render pass. Clears go through clearAttachment, which calls openRenderPass. The texture copy,
 * resolve, ray-dispatch and acceleration-structure build paths call closeRenderPass before they
 * record, because Vulkan allows those commands only outside a render pass.
 */
#pragma once

#include <volk.h>

#include "tessel/render_interface.hpp"

namespace tessel {

// Forward declarations are enough here because the header uses these types only through pointers
// and references; the source files include their full headers.
class VulkanCommandQueue;
class VulkanFramebuffer;
class VulkanPipelineLayout;
class VulkanTexture;

// The aspect barriers, copies and resolves address: depth (and stencil for the
// depth-stencil format) for depth targets, colour for every other texture.
VkImageAspectFlags textureAspectOf(const RenderTextureDesc& desc);
// Always a single layer: the given mip and array index, with the aspect from textureAspectOf, so
// every copy or resolve region built from it touches one slice of one mip.
VkImageSubresourceLayers layersOf(const VulkanTexture& texture, std::uint32_t mipLevel, std::uint32_t arrayIndex);

// Records into one command buffer from a pool of its own, so recording needs no lock.
// Render passes open lazily at the first draw or clear after the framebuffer is set, and
// close at a barrier, a copy, a resolve, a framebuffer change or the end.
class VulkanCommandList final : public RenderCommandList {
public:
    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarrierCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;

    void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                  std::uint32_t threadGroupCountZ) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const RenderRect* scissorRects, std::uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                    std::uint32_t clearRectCount) override;
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const RenderRect* clearRects, std::uint32_t clearRectCount) override;
    // Which transfer is recorded depends on the two location types: buffer footprint to texture,
    // texture to buffer footprint, or texture to texture for any other pairing.
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                           std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                           const RenderBox* srcBox) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    // Forwards to resolveTextureRegion with the destination origin at zero, no source rectangle
    // and the average mode.
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                        std::uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) override;
    void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   RenderBufferReference shaderBindingTable,
                   const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) override;
    void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                            RenderBufferReference scratchBuffer,
                            const RenderBottomLevelASBuildInfo& buildInfo) override;
    void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                         RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                         const RenderTopLevelASBuildInfo& buildInfo) override;

    // Handle of the buffer this list records into, for other back-end code to use; it holds
    // VK_NULL_HANDLE until it is assigned, per the member default.
    VkCommandBuffer commandBuffer() const { return commandBuffer_; }

private:
    // clearAttachment calls openRenderPass before recording, and the shown copy, resolve,
    // ray-dispatch and build methods call closeRenderPass before recording.
    void openRenderPass();
    void closeRenderPass();
    // pushConstants and bindDescriptorSet take the layout, and the stage mask or bind point, as
    // arguments rather than reading the active-layout fields, so one body can serve compute and
    // graphics alike.
    void pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags stageMask, std::uint32_t rangeIndex,
                       const void* data, std::uint32_t offset, std::uint32_t size);
    void bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                           RenderDescriptorSet* descriptorSet, std::uint32_t setIndex);
    // Records the clear when at least one rectangle reaches the target.
    void clearAttachment(const VkClearAttachment& attachment, const RenderRect* clearRects,
                         std::uint32_t clearRectCount);
    // The region between a buffer footprint and a texture subresource; block-compressed
    // textures round the footprint's rows up to whole blocks.
    static VkBufferImageCopy footprintCopyOf(const RenderTextureCopyLocation& footprintLocation,
                                             const RenderTextureCopyLocation& textureLocation, VkOffset3D imageOffset);
    // Framebuffer size, or the largest extent when no framebuffer is set.
    VkExtent2D targetExtent() const;

    VulkanCommandQueue* queue_;
    VkCommandPool commandPool_ = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
    // Null until a framebuffer is set; clearAttachment clips every rectangle to targetExtent, so
    // while this is null the clip bound is the largest extent rather than a real target size.
    const VulkanFramebuffer* targetFramebuffer_ = nullptr;
    // Compute and graphics keep separate layouts because Vulkan binds descriptor sets and
    // pipelines per bind point, so setting one must not disturb the other.
    const VulkanPipelineLayout* activeComputeLayout_ = nullptr;
    const VulkanPipelineLayout* activeGraphicsLayout_ = nullptr;
    // Starts as VK_NULL_HANDLE, so a new list begins outside any render pass.
    VkRenderPass activeRenderPass_ = VK_NULL_HANDLE;
};

}  // namespace tessel
