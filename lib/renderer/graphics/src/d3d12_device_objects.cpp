// The device's create operations.
#include "d3d12_command_queue.hpp"
#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_framebuffer.hpp"
#include "d3d12_pipeline.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_query_pool.hpp"
#include "d3d12_resources.hpp"
#include "d3d12_sampler.hpp"

namespace tessel {

// Each create call here builds the back-end object from its arguments and returns it; none records
// the object in the device.
std::unique_ptr<RenderCommandQueue> D3D12Device::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<D3D12CommandQueue>(this, type);
}

// A pool is chosen only for GPU_UPLOAD on a UMA device; for example GPU_UPLOAD with uma_ false
// passes a null pool, the same as every other heap type. The static_cast assumes gpuUploadPool_
// holds a D3D12Pool.
std::unique_ptr<RenderBuffer> D3D12Device::createBuffer(const RenderBufferDesc& desc) {
    // On a UMA device GPU-upload buffers live in the device's pool of CPU-visible video memory.
    auto* pool =
        desc.heapType == RenderHeapType::GPU_UPLOAD && uma_ ? static_cast<D3D12Pool*>(gpuUploadPool_.get()) : nullptr;
    return std::make_unique<D3D12Buffer>(this, pool, desc);
}

// Textures made here always get a null pool.
std::unique_ptr<RenderTexture> D3D12Device::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<D3D12Texture>(this, nullptr, desc);
}

// Each pool gets the uma_ flag, the same flag that routes GPU-upload buffers in createBuffer.
std::unique_ptr<RenderPool> D3D12Device::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<D3D12Pool>(this, desc, uma_);
}

std::unique_ptr<RenderCommandFence> D3D12Device::createCommandFence() {
    return std::make_unique<D3D12CommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> D3D12Device::createCommandSemaphore() {
    return std::make_unique<D3D12CommandSemaphore>(this);
}
std::unique_ptr<RenderDescriptorSet> D3D12Device::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<D3D12DescriptorSet>(this, desc);
}
// Shaders and samplers are built from their arguments alone, without the device pointer the other
// objects take.
std::unique_ptr<RenderShader> D3D12Device::createShader(const void* data, std::uint64_t size,
                                                        const char* entryPointName, RenderShaderFormat format) {
    return std::make_unique<D3D12Shader>(data, size, entryPointName, format);
}
std::unique_ptr<RenderSampler> D3D12Device::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<D3D12Sampler>(desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<D3D12ComputePipeline>(this, desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<D3D12GraphicsPipeline>(this, desc);
}
std::unique_ptr<RenderPipelineLayout> D3D12Device::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<D3D12PipelineLayout>(this, desc);
}
std::unique_ptr<RenderFramebuffer> D3D12Device::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<D3D12Framebuffer>(this, desc);
}

// queryCount is passed through unchecked, so zero reaches the query pool as is.
std::unique_ptr<RenderQueryPool> D3D12Device::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<D3D12QueryPool>(this, queryCount);
}

}  // namespace tessel
