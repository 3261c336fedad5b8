#pragma once

#include <volk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessel/render_raytracing_types.hpp"
#include "vulkan_pipeline.hpp"

namespace tessel {

// The Vulkan stage bit of a ray-tracing shader type; 0 for values outside the list.
VkShaderStageFlagBits vulkanRaytracingStage(RenderRaytracingShaderType type);

// The stages and groups of a ray-tracing pipeline. Every symbol is a stage; ray-generation
// and miss symbols are also general groups and programs, and every hit group is a triangles
// hit group and a program. Other symbols (callable ones too) make no group and no program.
// The stages point into `specializations` and at the symbols' names.
struct VulkanRaytracingBuild {
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::vector<VulkanSpecialization> specializations;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::map<std::string, std::uint32_t> programs;  // name -> group index
};

void buildVulkanRaytracingPipeline(const RenderRaytracingPipelineDesc& desc, VulkanRaytracingBuild* build);

}  // namespace tessel
