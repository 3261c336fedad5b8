#pragma once

#include <volk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessel/render_raytracing_types.hpp"
#include "vulkan_pipeline.hpp"

namespace tessel {

class VulkanDevice;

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

// A ray-tracing pipeline: the program map gives each ray-generation, miss and hit group
// program its group index, which is also the index of its handle.
class VulkanRaytracingPipeline final : public VulkanPipeline {
public:
    VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc);
    ~VulkanRaytracingPipeline() override;

    // A name that is not a program gives NoProgram, whose records stay zero in a table.
    RenderPipelineProgram getProgram(const std::string& name) const override;

    std::uint32_t groupCount() const { return groupCount_; }
    std::uint32_t descriptorSetCount() const { return descriptorSetCount_; }

private:
    std::map<std::string, std::uint32_t> programs_;
    std::uint32_t groupCount_ = 0;
    std::uint32_t descriptorSetCount_ = 0;
};

class VulkanAccelerationStructure final : public RenderAccelerationStructure {
public:
    VulkanAccelerationStructure(VulkanDevice* device, const RenderAccelerationStructureDesc& desc);
    ~VulkanAccelerationStructure() override;

    VkAccelerationStructureKHR accelerationStructure() const { return accelerationStructure_; }
    RenderAccelerationStructureType type() const { return type_; }

private:
    VulkanDevice* device_;
    RenderAccelerationStructureType type_;
    VkAccelerationStructureKHR accelerationStructure_ = VK_NULL_HANDLE;
};

// The Vulkan part of a bottom-level build info: the geometry records, one per mesh, then
// each mesh's primitive count (the build takes one range per geometry).
void storeVulkanBottomLevelBuildData(const std::vector<VkAccelerationStructureGeometryKHR>& geometries,
                                     const std::vector<std::uint32_t>& primitiveCounts,
                                     std::vector<std::uint8_t>* buildData);
// False, with both lists empty, when the data does not hold the info's `meshCount` meshes.
bool loadVulkanBottomLevelBuildData(const RenderBottomLevelASBuildInfo& info,
                                    std::vector<VkAccelerationStructureGeometryKHR>* geometries,
                                    std::vector<std::uint32_t>* primitiveCounts);

// The build flags both APIs share: PREFER_FAST_TRACE 0x4, PREFER_FAST_BUILD 0x8.
constexpr std::uint32_t raytracingBuildFlags(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastTrace ? 0x4u : 0u) | (preferFastBuild ? 0x8u : 0u);
}

}  // namespace tessel
