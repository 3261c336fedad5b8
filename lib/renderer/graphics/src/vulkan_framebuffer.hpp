#pragma once

#include <volk.h>

#include <memory>
#include <vector>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;
class VulkanTexture;
class VulkanTextureView;

// An attachment that loads and stores its contents and stays in `layout`; its stencil is
// left undefined.
VkAttachmentDescription attachmentDescriptionOf(VkFormat format, VkSampleCountFlagBits samples, VkImageLayout layout);

// The colour and depth attachments draws render into, with a render pass of their own
// that loads and stores every attachment.
class VulkanFramebuffer final : public RenderFramebuffer {
public:
    VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc);
    ~VulkanFramebuffer() override;

    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }

    VkFramebuffer framebuffer() const { return framebuffer_; }
    VkRenderPass renderPass() const { return renderPass_; }
    const std::vector<VulkanTexture*>& colorTextures() const { return colorTextures_; }
    VulkanTexture* depthTexture() const { return depthTexture_; }

private:
    VulkanDevice* device_;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    std::vector<VulkanTexture*> colorTextures_;
    VulkanTexture* depthTexture_ = nullptr;
    std::unique_ptr<VulkanTextureView> depthStencilView_;
    bool depthReadOnly_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace tessel
