#pragma once
// Device memory for buffers and images: a memory type chosen by required and preferred
// property flags, large blocks shared by many allocations, dedicated memory on request,
// and pools of blocks with their own limits. Mapping is counted per block, so several
// allocations of one block can be mapped at once.

#include <volk.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "memory/block_suballocator.hpp"

namespace tessel {

struct GpuMemoryUsage {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    VkMemoryPropertyFlags notPreferred = 0;
};

struct GpuMemoryPool;
struct GpuMemoryBlock;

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

struct GpuAllocation {
    GpuMemoryBlock* block = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    explicit operator bool() const { return block != nullptr; }
    VkDeviceMemory memory() const;
    const GpuMemoryPool* pool() const;
    bool dedicated() const;
};

struct GpuPoolDesc {
    std::uint32_t memoryType = 0;
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0;  // 0: no limit
    bool linear = false;
};

class GpuMemoryAllocator {
public:
    GpuMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress);
    ~GpuMemoryAllocator();
    GpuMemoryAllocator(const GpuMemoryAllocator&) = delete;
    GpuMemoryAllocator& operator=(const GpuMemoryAllocator&) = delete;

    const VkPhysicalDeviceMemoryProperties& memoryProperties() const { return memoryProperties_; }
    std::uint64_t blockSize(std::uint32_t memoryType) const;

    // The allowed type with all required flags and the best match of the preferences.
    std::optional<std::uint32_t> findMemoryType(std::uint32_t typeBits, const GpuMemoryUsage& usage) const;

    VkResult createPool(const GpuPoolDesc& desc, GpuMemoryPool** pool);
    void destroyPool(GpuMemoryPool* pool);
    std::size_t blockCount(const GpuMemoryPool* pool);

    VkResult allocate(const GpuAllocationRequest& request, GpuAllocation* allocation);
    void free(GpuAllocation& allocation);
    VkResult map(const GpuAllocation& allocation, void** data);
    void unmap(const GpuAllocation& allocation);

    // Creates the resource, allocates its memory and binds it; on failure nothing is left.
    VkResult createBuffer(const VkBufferCreateInfo& info, const GpuAllocationOptions& options,
                          std::uint64_t minAlignment, VkBuffer* buffer, GpuAllocation* allocation);
    VkResult createImage(const VkImageCreateInfo& info, const GpuAllocationOptions& options, VkImage* image,
                         GpuAllocation* allocation);
    void destroyBuffer(VkBuffer buffer, GpuAllocation& allocation);
    void destroyImage(VkImage image, GpuAllocation& allocation);

private:
    // Allocates for the request's buffer or image and binds the memory to it.
    VkResult allocateAndBind(GpuAllocationRequest request, bool requiresDedicated, GpuAllocation* allocation);
    VkResult allocateDedicated(const GpuAllocationRequest& request, std::uint32_t memoryType, GpuMemoryPool* pool,
                               GpuAllocation* allocation);
    VkResult allocateFromBlocks(std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks, std::uint32_t memoryType,
                                std::uint64_t blockSize, std::uint32_t maxBlockCount, bool linear, GpuMemoryPool* pool,
                                const GpuAllocationRequest& request, GpuAllocation* allocation);
    VkResult allocateMemory(std::uint64_t size, std::uint32_t memoryType, const void* next, VkDeviceMemory* memory);
    void releaseBlockIfSpare(GpuMemoryBlock* block);

    VkDevice device_;
    bool bufferDeviceAddress_;
    VkPhysicalDeviceMemoryProperties memoryProperties_{};
    std::uint64_t granularity_ = 1;
    std::mutex mutex_;
    std::vector<std::vector<std::unique_ptr<GpuMemoryBlock>>> blocksByType_;
    std::vector<std::unique_ptr<GpuMemoryBlock>> dedicatedBlocks_;
    std::vector<std::unique_ptr<GpuMemoryPool>> pools_;
};

}  // namespace tessel
