#pragma once
// The graphics-API abstraction: interfaces that hold no data. Every create operation
// returns an object the caller owns alone; objects keep plain pointers to the objects
// that made them, so a caller destroys every object before the one that made it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/render_binding_types.hpp"
#include "tessel/render_command_types.hpp"
#include "tessel/render_device_types.hpp"
#include "tessel/render_pipeline_types.hpp"
#include "tessel/render_raytracing_types.hpp"
#include "tessel/render_resource_types.hpp"
#include "tessel/render_swap_chain_types.hpp"

namespace tessel {

class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    // Null when the memory cannot be mapped.
    virtual void* map(std::uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    virtual void unmap(std::uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual void setName(const std::string& name) = 0;
    virtual std::uint64_t getDeviceAddress() const = 0;
    // Whether the GPU is done with the buffer. Callers wait for the queue that used it before
    // they read it, so a buffer is ready unless its back end says otherwise.
    virtual bool isReady() const { return true; }
};

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
};

class RenderTexture {
public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    virtual void setName(const std::string& name) = 0;
};

class RenderSampler {
public:
    virtual ~RenderSampler() = default;
};

// One descriptor at a time by flat index: the ranges' descriptors numbered one after
// another. A write with no object writes nothing.
class RenderDescriptorSet {
public:
    virtual ~RenderDescriptorSet() = default;
    // A size of 0 means the whole buffer.
    virtual void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize = 0,
                           const RenderBufferStructuredView* bufferStructuredView = nullptr,
                           const RenderBufferFormattedView* bufferFormattedView = nullptr) = 0;
    // A texture without a view is bound whole.
    virtual void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                            RenderTextureLayout textureLayout, const RenderTextureView* textureView = nullptr) = 0;
    virtual void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
};

class RenderFramebuffer {
public:
    virtual ~RenderFramebuffer() = default;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
};

// GPU timestamps in nanoseconds.
class RenderQueryPool {
public:
    virtual ~RenderQueryPool() = default;
    // Fetches every query's value; the values stay until the next call.
    virtual void queryResults() = 0;
    virtual const std::uint64_t* getResults() const = 0;
    virtual std::uint32_t getCount() const = 0;
};

class RenderShader {
public:
    virtual ~RenderShader() = default;
};

class RenderPipelineLayout {
public:
    virtual ~RenderPipelineLayout() = default;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;
    virtual void setName(const std::string& name) = 0;
    // Compute and graphics pipelines have one program, of index 0.
    virtual RenderPipelineProgram getProgram(const std::string& name) const = 0;
};

class RenderAccelerationStructure {
public:
    virtual ~RenderAccelerationStructure() = default;
};

class RenderPool {
public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
};

class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                          std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                          std::uint32_t textureBarrierCount) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                  std::uint64_t size) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;

    virtual void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                          std::uint32_t threadGroupCountZ) = 0;
    virtual void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                               std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) = 0;
    virtual void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                      std::uint32_t startInstanceLocation) = 0;
    virtual void setPipeline(const RenderPipeline* pipeline) = 0;
    virtual void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    // A size of 0 pushes the range's whole size; the offset is inside the range.
    virtual void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset = 0,
                                         std::uint32_t size = 0) = 0;
    virtual void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset = 0,
                                          std::uint32_t size = 0) = 0;
    virtual void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
    // The strides come from the pipeline; `inputSlots` are its input slots.
    virtual void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                                  const RenderInputSlot* inputSlots) = 0;
    virtual void setViewports(const RenderViewport* viewports, std::uint32_t count) = 0;
    virtual void setScissors(const RenderRect* scissorRects, std::uint32_t count) = 0;
    // Draws and clears render into the framebuffer set here.
    virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
    virtual void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;
    // No rectangles clear the whole attachment.
    virtual void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue,
                            const RenderRect* clearRects = nullptr, std::uint32_t clearRectCount = 0) = 0;
    virtual void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                            const RenderRect* clearRects = nullptr, std::uint32_t clearRectCount = 0) = 0;
    virtual void copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                   const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX = 0,
                                   std::uint32_t dstY = 0, std::uint32_t dstZ = 0,
                                   const RenderBox* srcBox = nullptr) = 0;
    virtual void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                      const RenderTexture* srcTexture, const RenderRect* srcRect,
                                      RenderResolveMode resolveMode) = 0;
    virtual void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                                std::uint32_t queryCount) = 0;
    virtual void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) = 0;

    // Ray tracing. Back ends without it record nothing.
    // Traces width x height x depth rays through the table's four regions.
    virtual void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                           RenderBufferReference shaderBindingTable,
                           const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) {
        (void)width, (void)height, (void)depth, (void)shaderBindingTable, (void)shaderBindingGroupsInfo;
    }
    virtual void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                    RenderBufferReference scratchBuffer,
                                    const RenderBottomLevelASBuildInfo& buildInfo) {
        (void)dstAccelerationStructure, (void)scratchBuffer, (void)buildInfo;
    }
    virtual void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                 RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                 const RenderTopLevelASBuildInfo& buildInfo) {
        (void)dstAccelerationStructure, (void)scratchBuffer, (void)instancesBuffer, (void)buildInfo;
    }
};

class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

// Presents rendered textures in a window. Each frame: acquireTexture, record into the
// texture (a barrier to COLOR_WRITE first, one to PRESENT last), submit waiting on the
// acquire semaphore, optionally wait(), then present. The textures belong to the swap chain
// and are replaced by every resize; each starts a resize in layout UNKNOWN.
class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;
    // True when the present was accepted.
    virtual bool present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                         std::uint32_t waitSemaphoreCount) = 0;
    // With `waitable`: blocks (briefly) until no more than the latency's presents are pending.
    virtual void wait() = 0;
    // Rebuilds the swap chain for the window's current size; false when the window is
    // empty or a step failed.
    virtual bool resize() = 0;
    // The window's size changed, there is no swap chain yet, or a vsync change is pending.
    virtual bool needsResize() const = 0;
    // Takes effect at the next resize.
    virtual void setVsyncEnabled(bool enabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual RenderTexture* getTexture(std::uint32_t textureIndex) const = 0;
    virtual std::uint32_t getTextureCount() const = 0;
    // Writes the index of the texture to draw into; the semaphore is signalled when it is free.
    virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) = 0;
    virtual RenderWindow* getWindow() const = 0;
    virtual bool isEmpty() const = 0;
    // The display's refresh rate in Hz; 0 when unknown.
    virtual std::uint32_t getRefreshRate() const = 0;
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
    // A swap chain that presents on this queue; it has no images before its first resize.
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) = 0;
    // Submits the closed lists after the waits, then signals the semaphores and the fence
    // (which may be null).
    virtual void executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                                     RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                                     RenderCommandSemaphore* const* signalSemaphores,
                                     std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) = 0;
    // Blocks until the fence's signalling submission has completed, then readies the
    // fence for the next one.
    virtual void waitForCommandFence(RenderCommandFence* fence) = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
    // A null entry point gives an empty name.
    virtual std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                                       RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) = 0;

    // Ray tracing, where getCapabilities().raytracing says the device has it; back ends
    // without it make nothing and leave the records as they are.
    // `previousPipeline`: an earlier ray-tracing pipeline to extend (Direct3D 12, with
    // `stateUpdateEnabled`), or null.
    virtual std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                     const RenderPipeline* previousPipeline) {
        (void)desc, (void)previousPipeline;
        return nullptr;
    }
    virtual std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) {
        (void)desc;
        return nullptr;
    }
    virtual void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                           std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
        (void)info, (void)meshes, (void)meshCount, (void)preferFastBuild, (void)preferFastTrace;
    }
    virtual void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                        std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
        (void)info, (void)instances, (void)instanceCount, (void)preferFastBuild, (void)preferFastTrace;
    }
    // `descriptorSets`: one set or null per set of the pipeline's layout (Direct3D 12 writes
    // their tables into every record as local root arguments; Vulkan ignores them).
    virtual void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                           const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets) {
        (void)info, (void)groups, (void)pipeline, (void)descriptorSets;
    }

    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    // The sample counts at which textures of the format can be render or depth targets.
    virtual RenderSampleCounts getSampleCountsSupported(RenderFormat format) const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // A GPU whose name equals the preferred name is taken at once, else the back end's
    // ranking decides. Null when no GPU qualifies or its device cannot be made.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) = 0;
    virtual const std::vector<std::string>& getDeviceNames() const = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

}  // namespace tessel
