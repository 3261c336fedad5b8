/*
 * Builds a single-subpass render pass and a framebuffer over a description's color attachments and
 * optional depth attachment. The constructor gathers views, attachment descriptions and color
 * references in thread-local scratch, colors first and depth last, so each reference index matches
 * the same position in the description array and the view array. The size comes from the first
 * color attachment, or from depth when there are no colors. A failed create leaves its handle
 * null, and the destructor destroys only non-null handles, the framebuffer before the render pass.
 */
#include "vulkan_framebuffer.hpp"

#include "tessel/vulkan_format.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Reused per thread and cleared at the start of each constructor. The data is needed only until
// the two create calls below read it.
struct FramebufferScratch {
    std::vector<VkImageView> views;
    std::vector<VkAttachmentDescription> descriptions;
    std::vector<VkAttachmentReference> colorReferences;
};
thread_local FramebufferScratch framebufferScratch;

// Every dimension other than 1D and 3D maps to a 2D view.
RenderTextureViewDimension viewDimensionOf(RenderTextureDimension dimension) {
    switch (dimension) {
        case RenderTextureDimension::TEXTURE_1D:
            return RenderTextureViewDimension::TEXTURE_1D;
        case RenderTextureDimension::TEXTURE_3D:
            return RenderTextureViewDimension::TEXTURE_3D;
        default:
            return RenderTextureViewDimension::TEXTURE_2D;
    }
}

// The texture's sampleCount is cast directly to VkSampleCountFlagBits, so it must already hold a
// flag-bit value such as 1, 2 or 4.
VkAttachmentDescription attachmentOf(RenderFormat format, const VulkanTexture& texture, VkImageLayout layout) {
    return attachmentDescriptionOf(
        toVk(format), static_cast<VkSampleCountFlagBits>(texture.desc().multisampling.sampleCount), layout);
}

}  // namespace

// Loads and stores the main contents and ignores stencil. The initial and final layouts are equal,
// so the render pass itself performs no layout transition.
VkAttachmentDescription attachmentDescriptionOf(VkFormat format, VkSampleCountFlagBits samples, VkImageLayout layout) {
    VkAttachmentDescription description{};
    description.format = format;
    description.samples = samples;
    description.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    description.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    description.initialLayout = layout;
    description.finalLayout = layout;
    return description;
}

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc)
    : device_(device), depthReadOnly_(desc.depthAttachmentReadOnly) {
    FramebufferScratch& scratch = framebufferScratch;
    scratch.views.clear();
    scratch.descriptions.clear();
    scratch.colorReferences.clear();

    // A given view takes precedence. When colorAttachmentViews is null, colorAttachments[i] is
    // used with its default view.
    for (std::uint32_t i = 0; i < desc.colorAttachmentsCount; ++i) {
        const auto* view = desc.colorAttachmentViews != nullptr
                               ? static_cast<const VulkanTextureView*>(desc.colorAttachmentViews[i])
                               : nullptr;
        VulkanTexture* texture =
            view != nullptr ? view->texture() : static_cast<VulkanTexture*>(desc.colorAttachments[i]);
        const RenderFormat format = view != nullptr ? view->desc().format : texture->desc().format;
        colorTextures_.push_back(texture);
        scratch.views.push_back(view != nullptr ? view->view() : texture->defaultView());
        if (i == 0) {
            width_ = texture->desc().width;
            height_ = texture->desc().height;
        }
        // The reference index is the description count before this push. Color 0 gets 0, color 1
        // gets 1, and depth later gets colorAttachmentsCount.
        scratch.colorReferences.push_back(
            {static_cast<std::uint32_t>(scratch.descriptions.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        scratch.descriptions.push_back(attachmentOf(format, *texture, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    }

    VkAttachmentReference depthReference{};
    const bool hasDepth = desc.depthAttachmentView != nullptr || desc.depthAttachment != nullptr;
    if (hasDepth) {
        const auto* view = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
        depthTexture_ = view != nullptr ? view->texture() : static_cast<VulkanTexture*>(desc.depthAttachment);
        RenderTextureViewDesc viewDesc;
        if (view != nullptr) {
            viewDesc = view->desc();
        } else {
            viewDesc.format = depthTexture_->desc().format;
            viewDesc.dimension = viewDimensionOf(depthTexture_->desc().dimension);
        }
        VkImageView imageView = view != nullptr ? view->view() : depthTexture_->defaultView();
        // For D32_FLOAT_S8_UINT a new view is made from viewDesc and used instead of the given or
        // default view. The framebuffer owns it through depthStencilView_.
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            depthStencilView_ = std::make_unique<VulkanTextureView>(depthTexture_, viewDesc);
            imageView = depthStencilView_->view();
        }
        scratch.views.push_back(imageView);
        if (desc.colorAttachmentsCount == 0) {
            width_ = depthTexture_->desc().width;
            height_ = depthTexture_->desc().height;
        }
        const VkImageLayout layout = depthReadOnly_ ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                    : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depthReference = {static_cast<std::uint32_t>(scratch.descriptions.size()), layout};
        VkAttachmentDescription description = attachmentOf(viewDesc.format, *depthTexture_, layout);
        // NONE ops are used only when the depth attachment is read-only and the device supports
        // them. Otherwise depth and stencil are both loaded and stored, replacing the stencil
        // DONT_CARE set by attachmentDescriptionOf.
        const bool noAccess = depthReadOnly_ && device->loadStoreOpNone();
        description.loadOp = noAccess ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
        description.storeOp = noAccess ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
        description.stencilLoadOp = description.loadOp;
        description.stencilStoreOp = description.storeOp;
        scratch.descriptions.push_back(description);
    }

    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<std::uint32_t>(scratch.colorReferences.size());
    subpass.pColorAttachments = scratch.colorReferences.data();
    // depthReference is used only when a depth attachment was added.
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo passInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = static_cast<std::uint32_t>(scratch.descriptions.size());
    passInfo.pAttachments = scratch.descriptions.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    // On failure the framebuffer is never attempted.
    if (!vkSucceeded(vkCreateRenderPass(device->device(), &passInfo, nullptr, &renderPass_), "vkCreateRenderPass")) {
        renderPass_ = VK_NULL_HANDLE;
        return;
    }

    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass_;
    info.attachmentCount = static_cast<std::uint32_t>(scratch.views.size());
    info.pAttachments = scratch.views.data();
    info.width = width_;
    info.height = height_;
    info.layers = 1;
    if (!vkSucceeded(vkCreateFramebuffer(device->device(), &info, nullptr, &framebuffer_), "vkCreateFramebuffer")) {
        framebuffer_ = VK_NULL_HANDLE;
    }
}

// The framebuffer is destroyed before the render pass it was created with, and the owned
// depth-stencil view is released last.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (framebuffer_ != VK_NULL_HANDLE) vkDestroyFramebuffer(device_->device(), framebuffer_, nullptr);
    if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_->device(), renderPass_, nullptr);
    depthStencilView_.reset();
}

}  // namespace tessel
