/*
 * Declares the pool that creates buffers and textures against itself. pool() exposes the
 * underlying allocator pool, which is null when no memory type matched or pool creation failed.
 */
#pragma once

#include "memory/gpu_memory_allocator.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

class VulkanPool final : public RenderPool {
public:
    VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc);
    ~VulkanPool() override;

    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

    GpuMemoryPool* pool() const { return pool_; }

private:
    VulkanDevice* device_;
    GpuMemoryPool* pool_ = nullptr;
};

}  // namespace tessel
