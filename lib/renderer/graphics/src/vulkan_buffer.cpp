/*
 * Creates Vulkan buffers through the shared allocator. bufferUsageOf turns the renderer's buffer
 * flags and heap type into VkBufferUsageFlags. The constructor picks the memory usage, pool and
 * alignment and asks the allocator to create, allocate and bind in one call, and the destructor
 * hands both buffer and memory back. Mapping also goes through the allocator, and formatted views
 * wrap a VkBufferView over the whole buffer.
 */
#include "vulkan_buffer.hpp"

#include "tessel/vulkan_format.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_memory_usage.hpp"
#include "vulkan_pool.hpp"

namespace tessel {
namespace {

// Buffers with any of these flags get the device-address usage bit, but only on devices that
// support buffer device addresses.
constexpr RenderBufferFlags deviceAddressFlags = RenderBufferFlag::CONSTANT | RenderBufferFlag::ACCELERATION_STRUCTURE |
                                                 RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT |
                                                 RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                                                 RenderBufferFlag::SHADER_BINDING_TABLE;

}  // namespace

VkBufferUsageFlags bufferUsageOf(RenderBufferFlags flags, RenderHeapType heapType, bool bufferDeviceAddress) {
    VkBufferUsageFlags usage = 0;
    if (flags & RenderBufferFlag::VERTEX) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::INDEX) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & RenderBufferFlag::CONSTANT) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (flags & RenderBufferFlag::FORMATTED) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (flags & RenderBufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    }
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    // Scratch memory for acceleration-structure builds is used as a storage buffer.
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & RenderBufferFlag::SHADER_BINDING_TABLE) usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    if (bufferDeviceAddress && (flags & deviceAddressFlags)) usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    // The heap type decides the copy directions: default and GPU-upload buffers can be copied both
    // ways, upload buffers only from and readback buffers only to. Other heap types add no
    // transfer bits.
    switch (heapType) {
        case RenderHeapType::DEFAULT:
        case RenderHeapType::GPU_UPLOAD:
            usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
            break;
        case RenderHeapType::UPLOAD:
            usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
            break;
        case RenderHeapType::READBACK:
            usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
            break;
        default:
            break;
    }
    return usage;
}

VulkanBuffer::VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = desc.size;
    info.usage = bufferUsageOf(desc.flags, desc.heapType, device->getCapabilities().bufferDeviceAddress);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;

    GpuAllocationOptions options;
    options.usage = memoryUsageOf(desc.heapType);
    // pool() is only called on a non-null pool; without a pool the allocator chooses the memory
    // type itself.
    options.pool = pool != nullptr ? pool->pool() : nullptr;
    // Committed buffers ask for a dedicated allocation.
    options.dedicated = desc.committed;
    std::uint64_t alignment = 0;
    // Shader binding tables must start at the device's shader-group base alignment; any other
    // buffer passes 0 and keeps the driver's alignment.
    if (desc.flags & RenderBufferFlag::SHADER_BINDING_TABLE) {
        alignment = device->rayTracingPipelineProperties().shaderGroupBaseAlignment;
    }
    // A failure is only reported. buffer_ is then VK_NULL_HANDLE, which the destructor checks.
    vkSucceeded(device->allocator().createBuffer(info, options, alignment, &buffer_, &allocation_),
                "GpuMemoryAllocator::createBuffer");
}

VulkanBuffer::~VulkanBuffer() {
    if (buffer_ != VK_NULL_HANDLE) device_->allocator().destroyBuffer(buffer_, allocation_);
}

// The subresource and read range are ignored and the whole allocation is mapped; without an
// allocation the result is nullptr.
void* VulkanBuffer::map(std::uint32_t, const RenderRange*) {
    if (!allocation_) return nullptr;
    void* data = nullptr;
    if (!vkSucceeded(device_->allocator().map(allocation_, &data), "GpuMemoryAllocator::map")) return nullptr;
    return data;
}

void VulkanBuffer::unmap(std::uint32_t, const RenderRange*) {
    if (allocation_) device_->allocator().unmap(allocation_);
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(this, format);
}

// Needs the device-address usage bit, which bufferUsageOf sets only for flags in
// deviceAddressFlags on capable devices.
std::uint64_t VulkanBuffer::getDeviceAddress() const {
    VkBufferDeviceAddressInfo info{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    info.buffer = buffer_;
    return vkGetBufferDeviceAddress(device_->device(), &info);
}

VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format) : buffer_(buffer) {
    VkBufferViewCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer->buffer();
    info.format = toVk(format);
    info.offset = 0;
    // The view spans the whole buffer from offset 0.
    info.range = buffer->desc().size;
    // On failure view_ stays VK_NULL_HANDLE, so the destructor skips it.
    if (!vkSucceeded(vkCreateBufferView(buffer->device()->device(), &info, nullptr, &view_), "vkCreateBufferView")) {
        view_ = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (view_ != VK_NULL_HANDLE) vkDestroyBufferView(buffer_->device()->device(), view_, nullptr);
}

}  // namespace tessel
