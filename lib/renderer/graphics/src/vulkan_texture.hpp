/*
 * Declares the Vulkan texture and texture view, plus the enum translations that other Vulkan code
 * shares. A texture owns or borrows one VkImage and always owns its default view. A view points
 * back at its texture and reuses that texture's device, so the texture must outlive every view
 * made from it.
 */
#pragma once

#include <volk.h>

#include "memory/gpu_memory_allocator.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;
class VulkanPool;

// Array view types are picked from the layer count, so callers pass the count the view will cover.
VkImageViewType imageViewTypeOf(RenderTextureViewDimension dimension, std::uint32_t layerCount);
// Layouts without a case give UNDEFINED.
VkImageLayout imageLayoutOf(RenderTextureLayout layout);
// Out-of-range swizzles mean identity.
VkComponentSwizzle componentSwizzleOf(RenderSwizzle swizzle);

class VulkanTexture final : public RenderTexture {
public:
    VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc);
    // Wraps an image that belongs to someone else (a swap chain's): the texture makes and
    // destroys only its view.
    VulkanTexture(VulkanDevice* device, const RenderTextureDesc& desc, VkImage image);
    ~VulkanTexture() override;

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    // Names are accepted and dropped.
    void setName(const std::string&) override {}

    VkImage image() const { return image_; }
    VkImageView defaultView() const { return defaultView_; }
    VkFormat format() const { return format_; }
    const VkImageSubresourceRange& wholeRange() const { return wholeRange_; }
    const RenderTextureDesc& desc() const { return desc_; }
    // Never filled for wrapped images, which allocate nothing.
    const GpuAllocation& allocation() const { return allocation_; }
    VulkanDevice* device() const { return device_; }
    VulkanPool* pool() const { return pool_; }

    // Where the recorded work leaves the texture, kept by the command lists.
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
    RenderBarrierStages barrierStages = RenderBarrierStage::NONE;

private:
    void createDefaultView();

    VulkanDevice* device_;
    VulkanPool* pool_;
    RenderTextureDesc desc_;
    // False only for wrapped images; it decides whether the destructor frees image_.
    bool ownsImage_ = true;
    // Stays null when allocation failed.
    VkImage image_ = VK_NULL_HANDLE;
    // Stays null when its creation failed, and the destructor then skips it.
    VkImageView defaultView_ = VK_NULL_HANDLE;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange wholeRange_{};
    GpuAllocation allocation_;
};

class VulkanTextureView final : public RenderTextureView {
public:
    VulkanTextureView(VulkanTexture* texture, const RenderTextureViewDesc& desc);
    ~VulkanTextureView() override;

    VkImageView view() const { return view_; }
    VkImageViewType viewType() const { return viewType_; }
    VulkanTexture* texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }
    const VkImageSubresourceRange& range() const { return range_; }

private:
    VulkanTexture* texture_;
    RenderTextureViewDesc desc_;
    // Stays null when creation failed, and the destructor then skips it.
    VkImageView view_ = VK_NULL_HANDLE;
    // Holds MAX_ENUM until the constructor picks the real type.
    VkImageViewType viewType_ = VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    VkImageSubresourceRange range_{};
};

}  // namespace tessel
