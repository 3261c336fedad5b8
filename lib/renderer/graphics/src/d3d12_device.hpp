/*
 * Declares the Direct3D 12 implementation of RenderDevice: its create calls build back-end objects
 * over this device, and its accessors hand those objects the native device, adapter, memory
 * allocator and the four descriptor heap allocators they draw from. The device owns the
 * allocators, heaps, ray-tracing layouts and GPU-upload pool through unique_ptr, while the COM
 * interfaces are held as raw pointers. The uma_ flag links createBuffer and createPool: it routes
 * GPU-upload buffers into gpuUploadPool_ and is handed to each pool. The ray-tracing info calls
 * query sizes through device5_, so they still fill an info, with zero sizes, when that interface
 * is null.
 */
#pragma once

#include <array>
#include <memory>
#include <string>

#include "d3d12_descriptor_heap_allocator.hpp"
#include "d3d12_dxgi.hpp"
#include "d3d12_memory_allocator.hpp"
#include "d3d12_raytracing_api.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Interface;

class D3D12Device final : public RenderDevice {
public:
    // The descriptor heaps the device owns, in the order they are made.
    static constexpr std::uint32_t VIEW_HEAP_SIZE = 65536;
    static constexpr std::uint32_t SAMPLER_HEAP_SIZE = 1024;
    static constexpr std::uint32_t TARGET_HEAP_SIZE = 16384;
    static constexpr std::uint32_t DEPTH_TARGET_HEAP_SIZE = 16384;

    D3D12Device(D3D12Interface* renderInterface, const std::string& preferredDeviceName);
    ~D3D12Device() override;

    // Each create call returns a new object that only the caller owns; the device keeps no pointer
    // to it, so its lifetime is the caller's to manage.
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) override;
    // Fills info with the scratch and result sizes and the data a build of these meshes needs; it
    // records no GPU work.
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                   std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    // descriptorSets is read by set index, once per view table of the pipeline's layout, and may
    // be null to leave every root argument zero.
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const RenderDeviceDescription& getDescription() const override { return description_; }
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;

    // These return the stored pointers without AddRef, so callers borrow them and must not Release
    // them.
    ID3D12Device* device() const { return device_; }
    // The device's ray-tracing interfaces; null where the device has no ray tracing (vkd3d
    // has none) or cannot grow state objects.
    ID3D12Device5* device5() const { return device5_; }
    ID3D12Device7* device7() const { return device7_; }
    IDXGIAdapter1* adapter() const { return adapter_; }
    D3D12Interface* renderInterface() const { return renderInterface_; }
    // These dereference owned pointers, so they may be called only once those members are set.
    D3D12MemoryAllocator& allocator() { return *allocator_; }
    D3D12DescriptorHeapAllocator& viewHeap() { return *viewHeap_; }
    D3D12DescriptorHeapAllocator& samplerHeap() { return *samplerHeap_; }
    D3D12DescriptorHeapAllocator& targetHeap() { return *targetHeap_; }
    D3D12DescriptorHeapAllocator& depthTargetHeap() { return *depthTargetHeap_; }
    // createBuffer takes GPU-upload buffers from this pool only when uma_ is true.
    RenderPool* gpuUploadPool() const { return gpuUploadPool_.get(); }
    const RenderPipelineLayout* rayTracingGlobalLayout() const { return rayTracingGlobalLayout_.get(); }
    const RenderPipelineLayout* rayTracingLocalLayout() const { return rayTracingLocalLayout_.get(); }
    std::uint64_t timestampFrequency() const { return timestampFrequency_; }
    bool uma() const { return uma_; }

private:
    bool chooseAdapter(const std::string& preferredDeviceName);
    void readTimestampFrequency();

    D3D12Interface* renderInterface_;
    ID3D12Device* device_ = nullptr;
    ID3D12Device5* device5_ = nullptr;
    ID3D12Device7* device7_ = nullptr;
    IDXGIAdapter1* adapter_ = nullptr;
    std::unique_ptr<D3D12MemoryAllocator> allocator_;
    std::unique_ptr<RenderPipelineLayout> rayTracingGlobalLayout_;
    std::unique_ptr<RenderPipelineLayout> rayTracingLocalLayout_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> viewHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> samplerHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> targetHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> depthTargetHeap_;
    std::unique_ptr<RenderPool> gpuUploadPool_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    // Starts at 1, not 0, so it is never zero before readTimestampFrequency sets it.
    std::uint64_t timestampFrequency_ = 1;
    // False until set; while false, createBuffer gives GPU-upload buffers no pool and createPool
    // passes false to each pool.
    bool uma_ = false;
};

}  // namespace tessel
