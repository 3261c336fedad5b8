/*
 * Wraps one allocator memory pool. The constructor finds a memory type for the description's heap
 * type, copies the block limits and the algorithm choice into the pool description, and creates
 * the pool. Any failure leaves pool_ null, which the destructor checks. Buffers and textures made
 * here are handed this pool along with the device.
 */
#include "vulkan_pool.hpp"

#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_memory_usage.hpp"
#include "vulkan_texture.hpp"

namespace tessel {

VulkanPool::VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc) : device_(device) {
    GpuMemoryAllocator& allocator = device->allocator();
    // A mask of ~0u admits every memory type, so only the usage derived from heapType narrows the
    // choice.
    const auto memoryType = allocator.findMemoryType(~0u, memoryUsageOf(desc.heapType));
    if (!memoryType) {
        vkSucceeded(VK_ERROR_FEATURE_NOT_PRESENT, "GpuMemoryAllocator::findMemoryType");
        return;
    }
    GpuPoolDesc poolDesc;
    poolDesc.memoryType = *memoryType;
    poolDesc.minBlockCount = desc.minBlockCount;
    poolDesc.maxBlockCount = desc.maxBlockCount;
    poolDesc.linear = desc.useLinearAlgorithm;
    if (!vkSucceeded(allocator.createPool(poolDesc, &pool_), "GpuMemoryAllocator::createPool")) pool_ = nullptr;
}

VulkanPool::~VulkanPool() {
    if (pool_ != nullptr) device_->allocator().destroyPool(pool_);
}

std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(device_, this, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(device_, this, desc);
}

}  // namespace tessel
