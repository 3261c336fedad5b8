/*
 * Turns the renderer's ray-tracing descriptions into Vulkan structures.
 * buildVulkanRaytracingPipeline lays out stages, groups and the program map in a
 * VulkanRaytracingBuild. The pipeline constructor fills a per-thread build, points its create info
 * into it, and keeps only the program map and group count once the pipeline exists.
 * vulkanMeshGeometry turns one mesh into a triangles geometry, and the store and load functions
 * pack geometries and primitive counts into one byte array and unpack it again. The
 * acceleration-structure object creates its handle over a range of a buffer and destroys it only
 * if creation succeeded.
 */
#include "vulkan_raytracing.hpp"

#include <cstring>

#include "tessel/vulkan_format.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_shader.hpp"

namespace tessel {
namespace {

// Gives the name a symbol is known by in stageIndices and programs: its export name when one is
// given, otherwise the import name it is loaded under.
std::string symbolName(const RenderRaytracingPipelineLibrarySymbol& symbol) {
    return symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
}

// A missing or unknown name gives VK_SHADER_UNUSED_KHR, so a hit group leaves that shader slot
// empty rather than failing.
std::uint32_t stageOf(const std::map<std::string, std::uint32_t>& stages, const char* name) {
    if (name == nullptr) return VK_SHADER_UNUSED_KHR;
    const auto found = stages.find(name);
    return found != stages.end() ? found->second : VK_SHADER_UNUSED_KHR;
}

}  // namespace

VkShaderStageFlagBits vulkanRaytracingStage(RenderRaytracingShaderType type) {
    switch (type) {
        case RenderRaytracingShaderType::RAYGEN:
            return VK_SHADER_STAGE_RAYGEN_BIT_KHR;
        case RenderRaytracingShaderType::MISS:
            return VK_SHADER_STAGE_MISS_BIT_KHR;
        case RenderRaytracingShaderType::CLOSEST_HIT:
            return VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
        case RenderRaytracingShaderType::ANY_HIT:
            return VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
        case RenderRaytracingShaderType::INTERSECTION:
            return VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
        case RenderRaytracingShaderType::CALLABLE:
            return VK_SHADER_STAGE_CALLABLE_BIT_KHR;
        default:
            return static_cast<VkShaderStageFlagBits>(0);
    }
}

// Every output container is cleared first, since the build object is reused between pipelines.
// Stage indices follow symbol order across all libraries, and groups are numbered in the order
// they are pushed. For example, a library with raygen "rg", miss "ms" and closest-hit "ch", plus
// one hit group "hg" on "ch", gives stages 0 to 2 and groups rg 0, ms 1, hg 2.
void buildVulkanRaytracingPipeline(const RenderRaytracingPipelineDesc& desc, VulkanRaytracingBuild* build) {
    build->stages.clear();
    build->groups.clear();
    build->programs.clear();
    std::uint32_t symbolCount = 0;
    // The total across libraries equals the number of stages pushed below, one per symbol.
    for (std::uint32_t l = 0; l < desc.librariesCount; l++) symbolCount += desc.libraries[l].symbolsCount;
    // Sized once: the stages point at these.
    build->specializations.assign(symbolCount, {});

    std::map<std::string, std::uint32_t> stageIndices;
    for (std::uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        // All symbols of a library share its module; a library with no shader gives its stages a
        // null module.
        const VkShaderModule module =
            library.shader != nullptr ? static_cast<const VulkanShader*>(library.shader)->module() : VK_NULL_HANDLE;
        for (std::uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            // The index is taken before the push, so the specialization slot, stageIndices and the
            // stage's position all agree.
            const auto stageIndex = static_cast<std::uint32_t>(build->stages.size());
            VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
            stage.stage = vulkanRaytracingStage(symbol.shaderType);
            stage.module = module;
            stage.pName = symbol.importName;
            stage.pSpecializationInfo =
                build->specializations[stageIndex].fill(symbol.specConstants, symbol.specConstantsCount);
            build->stages.push_back(stage);
            const std::string name = symbolName(symbol);
            // A later symbol with the same name replaces the earlier mapping while both stages
            // stay in the list, so hit groups see only the later one.
            stageIndices[name] = stageIndex;
            if (symbol.shaderType == RenderRaytracingShaderType::RAYGEN ||
                symbol.shaderType == RenderRaytracingShaderType::MISS) {
                VkRayTracingShaderGroupCreateInfoKHR group{VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
                group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
                group.generalShader = stageIndex;
                group.closestHitShader = VK_SHADER_UNUSED_KHR;
                group.anyHitShader = VK_SHADER_UNUSED_KHR;
                group.intersectionShader = VK_SHADER_UNUSED_KHR;
                // A duplicate name also overwrites this entry, while the earlier group remains in
                // groups.
                build->programs[name] = static_cast<std::uint32_t>(build->groups.size());
                build->groups.push_back(group);
            }
        }
    }
    // Hit groups come after every library, so names from any library resolve, and their group
    // indices follow all general groups.
    for (std::uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        VkRayTracingShaderGroupCreateInfoKHR group{VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
        group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR;
        group.generalShader = VK_SHADER_UNUSED_KHR;
        group.closestHitShader = stageOf(stageIndices, hitGroup.closestHitName);
        group.anyHitShader = stageOf(stageIndices, hitGroup.anyHitName);
        group.intersectionShader = stageOf(stageIndices, hitGroup.intersectionName);
        // A hit group without a name still takes a group slot, and so a handle index, but
        // getProgram cannot find it.
        if (hitGroup.hitGroupName != nullptr) {
            build->programs[hitGroup.hitGroupName] = static_cast<std::uint32_t>(build->groups.size());
        }
        build->groups.push_back(group);
    }
}

VkAccelerationStructureGeometryKHR vulkanMeshGeometry(const RenderBottomLevelASMesh& mesh,
                                                      VkDeviceAddress vertexAddress, VkDeviceAddress indexAddress) {
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
    // Duplicate any-hit invocations are always ruled out; opaque meshes also skip any-hit shaders.
    geometry.flags =
        (mesh.isOpaque ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0) | VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR;
    VkAccelerationStructureGeometryTrianglesDataKHR& triangles = geometry.geometry.triangles;
    triangles.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
    triangles.vertexFormat = toVk(mesh.vertexFormat);
    triangles.vertexData.deviceAddress = vertexAddress;
    triangles.vertexStride = mesh.vertexStride;
    // An empty mesh names vertex 0 rather than wrapping round to the largest index.
    triangles.maxVertex = mesh.vertexCount != 0 ? mesh.vertexCount - 1 : 0;
    // Without an index buffer the geometry is non-indexed. With one, an index format other than
    // the three listed also stays NONE, while indexData is still set.
    triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
    if (mesh.indexBuffer != nullptr) {
        switch (mesh.indexFormat) {
            case RenderFormat::R32_UINT:
                triangles.indexType = VK_INDEX_TYPE_UINT32;
                break;
            case RenderFormat::R16_UINT:
                triangles.indexType = VK_INDEX_TYPE_UINT16;
                break;
            case RenderFormat::R8_UINT:
                triangles.indexType = VK_INDEX_TYPE_UINT8_EXT;
                break;
            default:
                break;
        }
        triangles.indexData.deviceAddress = indexAddress;
    }
    return geometry;
}

}  // namespace tessel

namespace tessel {
namespace {

// One scratch build per thread: its vectors keep their capacity between pipelines, and
// constructions on different threads do not share it.
thread_local VulkanRaytracingBuild pipelineBuild;

}  // namespace

VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc)
    : VulkanPipeline(device, VulkanPipelineKind::RAYTRACING) {
    // The create info below points into pipelineBuild, so nothing may rebuild it before
    // vkCreateRayTracingPipelinesKHR returns. The next pipeline built on this thread overwrites
    // it.
    buildVulkanRaytracingPipeline(desc, &pipelineBuild);
    const auto* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    // With no layout the count is zero and the pipeline is created with a null layout.
    descriptorSetCount_ = layout != nullptr ? static_cast<std::uint32_t>(layout->setLayouts().size()) : 0;

    VkRayTracingPipelineCreateInfoKHR info{VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR};
    info.stageCount = static_cast<std::uint32_t>(pipelineBuild.stages.size());
    info.pStages = pipelineBuild.stages.data();
    info.groupCount = static_cast<std::uint32_t>(pipelineBuild.groups.size());
    info.pGroups = pipelineBuild.groups.data();
    info.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    info.layout = layout != nullptr ? layout->layout() : VK_NULL_HANDLE;
    if (!vkSucceeded(vkCreateRayTracingPipelinesKHR(device->device(), VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &info, nullptr,
                                                    &pipeline_),
                     "vkCreateRayTracingPipelinesKHR")) {
        pipeline_ = VK_NULL_HANDLE;
        return;
    }
    // These are copied only on success. A failed pipeline keeps an empty program map and a group
    // count of zero, so every name gives RenderNoProgram.
    programs_ = pipelineBuild.programs;
    groupCount_ = info.groupCount;
}

VulkanRaytracingPipeline::~VulkanRaytracingPipeline() {
    if (pipeline_ != VK_NULL_HANDLE) vkDestroyPipeline(device_->device(), pipeline_, nullptr);
}

RenderPipelineProgram VulkanRaytracingPipeline::getProgram(const std::string& name) const {
    const auto found = programs_.find(name);
    return {found != programs_.end() ? found->second : RenderNoProgram};
}

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice* device,
                                                         const RenderAccelerationStructureDesc& desc)
    : device_(device), type_(desc.type) {
    VkAccelerationStructureCreateInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    info.buffer = desc.buffer != nullptr ? static_cast<const VulkanBuffer*>(desc.buffer)->buffer() : VK_NULL_HANDLE;
    info.offset = desc.offset;
    info.size = desc.size;
    // Any type other than TOP_LEVEL is created as bottom-level.
    info.type = desc.type == RenderAccelerationStructureType::TOP_LEVEL
                    ? VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR
                    : VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    if (!vkSucceeded(vkCreateAccelerationStructureKHR(device->device(), &info, nullptr, &accelerationStructure_),
                     "vkCreateAccelerationStructureKHR")) {
        accelerationStructure_ = VK_NULL_HANDLE;
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (accelerationStructure_ != VK_NULL_HANDLE) {
        vkDestroyAccelerationStructureKHR(device_->device(), accelerationStructure_, nullptr);
    }
}

// For two meshes the array holds two geometry records, 2 ×
// sizeof(VkAccelerationStructureGeometryKHR) bytes, followed by 8 bytes of counts.
// loadVulkanBottomLevelBuildData expects exactly this layout.
void storeVulkanBottomLevelBuildData(const std::vector<VkAccelerationStructureGeometryKHR>& geometries,
                                     const std::vector<std::uint32_t>& primitiveCounts,
                                     std::vector<std::uint8_t>* buildData) {
    const std::size_t geometryBytes = geometries.size() * sizeof(VkAccelerationStructureGeometryKHR);
    const std::size_t countBytes = primitiveCounts.size() * sizeof(std::uint32_t);
    buildData->resize(geometryBytes + countBytes);
    // An empty vector may have no storage, so a copy is skipped when there is nothing to move.
    if (geometryBytes != 0) std::memcpy(buildData->data(), geometries.data(), geometryBytes);
    if (countBytes != 0) std::memcpy(buildData->data() + geometryBytes, primitiveCounts.data(), countBytes);
}

bool loadVulkanBottomLevelBuildData(const RenderBottomLevelASBuildInfo& info,
                                    std::vector<VkAccelerationStructureGeometryKHR>* geometries,
                                    std::vector<std::uint32_t>* primitiveCounts) {
    geometries->clear();
    primitiveCounts->clear();
    // Sizes are computed in 64 bits, so a large meshCount cannot wrap before the comparison.
    const std::uint64_t geometryBytes = std::uint64_t{info.meshCount} * sizeof(VkAccelerationStructureGeometryKHR);
    const std::uint64_t countBytes = std::uint64_t{info.meshCount} * sizeof(std::uint32_t);
    // Only an exact size is accepted. For example, meshCount 2 needs two geometry records plus 8
    // bytes; one byte more or less returns false with both lists already cleared.
    if (info.buildData.size() != geometryBytes + countBytes) return false;
    geometries->resize(info.meshCount);
    primitiveCounts->resize(info.meshCount);
    if (info.meshCount != 0) {
        std::memcpy(geometries->data(), info.buildData.data(), geometryBytes);
        std::memcpy(primitiveCounts->data(), info.buildData.data() + geometryBytes, countBytes);
    }
    return true;
}

}  // namespace tessel
