/*
 * Declares the mapping from barrier requests to D3D12 resource states, and the D3D12 command list
 * that records render-interface calls onto an ID3D12GraphicsCommandList. The list is built for one
 * D3D12CommandQueue. Recording state is cached on the object between calls: bound layouts,
 * graphics pipeline, framebuffer target, active topology and stencil reference, and flags for
 * descriptor heaps and sample positions. The queue's executeCommandLists collects each list's
 * native list through commandList(), so recording must be finished before submission. The extra
 * interface levels, list1_ and list4_, sit beside list_ for calls the base list lacks.
 */
#pragma once

#include <cstdint>

#include "d3d12_raytracing_api.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

// Forward declarations are enough because the list only holds and passes pointers to these types.
class D3D12CommandQueue;
class D3D12Device;
class D3D12Framebuffer;
class D3D12GraphicsPipeline;
class D3D12PipelineLayout;
class D3D12Texture;

// The resource state a buffer moves to for use by `stages` with `access` (a buffer of the
// given flags).
D3D12_RESOURCE_STATES d3d12BufferBarrierState(RenderBufferFlags flags, RenderBarrierStages stages,
                                              RenderBufferAccessBits access);
// The resource state of a texture layout, for use by `stages`.
D3D12_RESOURCE_STATES d3d12TextureBarrierState(RenderTextureLayout layout, RenderBarrierStages stages,
                                               RenderTextureFlags flags);

// Records for one queue. A new list is closed until begin. Barriers move the resources'
// states; on a COPY queue they are only noted, as copy queues take no transitions.
class D3D12CommandList final : public RenderCommandList {
public:
    // D3D12CommandQueue::createCommandList passes the queue itself, so the list is tied to that
    // queue for its lifetime.
    explicit D3D12CommandList(D3D12CommandQueue* queue);
    ~D3D12CommandList() override;

    void begin() override;
    void end() override;
    // One `stages` mask applies to every barrier in both arrays; either array may be empty with
    // its count at zero.
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarrierCount) override;
    // Each reference is a buffer plus a byte offset, as gpuAddressOf reads it, and `size` bytes
    // are copied between the two offsets.
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                  std::uint32_t threadGroupCountZ) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    // baseVertexLocation is signed because it is added to every fetched index, so it may be
    // negative.
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    // rangeIndex picks a range of the compute layout set by setComputePipelineLayout, so that
    // layout must be set first.
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    // setIndex names a set slot of the layout set by setGraphicsPipelineLayout.
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    // `views` holds `viewCount` entries bound to consecutive slots starting at startSlot.
    void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const RenderRect* scissorRects, std::uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    // Records nothing, so any depth bias passed here has no effect on this list.
    void setDepthBias(float, float, float) override {}
    // attachmentIndex picks a color attachment of the framebuffer last set by setFramebuffer.
    void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                    std::uint32_t clearRectCount) override;
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const RenderRect* clearRects, std::uint32_t clearRectCount) override;
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                           std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                           const RenderBox* srcBox) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    // Records nothing; writeTimestamp is the only query call that reaches the list.
    void resetQueryPool(const RenderQueryPool*, std::uint32_t, std::uint32_t) override {}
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

    // Not part of the render interface; it is reached only through the concrete D3D12CommandList
    // type.
    void discardTexture(const RenderTexture* texture);
    // Binds the device's shader-visible view and sampler heaps once per recording.
    void checkDescriptorHeaps();

    // Read by D3D12CommandQueue::executeCommandLists to build the batch it submits.
    ID3D12GraphicsCommandList* commandList() const { return list_; }
    // The framebuffer from the last setFramebuffer call, or null before one.
    const D3D12Framebuffer* targetFramebuffer() const { return target_; }
    bool samplePositionsSet() const { return samplePositionsSet_; }

private:
    // Sample positions follow the texture; resetSamplePositions returns to the defaults.
    void applySamplePositions(const D3D12Texture* texture);
    void resetSamplePositions();
    void applyTargetSamplePositions();
    // The active graphics pipeline's topology and stencil reference, set only when they change.
    void applyPipelineDrawState();
    // Before and after a copy or resolve into `destination`.
    void beginTransfer(const RenderTexture* destination);
    // Must follow each beginTransfer, so the state it changed is restored.
    void endTransfer();

    // The queue passed at construction.
    D3D12CommandQueue* queue_;
    D3D12Device* device_;
    // Backs list_; list_, list1_ and list4_ stay null until they are set up.
    ID3D12CommandAllocator* allocator_ = nullptr;
    ID3D12GraphicsCommandList* list_ = nullptr;
    // A second interface level on the same list, for calls the base interface lacks.
    ID3D12GraphicsCommandList1* list1_ = nullptr;
    // Null where the list has no ray tracing.
    ID3D12GraphicsCommandList4* list4_ = nullptr;
    // Kept so clears and sample positions can refer to the current attachments.
    const D3D12Framebuffer* target_ = nullptr;
    const D3D12PipelineLayout* computeLayout_ = nullptr;
    const D3D12PipelineLayout* graphicsLayout_ = nullptr;
    // Source of the topology and stencil reference that applyPipelineDrawState compares against.
    const D3D12GraphicsPipeline* graphicsPipeline_ = nullptr;
    // Whether the target's sample positions are applied, so applyTargetSamplePositions can skip
    // repeats.
    bool targetSamplePositionsSet_ = false;
    // Set by checkDescriptorHeaps so the heaps are bound only once per recording.
    bool descriptorHeapsSet_ = false;
    bool samplePositionsSet_ = false;
    // Last topology and stencil reference sent to the list; a new value is recorded only when it
    // differs from these.
    std::uint32_t activeTopology_ = 0;
    std::uint32_t activeStencilReference_ = 0;
};

}  // namespace tessel
