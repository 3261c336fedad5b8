/*
 * Turns a heap type into three memory property sets in GpuMemoryUsage's field order. UPLOAD and
 * READBACK both need host-visible coherent memory and differ only in which slot holds host-cached.
 * Any unlisted value gives all zero.
 */
#include "vulkan_memory_usage.hpp"

namespace tessel {

GpuMemoryUsage memoryUsageOf(RenderHeapType heapType) {
    constexpr VkMemoryPropertyFlags hostCoherent =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    switch (heapType) {
        case RenderHeapType::DEFAULT:
            return {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
        case RenderHeapType::UPLOAD:
            return {hostCoherent, 0, VK_MEMORY_PROPERTY_HOST_CACHED_BIT};
        case RenderHeapType::READBACK:
            return {hostCoherent, VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 0};
        case RenderHeapType::GPU_UPLOAD:
            return {hostCoherent | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 0};
        default:
            return {};
    }
}

}  // namespace tessel
