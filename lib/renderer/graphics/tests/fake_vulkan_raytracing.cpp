/*
 * Fake Vulkan ray-tracing and acceleration-structure entry points that record their arguments into
 * the current FakeVulkan instead of doing GPU work. Each create function first asks fakeFailure
 * whether the named entry should fail, then stores a copy of what it was given and returns a fresh
 * handle from newHandle. The two command functions append their name to commands.names and their
 * arguments to a per-command list, which keeps the order of recorded commands. All entries sit in
 * one map keyed by Vulkan name, which fakeRaytracingEntryPoints exposes for lookup.
 */
#include <cstring>

#include "fake_vulkan.hpp"

namespace tessel::test_support {
namespace {

// Every entry records into FakeVulkan::current(), so a fake must be current whenever any of them
// runs.
FakeVulkan& raytracingFake() { return FakeVulkan::current(); }

VKAPI_ATTR VkDeviceAddress VKAPI_CALL getBufferDeviceAddress(VkDevice, const VkBufferDeviceAddressInfo* info) {
    // The address comes from fakeBufferAddress, so a test can compute the expected address from
    // the same buffer handle.
    return fakeBufferAddress(info->buffer);
}

VKAPI_ATTR VkResult VKAPI_CALL createRayTracingPipelines(VkDevice, VkDeferredOperationKHR, VkPipelineCache,
                                                         std::uint32_t, const VkRayTracingPipelineCreateInfoKHR* info,
                                                         const VkAllocationCallbacks*, VkPipeline* out) {
    // A nonzero result from fakeFailure is returned before anything is recorded or *out is
    // written.
    if (VkResult result = fakeFailure("vkCreateRayTracingPipelinesKHR")) return result;
    RecordedRaytracingPipeline pipeline{};
    // Stages and entry points are stored in parallel, so index i in both refers to pStages[i].
    for (std::uint32_t i = 0; i < info->stageCount; i++) {
        pipeline.stages.push_back(info->pStages[i].stage);
        pipeline.entryPoints.emplace_back(info->pStages[i].pName);
    }
    // The groups are copied by value out of the caller's pGroups array.
    pipeline.groups.assign(info->pGroups, info->pGroups + info->groupCount);
    pipeline.maxRecursionDepth = info->maxPipelineRayRecursionDepth;
    pipeline.layout = info->layout;
    raytracingFake().raytracingPipelines.push_back(pipeline);
    *out = newHandle<VkPipeline>();
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL getRayTracingShaderGroupHandles(VkDevice, VkPipeline, std::uint32_t firstGroup,
                                                               std::uint32_t groupCount, std::size_t dataSize,
                                                               void* data) {
    if (VkResult result = fakeFailure("vkGetRayTracingShaderGroupHandlesKHR")) return result;
    // The fake uses a fixed 32-byte handle for every group.
    constexpr std::size_t handleSize = 32;
    // The buffer must hold groupCount whole handles, e.g. 3 groups need 96 bytes; a smaller buffer
    // gets VK_ERROR_UNKNOWN and nothing is written.
    if (dataSize < groupCount * handleSize) return VK_ERROR_UNKNOWN;
    for (std::uint32_t g = 0; g < groupCount; g++) {
        // Each handle is filled with one byte, 0xA0 plus the absolute group index, so a test can
        // tell whose handle landed where; e.g. firstGroup 2 and g 1 give 0xA3 repeated 32 times.
        std::memset(static_cast<std::uint8_t*>(data) + g * handleSize, 0xA0 + firstGroup + g, handleSize);
    }
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL createAccelerationStructure(VkDevice, const VkAccelerationStructureCreateInfoKHR* info,
                                                           const VkAllocationCallbacks*,
                                                           VkAccelerationStructureKHR* out) {
    if (VkResult result = fakeFailure("vkCreateAccelerationStructureKHR")) return result;
    // The whole create info is stored by value; the returned handle is not linked to the stored
    // entry.
    raytracingFake().accelerationStructures.push_back(*info);
    *out = newHandle<VkAccelerationStructureKHR>();
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL getAccelerationStructureBuildSizes(VkDevice, VkAccelerationStructureBuildTypeKHR,
                                                              const VkAccelerationStructureBuildGeometryInfoKHR* info,
                                                              const std::uint32_t* maxPrimitiveCounts,
                                                              VkAccelerationStructureBuildSizesInfoKHR* sizes) {
    // This entry returns void and has no failure hook; maxPrimitiveCounts must hold one count per
    // geometry.
    RecordedBuildSizeQuery query{info->type, info->flags, {}, {}};
    for (std::uint32_t i = 0; i < info->geometryCount; i++) {
        query.geometries.push_back(info->pGeometries[i]);
        query.maxPrimitiveCounts.push_back(maxPrimitiveCounts[i]);
    }
    raytracingFake().buildSizeQueries.push_back(query);
    // Sizes come from fields a test sets on the fake; update scratch is always reported as zero.
    sizes->accelerationStructureSize = raytracingFake().accelerationStructureSize;
    sizes->buildScratchSize = raytracingFake().buildScratchSize;
    sizes->updateScratchSize = 0;
}

VKAPI_ATTR void VKAPI_CALL cmdTraceRays(VkCommandBuffer, const VkStridedDeviceAddressRegionKHR* rayGen,
                                        const VkStridedDeviceAddressRegionKHR* miss,
                                        const VkStridedDeviceAddressRegionKHR* hitGroup,
                                        const VkStridedDeviceAddressRegionKHR* callable, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t depth) {
    raytracingFake().commands.names.emplace_back("TraceRaysKHR");
    // All four region pointers are dereferenced, so none may be null; they are stored in the order
    // raygen, miss, hit, callable.
    raytracingFake().commands.traceRays.push_back({{*rayGen, *miss, *hitGroup, *callable}, width, height, depth});
}

VKAPI_ATTR void VKAPI_CALL cmdBuildAccelerationStructures(
    VkCommandBuffer, std::uint32_t infoCount, const VkAccelerationStructureBuildGeometryInfoKHR* infos,
    const VkAccelerationStructureBuildRangeInfoKHR* const* rangeInfos) {
    raytracingFake().commands.names.emplace_back("BuildAccelerationStructuresKHR");
    for (std::uint32_t b = 0; b < infoCount; b++) {
        RecordedAccelerationBuild build{infos[b], {}, {}};
        // As a driver does: one range per geometry.
        for (std::uint32_t g = 0; g < infos[b].geometryCount; g++) {
            build.geometries.push_back(infos[b].pGeometries[g]);
            // rangeInfos[b] must hold geometryCount entries.
            build.ranges.push_back(rangeInfos[b][g]);
        }
        // pGeometries points into caller memory, so it is cleared and the copied geometries are
        // kept in build.geometries instead.
        build.info.pGeometries = nullptr;
        raytracingFake().commands.accelerationBuilds.push_back(build);
    }
}

// Pairs a name with its function cast to PFN_vkVoidFunction, the generic pointer type Vulkan
// lookups return; callers cast back to the real signature.
#define ENTRY(name, function) \
    { name, reinterpret_cast<PFN_vkVoidFunction>(function) }

const std::map<std::string, PFN_vkVoidFunction> raytracingEntryPoints = {
    ENTRY("vkGetBufferDeviceAddress", getBufferDeviceAddress),
    ENTRY("vkCreateRayTracingPipelinesKHR", createRayTracingPipelines),
    ENTRY("vkGetRayTracingShaderGroupHandlesKHR", getRayTracingShaderGroupHandles),
    ENTRY("vkCreateAccelerationStructureKHR", createAccelerationStructure),
    ENTRY("vkDestroyAccelerationStructureKHR", destroyHandle<VkAccelerationStructureKHR>),
    ENTRY("vkGetAccelerationStructureBuildSizesKHR", getAccelerationStructureBuildSizes),
    ENTRY("vkCmdTraceRaysKHR", cmdTraceRays),
    ENTRY("vkCmdBuildAccelerationStructuresKHR", cmdBuildAccelerationStructures),
};

#undef ENTRY

}  // namespace

const std::map<std::string, PFN_vkVoidFunction>& fakeRaytracingEntryPoints() { return raytracingEntryPoints; }

// Shifting the handle value left by 16 keeps addresses distinct per buffer, e.g. handle 3 gives
// 0x30000.
VkDeviceAddress fakeBufferAddress(VkBuffer buffer) { return reinterpret_cast<std::uint64_t>(buffer) << 16; }

}  // namespace tessel::test_support
