#pragma once

#include <volk.h>

#include "vulkan_pipeline.hpp"

namespace tessel {

// Vulkan values of the fixed-function enumerations; values outside an enumeration give
// 0x7FFFFFFF, which the driver rejects.
VkBlendFactor blendFactorOf(RenderBlend blend);
VkLogicOp logicOpOf(RenderLogicOperation operation);
// Sample position p in sixteenths of a pixel (-8 to 7) within the device's coordinate range.
float sampleCoordinateOf(std::int8_t position, const float range[2]);

class VulkanGraphicsPipeline final : public VulkanPipeline {
public:
    VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    // A render pass that loads and stores every attachment, owned by the caller; null
    // (after a message) when it cannot be made. VK_FORMAT_UNDEFINED: no depth attachment.
    static VkRenderPass createRenderPass(VulkanDevice* device, const VkFormat* colorFormats,
                                         std::uint32_t colorFormatsCount, VkFormat depthFormat,
                                         VkSampleCountFlagBits sampleCount);

    VkRenderPass renderPass() const { return renderPass_; }

private:
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
};

}  // namespace tessel
