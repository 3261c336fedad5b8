#include "memory/gpu_memory_allocator.hpp"

#include <algorithm>
#include <bit>

namespace tessel {

struct GpuMemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint32_t memoryType = 0;
    BlockSuballocator space;
    GpuMemoryPool* pool = nullptr;
    bool dedicated = false;
    std::uint32_t mapCount = 0;
    std::uint8_t* mapped = nullptr;
};

struct GpuMemoryPool {
    GpuPoolDesc desc;
    std::uint64_t blockSize = 0;
    std::vector<std::unique_ptr<GpuMemoryBlock>> blocks;
};

VkDeviceMemory GpuAllocation::memory() const { return block ? block->memory : VK_NULL_HANDLE; }
const GpuMemoryPool* GpuAllocation::pool() const { return block ? block->pool : nullptr; }
bool GpuAllocation::dedicated() const { return block && block->dedicated; }

namespace {

constexpr std::uint64_t largeHeapBlockSize = 64ull << 20;
constexpr std::uint64_t smallHeapLimit = 1ull << 30;

}  // namespace

GpuMemoryAllocator::GpuMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress)
    : device_(device), bufferDeviceAddress_(bufferDeviceAddress) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties_);
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    granularity_ = std::max<std::uint64_t>(properties.limits.bufferImageGranularity, 1);
    blocksByType_.resize(memoryProperties_.memoryTypeCount);
}

GpuMemoryAllocator::~GpuMemoryAllocator() {
    const auto release = [this](std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks) {
        for (auto& block : blocks) vkFreeMemory(device_, block->memory, nullptr);
        blocks.clear();
    };
    for (auto& blocks : blocksByType_) release(blocks);
    for (auto& pool : pools_) release(pool->blocks);
    release(dedicatedBlocks_);
}

std::uint64_t GpuMemoryAllocator::blockSize(std::uint32_t memoryType) const {
    const std::uint64_t heapSize =
        memoryProperties_.memoryHeaps[memoryProperties_.memoryTypes[memoryType].heapIndex].size;
    const std::uint64_t size = heapSize <= smallHeapLimit ? heapSize / 8 : largeHeapBlockSize;
    return std::max(size / granularity_ * granularity_, granularity_);
}

std::optional<std::uint32_t> GpuMemoryAllocator::findMemoryType(std::uint32_t typeBits,
                                                                const GpuMemoryUsage& usage) const {
    std::optional<std::uint32_t> best;
    int bestCost = 0;
    for (std::uint32_t i = 0; i < memoryProperties_.memoryTypeCount; ++i) {
        const VkMemoryPropertyFlags flags = memoryProperties_.memoryTypes[i].propertyFlags;
        if ((typeBits & (1u << i)) == 0 || (flags & usage.required) != usage.required) continue;
        const int cost = std::popcount(usage.preferred & ~flags) + std::popcount(usage.notPreferred & flags);
        if (!best || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

VkResult GpuMemoryAllocator::allocateMemory(std::uint64_t size, std::uint32_t memoryType, const void* next,
                                            VkDeviceMemory* memory) {
    VkMemoryAllocateFlagsInfo flagsInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    flagsInfo.pNext = next;
    flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.pNext = bufferDeviceAddress_ ? &flagsInfo : next;
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    return vkAllocateMemory(device_, &info, nullptr, memory);
}

VkResult GpuMemoryAllocator::createPool(const GpuPoolDesc& desc, GpuMemoryPool** pool) {
    if (desc.memoryType >= memoryProperties_.memoryTypeCount) return VK_ERROR_FEATURE_NOT_PRESENT;
    auto made = std::make_unique<GpuMemoryPool>();
    made->desc = desc;
    made->blockSize = blockSize(desc.memoryType);
    for (std::uint32_t i = 0; i < desc.minBlockCount; ++i) {
        VkDeviceMemory memory;
        const VkResult result = allocateMemory(made->blockSize, desc.memoryType, nullptr, &memory);
        if (result != VK_SUCCESS) {
            for (auto& block : made->blocks) vkFreeMemory(device_, block->memory, nullptr);
            return result;
        }
        made->blocks.push_back(std::make_unique<GpuMemoryBlock>(GpuMemoryBlock{
            memory, desc.memoryType, BlockSuballocator(made->blockSize, granularity_, desc.linear), made.get()}));
    }
    std::lock_guard lock(mutex_);
    *pool = made.get();
    pools_.push_back(std::move(made));
    return VK_SUCCESS;
}

void GpuMemoryAllocator::destroyPool(GpuMemoryPool* pool) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(pools_.begin(), pools_.end(), [pool](const auto& p) { return p.get() == pool; });
    if (found == pools_.end()) return;
    for (auto& block : pool->blocks) vkFreeMemory(device_, block->memory, nullptr);
    pools_.erase(found);
}

std::size_t GpuMemoryAllocator::blockCount(const GpuMemoryPool* pool) {
    std::lock_guard lock(mutex_);
    return pool->blocks.size();
}

VkResult GpuMemoryAllocator::allocate(const GpuAllocationRequest& request, GpuAllocation* allocation) {
    GpuMemoryPool* pool = request.options.pool;
    std::uint32_t memoryType;
    if (pool != nullptr) {
        memoryType = pool->desc.memoryType;
        if ((request.requirements.memoryTypeBits & (1u << memoryType)) == 0) return VK_ERROR_FEATURE_NOT_PRESENT;
    } else {
        const auto found = findMemoryType(request.requirements.memoryTypeBits, request.options.usage);
        if (!found) return VK_ERROR_FEATURE_NOT_PRESENT;
        memoryType = *found;
    }
    if (request.requirements.size == 0) return VK_ERROR_INITIALIZATION_FAILED;

    std::lock_guard lock(mutex_);
    if (request.options.dedicated) return allocateDedicated(request, memoryType, pool, allocation);
    if (pool != nullptr) {
        return allocateFromBlocks(pool->blocks, memoryType, pool->blockSize, pool->desc.maxBlockCount,
                                  pool->desc.linear, pool, request, allocation);
    }
    const std::uint64_t size = blockSize(memoryType);
    if (request.requirements.size > size / 2) return allocateDedicated(request, memoryType, nullptr, allocation);
    return allocateFromBlocks(blocksByType_[memoryType], memoryType, size, 0, false, nullptr, request, allocation);
}

VkResult GpuMemoryAllocator::allocateDedicated(const GpuAllocationRequest& request, std::uint32_t memoryType,
                                               GpuMemoryPool* pool, GpuAllocation* allocation) {
    VkMemoryDedicatedAllocateInfo dedicatedInfo{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    dedicatedInfo.buffer = request.dedicatedBuffer;
    dedicatedInfo.image = request.dedicatedImage;
    const bool forResource = request.dedicatedBuffer != VK_NULL_HANDLE || request.dedicatedImage != VK_NULL_HANDLE;
    const std::uint64_t size = request.requirements.size;
    VkDeviceMemory memory;
    const VkResult result = allocateMemory(size, memoryType, forResource ? &dedicatedInfo : nullptr, &memory);
    if (result != VK_SUCCESS) return result;
    auto block = std::make_unique<GpuMemoryBlock>(
        GpuMemoryBlock{memory, memoryType, BlockSuballocator(size, 1, false), pool, true});
    block->space.allocate(size, 1, request.tiling);
    *allocation = GpuAllocation{block.get(), 0, size};
    dedicatedBlocks_.push_back(std::move(block));
    return VK_SUCCESS;
}

VkResult GpuMemoryAllocator::allocateFromBlocks(std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks,
                                                std::uint32_t memoryType, std::uint64_t blockSize,
                                                std::uint32_t maxBlockCount, bool linear, GpuMemoryPool* pool,
                                                const GpuAllocationRequest& request, GpuAllocation* allocation) {
    const VkMemoryRequirements& requirements = request.requirements;
    if (requirements.size > blockSize) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    for (auto& block : blocks) {
        if (auto offset = block->space.allocate(requirements.size, requirements.alignment, request.tiling)) {
            *allocation = GpuAllocation{block.get(), *offset, requirements.size};
            return VK_SUCCESS;
        }
    }
    if (maxBlockCount != 0 && blocks.size() >= maxBlockCount) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    VkDeviceMemory memory;
    const VkResult result = allocateMemory(blockSize, memoryType, nullptr, &memory);
    if (result != VK_SUCCESS) return result;
    auto block = std::make_unique<GpuMemoryBlock>(
        GpuMemoryBlock{memory, memoryType, BlockSuballocator(blockSize, granularity_, linear), pool});
    const auto offset = block->space.allocate(requirements.size, requirements.alignment, request.tiling);
    *allocation = GpuAllocation{block.get(), *offset, requirements.size};
    blocks.push_back(std::move(block));
    return VK_SUCCESS;
}

void GpuMemoryAllocator::free(GpuAllocation& allocation) {
    if (!allocation) return;
    std::lock_guard lock(mutex_);
    allocation.block->space.free(allocation.offset);
    releaseBlockIfSpare(allocation.block);
    allocation = GpuAllocation{};
}

// An empty block is kept while it is a pool's only way to its minimum block count, or
// the one spare block of its memory type; any other empty block goes back to the driver.
void GpuMemoryAllocator::releaseBlockIfSpare(GpuMemoryBlock* block) {
    if (!block->space.empty()) return;
    std::vector<std::unique_ptr<GpuMemoryBlock>>* owner;
    bool keep;
    if (block->dedicated) {
        owner = &dedicatedBlocks_;
        keep = false;
    } else if (block->pool != nullptr) {
        owner = &block->pool->blocks;
        keep = owner->size() <= block->pool->desc.minBlockCount;
    } else {
        owner = &blocksByType_[block->memoryType];
        keep = std::none_of(owner->begin(), owner->end(),
                            [block](const auto& other) { return other.get() != block && other->space.empty(); });
    }
    if (keep) return;
    vkFreeMemory(device_, block->memory, nullptr);
    owner->erase(std::find_if(owner->begin(), owner->end(), [block](const auto& b) { return b.get() == block; }));
}

VkResult GpuMemoryAllocator::map(const GpuAllocation& allocation, void** data) {
    std::lock_guard lock(mutex_);
    GpuMemoryBlock& block = *allocation.block;
    if (block.mapCount == 0) {
        void* mapped = nullptr;
        const VkResult result = vkMapMemory(device_, block.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        if (result != VK_SUCCESS) return result;
        block.mapped = static_cast<std::uint8_t*>(mapped);
    }
    ++block.mapCount;
    *data = block.mapped + allocation.offset;
    return VK_SUCCESS;
}

void GpuMemoryAllocator::unmap(const GpuAllocation& allocation) {
    std::lock_guard lock(mutex_);
    GpuMemoryBlock& block = *allocation.block;
    if (block.mapCount == 0) return;
    if (--block.mapCount == 0) {
        vkUnmapMemory(device_, block.memory);
        block.mapped = nullptr;
    }
}

VkResult GpuMemoryAllocator::allocateAndBind(GpuAllocationRequest request, bool requiresDedicated,
                                             GpuAllocation* allocation) {
    request.options.dedicated = request.options.dedicated || requiresDedicated;
    VkResult result = allocate(request, allocation);
    if (result != VK_SUCCESS) return result;
    result = request.dedicatedBuffer != VK_NULL_HANDLE
                 ? vkBindBufferMemory(device_, request.dedicatedBuffer, allocation->memory(), allocation->offset)
                 : vkBindImageMemory(device_, request.dedicatedImage, allocation->memory(), allocation->offset);
    if (result != VK_SUCCESS) free(*allocation);
    return result;
}

VkResult GpuMemoryAllocator::createBuffer(const VkBufferCreateInfo& info, const GpuAllocationOptions& options,
                                          std::uint64_t minAlignment, VkBuffer* buffer, GpuAllocation* allocation) {
    VkResult result = vkCreateBuffer(device_, &info, nullptr, buffer);
    if (result != VK_SUCCESS) {
        *buffer = VK_NULL_HANDLE;
        return result;
    }
    VkBufferMemoryRequirementsInfo2 requirementsInfo{VK_STRUCTURE_TYPE_BUFFER_MEMORY_REQUIREMENTS_INFO_2};
    requirementsInfo.buffer = *buffer;
    VkMemoryDedicatedRequirements dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS};
    VkMemoryRequirements2 requirements{VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2, &dedicated};
    vkGetBufferMemoryRequirements2(device_, &requirementsInfo, &requirements);

    GpuAllocationRequest request{requirements.memoryRequirements, ResourceTiling::LINEAR, options, *buffer};
    request.requirements.alignment = std::max<std::uint64_t>(request.requirements.alignment, minAlignment);
    result = allocateAndBind(request, dedicated.requiresDedicatedAllocation, allocation);
    if (result != VK_SUCCESS) {
        vkDestroyBuffer(device_, *buffer, nullptr);
        *buffer = VK_NULL_HANDLE;
    }
    return result;
}

VkResult GpuMemoryAllocator::createImage(const VkImageCreateInfo& info, const GpuAllocationOptions& options,
                                         VkImage* image, GpuAllocation* allocation) {
    VkResult result = vkCreateImage(device_, &info, nullptr, image);
    if (result != VK_SUCCESS) {
        *image = VK_NULL_HANDLE;
        return result;
    }
    VkImageMemoryRequirementsInfo2 requirementsInfo{VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2};
    requirementsInfo.image = *image;
    VkMemoryDedicatedRequirements dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS};
    VkMemoryRequirements2 requirements{VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2, &dedicated};
    vkGetImageMemoryRequirements2(device_, &requirementsInfo, &requirements);

    const ResourceTiling tiling =
        info.tiling == VK_IMAGE_TILING_OPTIMAL ? ResourceTiling::OPTIMAL : ResourceTiling::LINEAR;
    const GpuAllocationRequest request{requirements.memoryRequirements, tiling, options, VK_NULL_HANDLE, *image};
    result = allocateAndBind(request, dedicated.requiresDedicatedAllocation, allocation);
    if (result != VK_SUCCESS) {
        vkDestroyImage(device_, *image, nullptr);
        *image = VK_NULL_HANDLE;
    }
    return result;
}

void GpuMemoryAllocator::destroyBuffer(VkBuffer buffer, GpuAllocation& allocation) {
    vkDestroyBuffer(device_, buffer, nullptr);
    free(allocation);
}

void GpuMemoryAllocator::destroyImage(VkImage image, GpuAllocation& allocation) {
    vkDestroyImage(device_, image, nullptr);
    free(allocation);
}

}  // namespace tessel
