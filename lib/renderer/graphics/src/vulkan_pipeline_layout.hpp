/*
 * Declares the Vulkan pipeline layout object. It holds a layout handle together with the
 * push-constant ranges and descriptor-set layouts behind it, all read through const accessors. The
 * set layouts are owned through unique pointers, so they live exactly as long as this object.
 */
#pragma once

#include <volk.h>

#include <memory>
#include <vector>

#include "tessel/render_interface.hpp"
#include "vulkan_descriptor_set.hpp"

namespace tessel {

class VulkanDevice;

// Bit by bit; 0x100 and bits above CALLABLE carry no stage.
VkShaderStageFlags shaderStagesOf(RenderShaderStageFlags flags);

class VulkanPipelineLayout final : public RenderPipelineLayout {
public:
    VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;

    VkPipelineLayout layout() const { return layout_; }
    const std::vector<VkPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    const std::vector<std::unique_ptr<VulkanDescriptorSetLayout>>& setLayouts() const { return setLayouts_; }

private:
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges_;
    // A ray-tracing pipeline takes its descriptor-set count from the size of this list.
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> setLayouts_;
    VulkanDevice* device_;
};

}  // namespace tessel
