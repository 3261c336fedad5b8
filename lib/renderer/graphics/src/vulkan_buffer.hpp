/*
 * Declares the Vulkan buffer and its formatted view. The buffer owns its VkBuffer and its
 * allocation. The view keeps a pointer to the buffer and uses it to reach the device when the view
 * is destroyed, so the buffer must outlive its views.
 */
#pragma once

#include <volk.h>

#include "memory/gpu_memory_allocator.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;
class VulkanPool;

// The VkBufferUsageFlags a buffer of these flags is created with.
VkBufferUsageFlags bufferUsageOf(RenderBufferFlags flags, RenderHeapType heapType, bool bufferDeviceAddress);

class VulkanBuffer final : public RenderBuffer {
public:
    VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;

    void* map(std::uint32_t subresource, const RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    // Names are accepted and dropped.
    void setName(const std::string&) override {}
    std::uint64_t getDeviceAddress() const override;

    VkBuffer buffer() const { return buffer_; }
    const RenderBufferDesc& desc() const { return desc_; }
    const GpuAllocation& allocation() const { return allocation_; }
    VulkanDevice* device() const { return device_; }
    VulkanPool* pool() const { return pool_; }

    // The stages of the last barrier that touched the buffer, kept by the command lists.
    RenderBarrierStages barrierStages = RenderBarrierStage::NONE;

private:
    VulkanDevice* device_;
    VulkanPool* pool_;
    RenderBufferDesc desc_;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    // Filled by the allocator's createBuffer and returned through destroyBuffer in the destructor.
    GpuAllocation allocation_;
};

class VulkanBufferFormattedView final : public RenderBufferFormattedView {
public:
    VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;

    VkBufferView view() const { return view_; }

private:
    // Not owned; only used to reach the device.
    VulkanBuffer* buffer_;
    VkBufferView view_ = VK_NULL_HANDLE;
};

}  // namespace tessel
