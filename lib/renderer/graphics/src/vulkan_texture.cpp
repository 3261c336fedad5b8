/*
 * Builds Vulkan images and image views from the render interface's texture and view descriptions.
 * A texture either allocates its own image through the device's allocator, optionally from a pool,
 * or wraps an image it does not own. Both paths then make one default view over every mip level
 * and layer. Views are made from a texture and keep a raw pointer to it, using its image, aspect
 * and device, so the texture must outlive its views. The free functions translate the interface's
 * enums to Vulkan ones and fall back to MAX_ENUM, UNDEFINED or IDENTITY for values they have no
 * case for.
 */
#include "vulkan_texture.hpp"

#include <algorithm>

#include "tessel/vulkan_format.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_memory_usage.hpp"
#include "vulkan_pool.hpp"

namespace tessel {
namespace {

VkImageUsageFlags imageUsageOf(RenderTextureFlags flags) {
    // Every texture can be copied from, copied into and sampled; the flags only add attachment and
    // storage uses on top of that.
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (flags & RenderTextureFlag::RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (flags & RenderTextureFlag::DEPTH_TARGET) usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (flags & RenderTextureFlag::STORAGE) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    return usage;
}

VkImageType imageTypeOf(RenderTextureDimension dimension) {
    switch (dimension) {
        case RenderTextureDimension::TEXTURE_1D:
            return VK_IMAGE_TYPE_1D;
        case RenderTextureDimension::TEXTURE_2D:
            return VK_IMAGE_TYPE_2D;
        case RenderTextureDimension::TEXTURE_3D:
            return VK_IMAGE_TYPE_3D;
        // Any other dimension yields MAX_ENUM, which is no real image type.
        default:
            return VK_IMAGE_TYPE_MAX_ENUM;
    }
}

VkImageTiling tilingOf(RenderTextureArrangement arrangement) {
    switch (arrangement) {
        // An unspecified arrangement leaves the tiling to the driver; only row-major asks for
        // linear tiling.
        case RenderTextureArrangement::UNKNOWN:
            return VK_IMAGE_TILING_OPTIMAL;
        case RenderTextureArrangement::ROW_MAJOR:
            return VK_IMAGE_TILING_LINEAR;
        default:
            return VK_IMAGE_TILING_MAX_ENUM;
    }
}

VkImageAspectFlags viewAspectOf(const RenderTextureDesc& desc) {
    // Depth targets get the depth aspect alone, and every other texture is treated as color.
    return (desc.flags & RenderTextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

}  // namespace

VkImageViewType imageViewTypeOf(RenderTextureViewDimension dimension, std::uint32_t layerCount) {
    // One layer makes a plain view, and two or more make an array view.
    switch (dimension) {
        case RenderTextureViewDimension::TEXTURE_1D:
            return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        case RenderTextureViewDimension::TEXTURE_2D:
            return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        case RenderTextureViewDimension::TEXTURE_3D:
            // 3D views have no layers, so the count is ignored here.
            return VK_IMAGE_VIEW_TYPE_3D;
        case RenderTextureViewDimension::TEXTURE_CUBE:
            // Six layers make one cube, so from seven on the view is a cube array; for example, 6
            // gives CUBE and 12 gives CUBE_ARRAY.
            return layerCount >= 7 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
        default:
            return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

VkImageLayout imageLayoutOf(RenderTextureLayout layout) {
    switch (layout) {
        case RenderTextureLayout::GENERAL:
            return VK_IMAGE_LAYOUT_GENERAL;
        case RenderTextureLayout::SHADER_READ:
            return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        case RenderTextureLayout::COLOR_WRITE:
            return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        case RenderTextureLayout::DEPTH_WRITE:
            return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        case RenderTextureLayout::DEPTH_READ:
            return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
        case RenderTextureLayout::COPY_SOURCE:
        // Resolves use the same transfer layouts as copies.
        case RenderTextureLayout::RESOLVE_SOURCE:
            return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        case RenderTextureLayout::COPY_DEST:
        case RenderTextureLayout::RESOLVE_DEST:
            return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        case RenderTextureLayout::PRESENT:
            return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        default:
            // UNKNOWN and any value without a case map to UNDEFINED.
            return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

VkComponentSwizzle componentSwizzleOf(RenderSwizzle swizzle) {
    // Only the numbers 1 to 6 are cast straight across. For example, 3 becomes
    // VK_COMPONENT_SWIZZLE_R, while 0 and 7 both become IDENTITY.
    const auto value = static_cast<std::uint8_t>(swizzle);
    // ZERO to A share their numbers with VK_COMPONENT_SWIZZLE_ZERO to _A.
    return value >= 1 && value <= 6 ? static_cast<VkComponentSwizzle>(value) : VK_COMPONENT_SWIZZLE_IDENTITY;
}

VulkanTexture::VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    desc_.optimizedClearValue = nullptr;  // the caller's record need not outlive the call
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    // The CUBE flag makes the image viewable as cubes; its image type still comes from the
    // dimension.
    if (desc.flags & RenderTextureFlag::CUBE) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // Custom sample locations apply to depth images only, so color targets never get this flag.
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    info.imageType = imageTypeOf(desc.dimension);
    info.format = toVk(desc.format);
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    // Vulkan's sample-count bits equal the counts they name (VK_SAMPLE_COUNT_4_BIT is 4), so the
    // count is cast directly.
    info.samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    info.tiling = tilingOf(desc.textureArrangement);
    info.usage = imageUsageOf(desc.flags);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The image starts in the undefined layout, which matches the UNKNOWN value that the public
    // layout field starts at.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

    GpuAllocationOptions options;
    // Device-local memory is preferred, not required.
    options.usage.preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    options.pool = pool != nullptr ? pool->pool() : nullptr;
    // committed asks the allocator for a dedicated allocation of the image's own.
    options.dedicated = desc.committed;
    if (!vkSucceeded(device->allocator().createImage(info, options, &image_, &allocation_),
                     "GpuMemoryAllocator::createImage")) {
        // On failure image_ stays null and no view is made, so format_ stays UNDEFINED,
        // wholeRange_ stays empty and the destructor has nothing to release.
        return;
    }
    createDefaultView();
}

VulkanTexture::VulkanTexture(VulkanDevice* device, const RenderTextureDesc& desc, VkImage image)
    : device_(device), pool_(nullptr), desc_(desc), ownsImage_(false), image_(image) {
    desc_.optimizedClearValue = nullptr;
    createDefaultView();
}

void VulkanTexture::createDefaultView() {
    // Filled here rather than in the constructors, so the owning and the wrapping path set format
    // and range the same way.
    format_ = toVk(desc_.format);
    // The range covers every mip level and every layer, starting from level 0 and layer 0.
    wholeRange_ = {viewAspectOf(desc_), 0, desc_.mipLevels, 0, desc_.arraySize};

    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = image_;
    // The texture dimension is read by its number as a view dimension, and the layer count picks
    // the array types; for example, a 2D texture with 6 layers gets a 2D array view.
    viewInfo.viewType = imageViewTypeOf(static_cast<RenderTextureViewDimension>(desc_.dimension), desc_.arraySize);
    viewInfo.format = format_;
    viewInfo.subresourceRange = wholeRange_;
    if (!vkSucceeded(vkCreateImageView(device_->device(), &viewInfo, nullptr, &defaultView_), "vkCreateImageView")) {
        // A failed view leaves the texture usable as an image, but with a null default view.
        defaultView_ = VK_NULL_HANDLE;
    }
}

VulkanTexture::~VulkanTexture() {
    // The view refers to the image, so it goes first.
    if (defaultView_ != VK_NULL_HANDLE) vkDestroyImageView(device_->device(), defaultView_, nullptr);
    // Borrowed images are never destroyed here; owned ones go back to the allocator together with
    // their allocation.
    if (image_ != VK_NULL_HANDLE && ownsImage_) device_->allocator().destroyImage(image_, allocation_);
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc& desc) {
    // The view keeps a raw pointer to this texture, so the texture must outlive it.
    return std::make_unique<VulkanTextureView>(this, desc);
}

VulkanTextureView::VulkanTextureView(VulkanTexture* texture, const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc) {
    const RenderTextureDesc& textureDesc = texture->desc();
    // Unsigned on purpose: the default counts of 0xFFFFFFFF mean "the rest".
    const std::uint32_t levelCount = std::min(textureDesc.mipLevels - desc.mipSlice, desc.mipLevels);
    // Layers work the same way as levels. For example, a texture of 10 mips viewed from mip 3 with
    // the default count gets min(7, 0xFFFFFFFF) = 7 levels, while an explicit count of 2 gets 2.
    const std::uint32_t layerCount = std::min(textureDesc.arraySize - desc.arrayIndex, desc.arraySize);
    // The type follows the clamped layer count, so a single layer taken out of an array gets a
    // plain view.
    viewType_ = imageViewTypeOf(desc.dimension, layerCount);
    // The aspect comes from the texture's flags, not from the view's description.
    range_ = {viewAspectOf(textureDesc), desc.mipSlice, levelCount, desc.arrayIndex, layerCount};

    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture->image();
    info.viewType = viewType_;
    // The view's own format is used, which may differ from the texture's.
    info.format = toVk(desc.format);
    info.components = {componentSwizzleOf(desc.componentMapping.r), componentSwizzleOf(desc.componentMapping.g),
                       componentSwizzleOf(desc.componentMapping.b), componentSwizzleOf(desc.componentMapping.a)};
    info.subresourceRange = range_;
    if (!vkSucceeded(vkCreateImageView(texture->device()->device(), &info, nullptr, &view_), "vkCreateImageView")) {
        view_ = VK_NULL_HANDLE;
    }
}

VulkanTextureView::~VulkanTextureView() {
    // This reaches the device through the texture, so the texture must still exist when the view
    // is destroyed.
    if (view_ != VK_NULL_HANDLE) vkDestroyImageView(texture_->device()->device(), view_, nullptr);
}

}  // namespace tessel
