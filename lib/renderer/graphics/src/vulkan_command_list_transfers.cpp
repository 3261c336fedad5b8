// The clears, texture copies and resolves of the Vulkan command list.

#include <algorithm>
#include <vector>

#include "vulkan_buffer.hpp"
#include "vulkan_command_list.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Per-thread arrays that clears, copies and resolves reuse, so repeated calls only clear and
// refill them; each call fills and hands its array to Vulkan before returning.
struct TransferScratch {
    std::vector<VkClearRect> clearRects;
    std::vector<VkImageCopy> imageCopies;
    std::vector<VkImageResolve> resolves;
};
thread_local TransferScratch transferScratch;

// Relies on the BC formats forming one contiguous run of RenderFormat from BC1_TYPELESS to
// BC7_UNORM_SRGB; any format placed between them would count as compressed.
bool isBlockCompressed(RenderFormat format) {
    return format >= RenderFormat::BC1_TYPELESS && format <= RenderFormat::BC7_UNORM_SRGB;
}

// Rounds up to a multiple of 4, the edge of a BC block: 5 becomes 8, 8 stays 8 and 0 stays 0.
std::uint32_t roundUpToBlock(std::uint32_t texels) { return (texels + 3) & ~3u; }

}  // namespace

VkImageSubresourceLayers layersOf(const VulkanTexture& texture, std::uint32_t mipLevel, std::uint32_t arrayIndex) {
    return {textureAspectOf(texture.desc()), mipLevel, arrayIndex, 1};
}

void VulkanCommandList::clearAttachment(const VkClearAttachment& attachment, const RenderRect* clearRects,
                                        std::uint32_t clearRectCount) {
    // vkCmdClearAttachments is valid only inside a render pass, so a pass is opened here if none
    // is open yet.
    openRenderPass();
    // Widened to 64 bits so that mixing a negative left or top with unsigned extents and
    // subtracting the clamped origin stays in range.
    const std::int64_t width = targetExtent().width;
    const std::int64_t height = targetExtent().height;
    std::vector<VkClearRect>& rects = transferScratch.clearRects;
    rects.clear();
    // With no rectangles, the whole target is cleared: one rect from the origin covering
    // targetExtent, in layer 0 only.
    if (clearRectCount == 0) {
        rects.push_back({{{0, 0}, targetExtent()}, 0, 1});
    }
    for (std::uint32_t i = 0; i < clearRectCount; ++i) {
        const RenderRect& rect = clearRects[i];
        // Clipping example on a 1920x1080 target: left -10, top 20, right 100, bottom 2000 gives
        // offset (0,20) and extent 100x1060; a rect with no area left after clipping is skipped.
        const std::int64_t x = std::max<std::int64_t>(rect.left, 0);
        const std::int64_t y = std::max<std::int64_t>(rect.top, 0);
        const std::int64_t clippedWidth = std::min<std::int64_t>(rect.right, width) - x;
        const std::int64_t clippedHeight = std::min<std::int64_t>(rect.bottom, height) - y;
        if (clippedWidth <= 0 || clippedHeight <= 0) continue;
        rects.push_back({{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
                          {static_cast<std::uint32_t>(clippedWidth), static_cast<std::uint32_t>(clippedHeight)}},
                         0,
                         1});
    }
    // When every rectangle falls outside the target, nothing is recorded, but the pass opened
    // above stays open.
    if (rects.empty()) return;
    vkCmdClearAttachments(commandBuffer_, 1, &attachment, static_cast<std::uint32_t>(rects.size()), rects.data());
}

void VulkanCommandList::clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                                   std::uint32_t clearRectCount) {
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color = {{colorValue.r, colorValue.g, colorValue.b, colorValue.a}};
    clearAttachment(attachment, clearRects, clearRectCount);
}

void VulkanCommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                                   const RenderRect* clearRects, std::uint32_t clearRectCount) {
    VkClearAttachment attachment{};
    // Depth and stencil are requested separately, so a caller can clear the stencil alone and keep
    // depth as it is.
    attachment.aspectMask =
        (clearDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : 0) | (clearStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    // Both values are stored, but only the aspects in the mask are written.
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    clearAttachment(attachment, clearRects, clearRectCount);
}

VkBufferImageCopy VulkanCommandList::footprintCopyOf(const RenderTextureCopyLocation& footprintLocation,
                                                     const RenderTextureCopyLocation& textureLocation,
                                                     VkOffset3D imageOffset) {
    // The texture location supplies the format and subresource, and the footprint location
    // supplies the buffer offset and row layout.
    const auto& texture = *static_cast<const VulkanTexture*>(textureLocation.texture);
    const RenderTextureCopyLocation::PlacedFootprint& footprint = footprintLocation.placedFootprint;
    const bool blocks = isBlockCompressed(texture.desc().format);
    VkBufferImageCopy region{};
    region.bufferOffset = footprint.offset;
    // Vulkan measures these in texels and requires whole blocks for compressed formats, so a
    // 30-texel row pitch becomes 32.
    region.bufferRowLength = blocks ? roundUpToBlock(footprint.rowWidth) : footprint.rowWidth;
    region.bufferImageHeight = blocks ? roundUpToBlock(footprint.height) : footprint.height;
    region.imageSubresource =
        layersOf(texture, textureLocation.subresource.mipLevel, textureLocation.subresource.arrayIndex);
    region.imageOffset = imageOffset;
    // The extent is the footprint's own size, not the rounded pitch, so only width by height by
    // depth texels are transferred.
    region.imageExtent = {footprint.width, footprint.height, footprint.depth};
    return region;
}

void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                          const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                                          std::uint32_t dstY, std::uint32_t dstZ, const RenderBox* srcBox) {
    closeRenderPass();
    using CopyType = RenderTextureCopyType;
    const VkOffset3D dstOffset{static_cast<std::int32_t>(dstX), static_cast<std::int32_t>(dstY),
                               static_cast<std::int32_t>(dstZ)};
    // Upload path: a placed footprint in a buffer is written into one texture subresource at dstX,
    // dstY, dstZ.
    if (dstLocation.type == CopyType::SUBRESOURCE && srcLocation.type == CopyType::PLACED_FOOTPRINT) {
        const auto* destination = static_cast<const VulkanTexture*>(dstLocation.texture);
        const VkBufferImageCopy region = footprintCopyOf(srcLocation, dstLocation, dstOffset);
        // The layout is read from the texture's layout field while recording, so that field must
        // already describe the layout the image will have when this copy executes.
        vkCmdCopyBufferToImage(commandBuffer_, static_cast<const VulkanBuffer*>(srcLocation.buffer)->buffer(),
                               destination->image(), imageLayoutOf(destination->layout), 1, &region);
        return;
    }
    // Reading a texture back into a buffer: the footprint's offset and rows place the
    // texels, the box (or the footprint's size from the origin) selects them.
    if (dstLocation.type == CopyType::PLACED_FOOTPRINT && srcLocation.type == CopyType::SUBRESOURCE) {
        const auto* source = static_cast<const VulkanTexture*>(srcLocation.texture);
        // Without a box, the read starts at the texture origin.
        VkOffset3D srcOffset{};
        if (srcBox != nullptr) {
            srcOffset = {static_cast<std::int32_t>(srcBox->left), static_cast<std::int32_t>(srcBox->top),
                         static_cast<std::int32_t>(srcBox->front)};
        }
        const VkBufferImageCopy region = footprintCopyOf(dstLocation, srcLocation, srcOffset);
        vkCmdCopyImageToBuffer(commandBuffer_, source->image(), imageLayoutOf(source->layout),
                               static_cast<const VulkanBuffer*>(dstLocation.buffer)->buffer(), 1, &region);
        return;
    }

    // Any other pairing is handled as texture to texture, so both locations must then name
    // textures.
    const auto* destination = static_cast<const VulkanTexture*>(dstLocation.texture);
    const auto* source = static_cast<const VulkanTexture*>(srcLocation.texture);
    VkImageCopy region{};
    region.srcSubresource = layersOf(*source, srcLocation.subresource.mipLevel, srcLocation.subresource.arrayIndex);
    region.dstSubresource =
        layersOf(*destination, dstLocation.subresource.mipLevel, dstLocation.subresource.arrayIndex);
    region.dstOffset = dstOffset;
    if (srcBox != nullptr) {
        region.srcOffset = {static_cast<std::int32_t>(srcBox->left), static_cast<std::int32_t>(srcBox->top),
                            static_cast<std::int32_t>(srcBox->front)};
        // The box is exclusive on right, bottom and back: left 4 and right 12 copy 8 texels.
        region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
    } else {
        // Without a box, the source's full size from its desc is copied from the origin.
        region.extent = {source->desc().width, source->desc().height, source->desc().depth};
    }
    vkCmdCopyImage(commandBuffer_, source->image(), imageLayoutOf(source->layout), destination->image(),
                   imageLayoutOf(destination->layout), 1, &region);
}

void VulkanCommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    closeRenderPass();
    const auto* destination = static_cast<const VulkanTexture*>(dstTexture);
    const auto* source = static_cast<const VulkanTexture*>(srcTexture);
    const RenderTextureDesc& desc = destination->desc();
    std::vector<VkImageCopy>& regions = transferScratch.imageCopies;
    regions.clear();
    // Copies every mip of array layer 0, sized from the destination desc; each level halves and
    // stops at 1, e.g. a width of 100 gives 100, 50, 25, 12, 6, 3, 1.
    for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
        VkImageCopy region{};
        region.srcSubresource = layersOf(*source, mip, 0);
        region.dstSubresource = layersOf(*destination, mip, 0);
        region.extent = {std::max(desc.width >> mip, 1u), std::max(desc.height >> mip, 1u),
                         std::max(desc.depth >> mip, 1u)};
        regions.push_back(region);
    }
    vkCmdCopyImage(commandBuffer_, source->image(), imageLayoutOf(source->layout), destination->image(),
                   imageLayoutOf(destination->layout), static_cast<std::uint32_t>(regions.size()), regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    resolveTextureRegion(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                             const RenderTexture* srcTexture, const RenderRect* srcRect,
                                             RenderResolveMode) {
    // Resolves, like copies, must be recorded outside a render pass.
    closeRenderPass();
    const auto* destination = static_cast<const VulkanTexture*>(dstTexture);
    const auto* source = static_cast<const VulkanTexture*>(srcTexture);
    const RenderTextureDesc& desc = destination->desc();
    std::vector<VkImageResolve>& regions = transferScratch.resolves;
    regions.clear();
    // One region per mip level of array layer 0, each with the same offsets and extent.
    for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
        VkImageResolve region{};
        region.srcSubresource = layersOf(*source, mip, 0);
        region.dstSubresource = layersOf(*destination, mip, 0);
        region.dstOffset = {static_cast<std::int32_t>(dstX), static_cast<std::int32_t>(dstY), 0};
        if (srcRect != nullptr) {
            // The rectangle is exclusive on right and bottom, so left 0 and right 64 resolve a
            // span 64 texels wide; the depth comes from the destination desc.
            region.srcOffset = {srcRect->left, srcRect->top, 0};
            region.extent = {static_cast<std::uint32_t>(srcRect->right - srcRect->left),
                             static_cast<std::uint32_t>(srcRect->bottom - srcRect->top), desc.depth};
        } else {
            region.extent = {desc.width, desc.height, desc.depth};
        }
        regions.push_back(region);
    }
    vkCmdResolveImage(commandBuffer_, source->image(), imageLayoutOf(source->layout), destination->image(),
                      imageLayoutOf(destination->layout), static_cast<std::uint32_t>(regions.size()), regions.data());
}

}  // namespace tessel
