// Ray dispatches and acceleration-structure builds. Both must be recorded outside a render
// pass, so an open one is closed first.
#include "raytracing_tables.hpp"
#include "vulkan_command_list.hpp"
#include "vulkan_raytracing.hpp"

namespace tessel {
namespace {

// Per-thread scratch that builds on the same thread reuse, so each call only clears and refills
// it; lists recording on different threads never share these arrays.
thread_local std::vector<VkAccelerationStructureGeometryKHR> buildGeometries;
thread_local std::vector<std::uint32_t> buildPrimitiveCounts;
thread_local std::vector<VkAccelerationStructureBuildRangeInfoKHR> buildRanges;

// A null buffer maps to device address 0; otherwise the result is base plus offset, e.g. base
// 65536 with offset 256 gives 65792.
VkDeviceAddress referencedAddress(RenderBufferReference reference) {
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

// Null maps to VK_NULL_HANDLE; a non-null pointer must be this back end's type, since the
// static_cast checks nothing.
VkAccelerationStructureKHR accelerationStructureHandle(const RenderAccelerationStructure* accelerationStructure) {
    return accelerationStructure != nullptr
               ? static_cast<const VulkanAccelerationStructure*>(accelerationStructure)->accelerationStructure()
               : VK_NULL_HANDLE;
}

}  // namespace

void VulkanCommandList::traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                  RenderBufferReference shaderBindingTable,
                                  const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) {
    closeRenderPass();
    // The four regions go, in array order, to the raygen, miss, hit and callable parameters of
    // vkCmdTraceRaysKHR, so traceRaysRegions must return them in that order.
    const std::array<RaytracingRegion, 4> regions =
        traceRaysRegions(referencedAddress(shaderBindingTable), shaderBindingGroupsInfo, true);
    VkStridedDeviceAddressRegionKHR vulkanRegions[4];
    // Converted field by field: start becomes deviceAddress, and stride and size carry over.
    for (std::size_t i = 0; i < 4; i++) vulkanRegions[i] = {regions[i].start, regions[i].stride, regions[i].size};
    vkCmdTraceRaysKHR(commandBuffer_, &vulkanRegions[0], &vulkanRegions[1], &vulkanRegions[2], &vulkanRegions[3], width,
                      height, depth);
}

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer,
                                           const RenderBottomLevelASBuildInfo& buildInfo) {
    // An info not filled by this back end's device holds no geometries to build.
    if (!loadVulkanBottomLevelBuildData(buildInfo, &buildGeometries, &buildPrimitiveCounts)) return;
    // Closing comes after the early return, so an info this back end rejects leaves an open pass
    // untouched.
    closeRenderPass();
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = raytracingBuildFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = accelerationStructureHandle(dstAccelerationStructure);
    // meshCount must equal the number of entries in buildPrimitiveCounts, because Vulkan reads
    // geometryCount entries from both pGeometries and the range array.
    info.geometryCount = buildInfo.meshCount;
    info.pGeometries = buildGeometries.data();
    info.scratchData.deviceAddress = referencedAddress(scratchBuffer);
    // Vulkan reads one range per geometry: each mesh builds its own primitives.
    buildRanges.clear();
    // Only the primitive count is set; primitive offset, first vertex and transform offset are
    // zero, so each mesh's data starts at the addresses in its geometry.
    for (std::uint32_t count : buildPrimitiveCounts) buildRanges.push_back({count, 0, 0, 0});
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = buildRanges.data();
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &info, &ranges);
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                        RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                        const RenderTopLevelASBuildInfo& buildInfo) {
    closeRenderPass();
    // A top-level build has one geometry of instance type; with arrayOfPointers false, the buffer
    // holds the instance records packed back to back rather than pointers to them.
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = referencedAddress(instancesBuffer);
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    // Flags stay 0 here, so neither fast build nor fast trace is requested.
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = accelerationStructureHandle(dstAccelerationStructure);
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = referencedAddress(scratchBuffer);
    // One primitive per instance, so instanceCount records are read from instancesBuffer.
    const VkAccelerationStructureBuildRangeInfoKHR range{buildInfo.instanceCount, 0, 0, 0};
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &info, &ranges);
}

}  // namespace tessel
