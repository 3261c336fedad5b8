// The Vulkan device's ray-tracing operations: pipelines, acceleration structures, the infos
// their builds take and shader binding tables.
#include <cstdio>

#include "raytracing_tables.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_raytracing.hpp"

namespace tessel {
namespace {

// Per-thread scratch reused across calls, so repeated builds keep their capacity and threads never
// share buffers. Each call clears or reassigns them first, so their contents last only until the
// next call on the same thread.
thread_local std::vector<VkAccelerationStructureGeometryKHR> meshGeometries;
thread_local std::vector<std::uint32_t> meshPrimitiveCounts;
thread_local std::vector<std::uint8_t> groupHandles;

// A null buffer yields address 0 whatever the offset. For example, a mesh with no index buffer
// gets index address 0.
VkDeviceAddress deviceAddressAt(const RenderBuffer* buffer, std::uint64_t offset) {
    return buffer != nullptr ? buffer->getDeviceAddress() + offset : 0;
}

// Queries sizes for a device-side build. maxPrimitiveCounts must hold one entry per geometry in
// geometryInfo.
VkAccelerationStructureBuildSizesInfoKHR buildSizes(VkDevice device,
                                                    const VkAccelerationStructureBuildGeometryInfoKHR& geometryInfo,
                                                    const std::uint32_t* maxPrimitiveCounts) {
    VkAccelerationStructureBuildSizesInfoKHR sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &geometryInfo,
                                            maxPrimitiveCounts, &sizes);
    return sizes;
}

}  // namespace

// The previous pipeline argument is ignored.
std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                       const RenderPipeline*) {
    return std::make_unique<VulkanRaytracingPipeline>(this, desc);
}

std::unique_ptr<RenderAccelerationStructure> VulkanDevice::createAccelerationStructure(
    const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<VulkanAccelerationStructure>(this, desc);
}

void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                             std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    // Cleared first so meshes from an earlier call on this thread do not carry over.
    meshGeometries.clear();
    meshPrimitiveCounts.clear();
    info.primitiveCount = 0;
    // primitiveCount sums the per-mesh counts. If meshPrimitiveCount returns 100 and 50 for two
    // meshes, primitiveCount becomes 150.
    for (std::uint32_t i = 0; i < meshCount; i++) {
        const RenderBottomLevelASMesh& mesh = meshes[i];
        meshGeometries.push_back(vulkanMeshGeometry(mesh, deviceAddressAt(mesh.vertexBuffer, mesh.vertexBufferOffset),
                                                    deviceAddressAt(mesh.indexBuffer, mesh.indexBufferOffset)));
        meshPrimitiveCounts.push_back(meshPrimitiveCount(mesh));
        info.primitiveCount += meshPrimitiveCounts.back();
    }
    info.meshCount = meshCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;

    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    geometryInfo.flags = raytracingBuildFlags(preferFastBuild, preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    // geometryCount equals meshCount, so the size query reads exactly one count per mesh from
    // meshPrimitiveCounts.
    geometryInfo.geometryCount = meshCount;
    geometryInfo.pGeometries = meshGeometries.data();
    const VkAccelerationStructureBuildSizesInfoKHR sizes =
        buildSizes(device_, geometryInfo, meshPrimitiveCounts.data());
    info.scratchSize = alignTo256(sizes.buildScratchSize);
    info.accelerationStructureSize = alignTo256(sizes.accelerationStructureSize);
    // The geometries and counts measured above are the ones stored into buildData.
    storeVulkanBottomLevelBuildData(meshGeometries, meshPrimitiveCounts, &info.buildData);
}

void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                          std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    // Zero-filled to instanceCount records, with the multiply done in size_t rather than 32-bit.
    // Record i is written at byte i * RaytracingInstanceRecordSize, so instance 2 starts two
    // records in.
    info.instancesBufferData.assign(std::size_t{instanceCount} * RaytracingInstanceRecordSize, 0);
    for (std::uint32_t i = 0; i < instanceCount; i++) {
        writeInstanceRecord(instances[i], deviceAddressAt(instances[i].bottomLevelAS, instances[i].bottomLevelASOffset),
                            info.instancesBufferData.data() + std::size_t{i} * RaytracingInstanceRecordSize);
    }
    info.instanceCount = instanceCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;

    // Only the geometry type and the sType of its instance data are set, because this geometry is
    // used solely for the size query below.
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    geometryInfo.flags = raytracingBuildFlags(preferFastBuild, preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    // instanceCount serves as the maximum primitive count of the single instance geometry.
    const VkAccelerationStructureBuildSizesInfoKHR sizes = buildSizes(device_, geometryInfo, &instanceCount);
    info.scratchSize = alignTo256(sizes.buildScratchSize);
    info.accelerationStructureSize = alignTo256(sizes.accelerationStructureSize);
}

void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo& info,
                                             const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                             RenderDescriptorSet* const*) {
    // The cast assumes pipeline came from createRaytracingPipeline, and no type check is made.
    const auto* raytracingPipeline = static_cast<const VulkanRaytracingPipeline*>(pipeline);
    const std::uint32_t handleSize = rayTracingPipelineProperties_.shaderGroupHandleSize;
    const std::uint32_t groupCount = raytracingPipeline->groupCount();
    // One handle per group, zeroed first. With a handle size of 32 and 4 groups, this is 128
    // bytes.
    groupHandles.assign(std::size_t{groupCount} * handleSize, 0);
    // The fetch is skipped when there are no groups. If it fails, info is returned without a
    // layout or records.
    if (groupCount != 0 &&
        !vkSucceeded(vkGetRayTracingShaderGroupHandlesKHR(device_, raytracingPipeline->pipeline(), 0, groupCount,
                                                          groupHandles.size(), groupHandles.data()),
                     "vkGetRayTracingShaderGroupHandlesKHR")) {
        return;
    }
    // The record stride is derived from the handle size and both alignment properties of the
    // device.
    const std::uint32_t stride =
        vulkanShaderRecordStride(handleSize, rayTracingPipelineProperties_.shaderGroupHandleAlignment,
                                 rayTracingPipelineProperties_.shaderGroupBaseAlignment);
    // Layout runs before writing, so records land at the offsets it assigns.
    layoutShaderBindingTable(groups, stride, &info);
    // A program index the pipeline does not have leaves its record zero.
    writeShaderBindingRecords(
        groups,
        [&](std::uint32_t program) -> const void* {
            // Program p's handle begins at p * handleSize. With a handle size of 32, program 3
            // reads bytes 96 to 127.
            return program < groupCount ? groupHandles.data() + std::size_t{program} * handleSize : nullptr;
        },
        handleSize, {}, &info);
}

}  // namespace tessel
