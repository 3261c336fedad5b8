#pragma once

#include <volk.h>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

// The create info of a sampler description; values outside an enumeration give that
// Vulkan enumeration's MAX_ENUM.
VkSamplerCreateInfo samplerCreateInfoOf(const RenderSamplerDesc& desc);

class VulkanSampler final : public RenderSampler {
public:
    VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc);
    ~VulkanSampler() override;

    VkSampler sampler() const { return sampler_; }

private:
    VulkanDevice* device_;
    VkSampler sampler_ = VK_NULL_HANDLE;
};

}  // namespace tessel
