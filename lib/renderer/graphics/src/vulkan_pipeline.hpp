/*
 * Shared base of the Vulkan pipelines. It keeps the device, the kind passed by each derived
 * constructor, and the VkPipeline handle that the derived class creates and destroys. Naming is
 * ignored, and getProgram always returns {0}. VulkanSpecialization is reusable storage: the info
 * it returns points into its own vectors, so it stays valid only until its next fill.
 */
#pragma once

#include <volk.h>

#include <vector>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

enum class VulkanPipelineKind : std::uint32_t { UNKNOWN, COMPUTE, GRAPHICS, RAYTRACING };

class VulkanPipeline : public RenderPipeline {
public:
    VulkanPipeline(VulkanDevice* device, VulkanPipelineKind kind) : device_(device), kind_(kind) {}

    void setName(const std::string&) override {}
    RenderPipelineProgram getProgram(const std::string&) const override { return {0}; }

    VulkanDevice* device() const { return device_; }
    VulkanPipelineKind kind() const { return kind_; }
    VkPipeline pipeline() const { return pipeline_; }

protected:
    VulkanDevice* device_;
    VulkanPipelineKind kind_;
    // Stays null when creation failed.
    VkPipeline pipeline_ = VK_NULL_HANDLE;
};

// The map entries and data of n specialisation constants: entry i reads word i.
struct VulkanSpecialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<std::uint32_t> data;
    // Returned by fill, with count, entries, 4 × count bytes and data.
    VkSpecializationInfo info{};

    // Null when there are no constants.
    const VkSpecializationInfo* fill(const RenderSpecConstant* constants, std::uint32_t count);
};

class VulkanComputePipeline final : public VulkanPipeline {
public:
    VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc);
    ~VulkanComputePipeline() override;
};

}  // namespace tessel
