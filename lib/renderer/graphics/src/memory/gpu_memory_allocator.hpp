#pragma once
// The Vulkan face of the allocator core: a memory type chosen by required and preferred
// property flags, VkDeviceMemory blocks, dedicated memory for the resource that asks for it,
// and resources created and bound in one call.

#include <volk.h>

#include <cstdint>
#include <optional>

#include "memory/gpu_block_allocator.hpp"

namespace tessel {

struct GpuMemoryUsage {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    VkMemoryPropertyFlags notPreferred = 0;
};

struct GpuAllocationOptions {
    GpuMemoryUsage usage;
    GpuMemoryPool* pool = nullptr;
    bool dedicated = false;
};

struct GpuAllocationRequest {
    VkMemoryRequirements requirements{};
    ResourceTiling tiling = ResourceTiling::LINEAR;
    GpuAllocationOptions options;
    // The resource the memory is for, when known; a dedicated allocation names it.
    VkBuffer dedicatedBuffer = VK_NULL_HANDLE;
    VkImage dedicatedImage = VK_NULL_HANDLE;
};

// The VkDeviceMemory an allocation lies in.
inline VkDeviceMemory vulkanMemory(const GpuAllocation& allocation) {
    return static_cast<VkDeviceMemory>(allocation.nativeMemory());
}

class GpuMemoryAllocator final : public GpuBlockAllocator {
public:
    GpuMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress);
    ~GpuMemoryAllocator() override;

    const VkPhysicalDeviceMemoryProperties& memoryProperties() const { return memoryProperties_; }
    std::uint64_t blockSize(std::uint32_t memoryType) const override;

    // The allowed type with all required flags and the best match of the preferences.
    std::optional<std::uint32_t> findMemoryType(std::uint32_t typeBits, const GpuMemoryUsage& usage) const;

    VkResult createPool(const GpuPoolDesc& desc, GpuMemoryPool** pool) {
        return static_cast<VkResult>(GpuBlockAllocator::createPool(desc, pool));
    }
    VkResult allocate(const GpuAllocationRequest& request, GpuAllocation* allocation);
    VkResult map(const GpuAllocation& allocation, void** data) {
        return static_cast<VkResult>(GpuBlockAllocator::map(allocation, data));
    }

    // Creates the resource, allocates its memory and binds it; on failure nothing is left.
    VkResult createBuffer(const VkBufferCreateInfo& info, const GpuAllocationOptions& options,
                          std::uint64_t minAlignment, VkBuffer* buffer, GpuAllocation* allocation);
    VkResult createImage(const VkImageCreateInfo& info, const GpuAllocationOptions& options, VkImage* image,
                         GpuAllocation* allocation);
    void destroyBuffer(VkBuffer buffer, GpuAllocation& allocation);
    void destroyImage(VkImage image, GpuAllocation& allocation);

private:
    // What a dedicated block is for.
    struct DedicatedResource {
        VkBuffer buffer;
        VkImage image;
    };

    bool memoryTypeExists(std::uint32_t memoryType) const override {
        return memoryType < memoryProperties_.memoryTypeCount;
    }
    std::int32_t allocateBlock(std::uint64_t size, std::uint32_t memoryType, const void* dedicatedFor,
                               void** memory) override;
    void freeBlock(void* memory) override;
    std::int32_t mapBlock(void* memory, void** data) override;
    void unmapBlock(void* memory) override;
    std::int32_t failureResult(Failure failure) const override;

    // Allocates for the request's buffer or image and binds the memory to it.
    VkResult allocateAndBind(GpuAllocationRequest request, bool requiresDedicated, GpuAllocation* allocation);

    VkDevice device_;
    bool bufferDeviceAddress_;
    VkPhysicalDeviceMemoryProperties memoryProperties_{};
};

}  // namespace tessel
