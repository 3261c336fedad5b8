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

// One mesh of a bottom-level build as a triangles geometry, reading its vertices at
// `vertexAddress` and, with an index buffer, its indices at `indexAddress` (the buffers'
// device addresses plus the mesh's offsets).
VkAccelerationStructureGeometryKHR vulkanMeshGeometry(const RenderBottomLevelASMesh& mesh,
                                                      VkDeviceAddress vertexAddress, VkDeviceAddress indexAddress);

// The build flags both APIs share: PREFER_FAST_TRACE 0x4, PREFER_FAST_BUILD 0x8.
constexpr std::uint32_t raytracingBuildFlags(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastTrace ? 0x4u : 0u) | (preferFastBuild ? 0x8u : 0u);
}

}  // namespace tessel
