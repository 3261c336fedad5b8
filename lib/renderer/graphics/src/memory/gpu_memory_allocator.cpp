/*
 * Adapts the generic block allocator to Vulkan. The base class calls back into allocateBlock,
 * freeBlock, mapBlock and unmapBlock to obtain, release and map VkDeviceMemory, while blockSize
 * and findMemoryType decide how large blocks are and which memory type they come from. A resource
 * request flows from createBuffer or createImage through allocateAndBind and allocate to the base
 * allocate, which may in turn call allocateBlock. The memory is then bound to the resource while
 * the base class's block lock is held. Failures from the base class arrive as Failure values and
 * failureResult turns them into VkResult codes.
 */
#include "memory/gpu_memory_allocator.hpp"

#include <algorithm>
#include <bit>

namespace tessel {

namespace {

// Block size for memory types whose heap is larger than smallHeapLimit.
constexpr std::uint64_t largeHeapBlockSize = 64ull << 20;
// Heaps up to this size get blocks of one eighth of the heap instead of the fixed large block
// size.
constexpr std::uint64_t smallHeapLimit = 1ull << 30;

// Reads the device's buffer-image granularity; the max with 1 keeps it at least 1, which blockSize
// divides by.
std::uint64_t bufferImageGranularity(VkPhysicalDevice physicalDevice) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    return std::max<std::uint64_t>(properties.limits.bufferImageGranularity, 1);
}

}  // namespace

// The base is sized for every possible memory type index; memoryTypeExists narrows that to the
// types this device reports.
GpuMemoryAllocator::GpuMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress)
    : GpuBlockAllocator(VK_MAX_MEMORY_TYPES, bufferImageGranularity(physicalDevice)),
      device_(device),
      bufferDeviceAddress_(bufferDeviceAddress) {
    // The memory properties are read once here and used by blockSize, findMemoryType and
    // memoryTypeExists.
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties_);
}

// Releasing here rather than in the base destructor lets the base reach this class's freeBlock
// override, since virtual calls made from a base destructor no longer dispatch to the derived
// class.
GpuMemoryAllocator::~GpuMemoryAllocator() { releaseAll(); }

// Example: a 512 MiB heap is within smallHeapLimit and gets 64 MiB blocks, a 256 MiB heap gets 32
// MiB, and an 8 GiB heap gets the fixed 64 MiB. The result is rounded down to a multiple of the
// granularity and never falls below one granularity.
std::uint64_t GpuMemoryAllocator::blockSize(std::uint32_t memoryType) const {
    const std::uint64_t heapSize =
        memoryProperties_.memoryHeaps[memoryProperties_.memoryTypes[memoryType].heapIndex].size;
    const std::uint64_t size = heapSize <= smallHeapLimit ? heapSize / 8 : largeHeapBlockSize;
    return std::max(size / granularity() * granularity(), granularity());
}

// Only types allowed by typeBits that hold every required flag are considered. The cost counts the
// preferred flags a type lacks plus the unwanted flags it has, and the lowest cost wins. Because
// the comparison is strict, a tie keeps the lowest index, and with no candidate the result is
// empty.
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

// The pNext chain is built back to front. The optional dedicated info hangs behind the
// device-address flags when device addresses are enabled, or directly behind the allocate info
// otherwise.
std::int32_t GpuMemoryAllocator::allocateBlock(std::uint64_t size, std::uint32_t memoryType, const void* dedicatedFor,
                                               void** memory) {
    VkMemoryDedicatedAllocateInfo dedicatedInfo{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    const void* next = nullptr;
    if (dedicatedFor != nullptr) {
        // dedicatedFor is the DedicatedResource that allocate passes in, naming the single buffer
        // or image this block serves.
        const auto* resource = static_cast<const DedicatedResource*>(dedicatedFor);
        dedicatedInfo.buffer = resource->buffer;
        dedicatedInfo.image = resource->image;
        next = &dedicatedInfo;
    }
    VkMemoryAllocateFlagsInfo flagsInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    flagsInfo.pNext = next;
    flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.pNext = bufferDeviceAddress_ ? &flagsInfo : next;
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    VkDeviceMemory made = VK_NULL_HANDLE;
    const VkResult result = vkAllocateMemory(device_, &info, nullptr, &made);
    *memory = made;
    return result;
}

void GpuMemoryAllocator::freeBlock(void* memory) {
    vkFreeMemory(device_, static_cast<VkDeviceMemory>(memory), nullptr);
}

// Maps the whole block from offset 0.
std::int32_t GpuMemoryAllocator::mapBlock(void* memory, void** data) {
    return vkMapMemory(device_, static_cast<VkDeviceMemory>(memory), 0, VK_WHOLE_SIZE, 0, data);
}

void GpuMemoryAllocator::unmapBlock(void* memory) { vkUnmapMemory(device_, static_cast<VkDeviceMemory>(memory)); }

// Turns the base class's failure kinds into Vulkan result codes; any unlisted value falls through
// to VK_ERROR_UNKNOWN.
std::int32_t GpuMemoryAllocator::failureResult(Failure failure) const {
    switch (failure) {
        case Failure::NO_MEMORY_TYPE:
            return VK_ERROR_FEATURE_NOT_PRESENT;
        case Failure::OUT_OF_MEMORY:
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        case Failure::EMPTY_REQUEST:
            return VK_ERROR_INITIALIZATION_FAILED;
    }
    return VK_ERROR_UNKNOWN;
}

// With a pool, the pool's memory type is fixed and must be among the resource's allowed types;
// without a pool, findMemoryType picks the type. Either failure returns
// VK_ERROR_FEATURE_NOT_PRESENT, the same code as NO_MEMORY_TYPE.
VkResult GpuMemoryAllocator::allocate(const GpuAllocationRequest& request, GpuAllocation* allocation) {
    GpuBlockRequest block;
    GpuMemoryPool* pool = request.options.pool;
    std::uint32_t memoryType;
    if (pool != nullptr) {
        memoryType = poolMemoryType(pool);
        if ((request.requirements.memoryTypeBits & (1u << memoryType)) == 0) return VK_ERROR_FEATURE_NOT_PRESENT;
    } else {
        const auto found = findMemoryType(request.requirements.memoryTypeBits, request.options.usage);
        if (!found) return VK_ERROR_FEATURE_NOT_PRESENT;
        memoryType = *found;
    }
    // resource lives in this stack frame, so the dedicatedFor pointer is valid only during the
    // base allocate call below.
    const DedicatedResource resource{request.dedicatedBuffer, request.dedicatedImage};
    block.size = request.requirements.size;
    block.alignment = request.requirements.alignment;
    block.memoryType = memoryType;
    block.tiling = request.tiling;
    block.pool = pool;
    block.dedicated = request.options.dedicated;
    block.dedicatedFor =
        request.dedicatedBuffer != VK_NULL_HANDLE || request.dedicatedImage != VK_NULL_HANDLE ? &resource : nullptr;
    return static_cast<VkResult>(GpuBlockAllocator::allocate(block, allocation));
}

// request is taken by value so the dedicated flag can be forced on when the driver requires it,
// without changing the caller's request.
VkResult GpuMemoryAllocator::allocateAndBind(GpuAllocationRequest request, bool requiresDedicated,
                                             GpuAllocation* allocation) {
    request.options.dedicated = request.options.dedicated || requiresDedicated;
    VkResult result = allocate(request, allocation);
    if (result != VK_SUCCESS) return result;
    {
        // Binding happens while the base class's block lock is held, which serializes it with
        // other block operations.
        const std::unique_lock<std::mutex> lock = lockBlocks();
        // A request that names a buffer binds the buffer; any other request binds the image.
        result = request.dedicatedBuffer != VK_NULL_HANDLE
                     ? vkBindBufferMemory(device_, request.dedicatedBuffer, vulkanMemory(*allocation), allocation->offset)
                     : vkBindImageMemory(device_, request.dedicatedImage, vulkanMemory(*allocation), allocation->offset);
    }
    // A failed bind returns the memory, leaving the caller only the resource itself to destroy.
    if (result != VK_SUCCESS) free(*allocation);
    return result;
}

// minAlignment raises the driver's alignment, such as to a shader-group base alignment; 0 leaves
// it unchanged.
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
    // The dedicated structure chained into requirements reports whether the driver requires this
    // buffer to have its own allocation.
    vkGetBufferMemoryRequirements2(device_, &requirementsInfo, &requirements);

    GpuAllocationRequest request{requirements.memoryRequirements, ResourceTiling::LINEAR, options, *buffer};
    request.requirements.alignment = std::max<std::uint64_t>(request.requirements.alignment, minAlignment);
    result = allocateAndBind(request, dedicated.requiresDedicatedAllocation, allocation);
    if (result != VK_SUCCESS) {
        // The buffer is destroyed when allocation or binding fails, so a failure leaves neither
        // buffer nor memory behind.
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

    // Any tiling other than optimal is passed to the block allocator as linear.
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

// The resource is destroyed before its memory is freed, so memory is not released while it is
// still bound to a live resource.
void GpuMemoryAllocator::destroyBuffer(VkBuffer buffer, GpuAllocation& allocation) {
    vkDestroyBuffer(device_, buffer, nullptr);
    free(allocation);
}

void GpuMemoryAllocator::destroyImage(VkImage image, GpuAllocation& allocation) {
    vkDestroyImage(device_, image, nullptr);
    free(allocation);
}

}  // namespace tessel
