// Vulkan ray tracing on the recorded fake of the entry points. Not executed on a device:
// lavapipe has no ray tracing, so these tests check what the back end hands to Vulkan.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_device.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_raytracing.hpp"

namespace tessel {
namespace {

using test_support::fakeBufferAddress;
using test_support::FakeDevice;
using test_support::FakeGpu;

// One tiny word array serves as the library; the tests check names, stages and groups, never what
// the shader code does.
constexpr std::uint32_t raytracingShaderWords[] = {0x07230203, 0, 0, 0, 0};

// Offers both the pipeline and acceleration structure extensions; with them the device reports ray
// tracing support, as the first test asserts.
void withRaytracingExtensions(FakeGpu& gpu) {
    gpu.extensions.push_back(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME);
    gpu.extensions.push_back(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
}

// Gives the raw Vulkan buffer handle, which fakeBufferAddress turns into the device address the
// back end is expected to pass on.
VkBuffer vkBufferOf(const std::unique_ptr<RenderBuffer>& buffer) {
    return static_cast<const VulkanBuffer&>(*buffer).buffer();
}

// Ray generation, a miss shader known by its export name, a closest hit and a callable
// shader in one library, and a hit group of the closest hit.
struct RaytracingDevice : FakeDevice {
    // desc points at libraryDesc and hitGroup inside this object, so a fixture must stay where it
    // was built: a copy's desc would still point into the original.
    RaytracingDevice() : FakeDevice(withRaytracingExtensions) {
        layout = device->createPipelineLayout({});
        // The library has an empty entry name; each symbol below names its own entry.
        library =
            device->createShader(raytracingShaderWords, sizeof(raytracingShaderWords), "", RenderShaderFormat::SPIRV);
        // The count of four matches the symbols array.
        libraryDesc = {library.get(), symbols, 4};
        desc.libraries = &libraryDesc;
        desc.librariesCount = 1;
        desc.hitGroups = &hitGroup;
        desc.hitGroupsCount = 1;
        desc.pipelineLayout = layout.get();
        desc.maxRecursionDepth = 3;
        desc.maxPayloadSize = 16;
    }

    std::unique_ptr<RenderBuffer> buffer(std::uint64_t size = 4096) {
        // Storage buffers on the default heap, 4096 bytes unless a size is given.
        return device->createBuffer({size, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE, false});
    }

    // The miss symbol's third field, Miss, is the name its program goes by, while MissImpl is the
    // entry point recorded in its stage.
    RenderRaytracingPipelineLibrarySymbol symbols[4] = {
        {"RayGen", RenderRaytracingShaderType::RAYGEN},
        {"MissImpl", RenderRaytracingShaderType::MISS, "Miss"},
        {"Hit", RenderRaytracingShaderType::CLOSEST_HIT},
        {"Call", RenderRaytracingShaderType::CALLABLE},
    };
    // Only a closest hit shader, Hit, is named; the two null fields add no further shaders.
    RenderRaytracingPipelineHitGroup hitGroup{"HitGroup", "Hit", nullptr, nullptr};
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderShader> library;
    RenderRaytracingPipelineLibrary libraryDesc;
    RenderRaytracingPipelineDesc desc;
};

TEST(VulkanRaytracingFake, PipelinesCreateTheirStagesAndGroups) {
    RaytracingDevice fixture;
    ASSERT_TRUE(fixture.device->getCapabilities().raytracing);
    auto pipeline = fixture.device->createRaytracingPipeline(fixture.desc, nullptr);
    ASSERT_EQ(fixture.fake.raytracingPipelines.size(), 1u);
    const test_support::RecordedRaytracingPipeline& made = fixture.fake.raytracingPipelines[0];
    // One stage per symbol, in symbol order, so the stage indices are 0 RayGen, 1 MissImpl, 2 Hit
    // and 3 Call.
    EXPECT_EQ(made.stages, (std::vector<VkShaderStageFlagBits>{
                               VK_SHADER_STAGE_RAYGEN_BIT_KHR, VK_SHADER_STAGE_MISS_BIT_KHR,
                               VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR, VK_SHADER_STAGE_CALLABLE_BIT_KHR}));
    EXPECT_EQ(made.entryPoints, (std::vector<std::string>{"RayGen", "MissImpl", "Hit", "Call"}));
    // Three groups: RayGen and Miss as general groups, then the hit group whose closest hit is
    // stage 2; Hit and Call form no group of their own.
    ASSERT_EQ(made.groups.size(), 3u);
    EXPECT_EQ(made.groups[0].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR);
    EXPECT_EQ(made.groups[1].generalShader, 1u);
    EXPECT_EQ(made.groups[2].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
    EXPECT_EQ(made.groups[2].closestHitShader, 2u);
    EXPECT_EQ(made.maxRecursionDepth, 3u);
    EXPECT_EQ(made.layout, static_cast<const VulkanPipelineLayout&>(*fixture.layout).layout());

    // Program indices are group indices: RayGen 0, Miss 1, HitGroup 2.
    EXPECT_EQ(pipeline->getProgram("RayGen").programIndex, 0u);
    EXPECT_EQ(pipeline->getProgram("Miss").programIndex, 1u);
    EXPECT_EQ(pipeline->getProgram("HitGroup").programIndex, 2u);
    // The callable symbol is a stage, but neither a group nor a program.
    EXPECT_EQ(pipeline->getProgram("Call").programIndex, RenderNoProgram);
    // The miss stage's entry name is no program name; only its export name, Miss, is.
    EXPECT_EQ(pipeline->getProgram("MissImpl").programIndex, RenderNoProgram);
    EXPECT_EQ(static_cast<const VulkanRaytracingPipeline&>(*pipeline).groupCount(), 3u);

    // OUT_OF_HOST_MEMORY is -1, so the message shows 0xFFFFFFFF.
    fixture.fake.failures["vkCreateRayTracingPipelinesKHR"] = VK_ERROR_OUT_OF_HOST_MEMORY;
    testing::internal::CaptureStderr();
    // The first pipeline is passed as the second argument; the failed call still returns an
    // object, with a null handle and no programs.
    auto failed = fixture.device->createRaytracingPipeline(fixture.desc, pipeline.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateRayTracingPipelinesKHR failed with error code 0xFFFFFFFF.\n");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(static_cast<const VulkanRaytracingPipeline&>(*failed).pipeline(), VkPipeline{VK_NULL_HANDLE});
    EXPECT_EQ(failed->getProgram("RayGen").programIndex, RenderNoProgram);
}

TEST(VulkanRaytracingFake, AccelerationStructuresArePlacedInTheirBuffers) {
    RaytracingDevice fixture;
    auto storage = fixture.buffer();
    // Both types are placed at offset 512 with size 1024 in one storage buffer, and the fake
    // records type, buffer, offset and size for each.
    const RenderAccelerationStructureType types[] = {RenderAccelerationStructureType::TOP_LEVEL,
                                                     RenderAccelerationStructureType::BOTTOM_LEVEL};
    std::vector<std::unique_ptr<RenderAccelerationStructure>> made;
    for (RenderAccelerationStructureType type : types) {
        made.push_back(fixture.device->createAccelerationStructure({type, storage.get(), 512, 1024}));
    }
    ASSERT_EQ(fixture.fake.accelerationStructures.size(), 2u);
    EXPECT_EQ(fixture.fake.accelerationStructures[0].type, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR);
    EXPECT_EQ(fixture.fake.accelerationStructures[1].type, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR);
    EXPECT_EQ(fixture.fake.accelerationStructures[0].buffer, vkBufferOf(storage));
    EXPECT_EQ(fixture.fake.accelerationStructures[0].offset, 512u);
    EXPECT_EQ(fixture.fake.accelerationStructures[0].size, 1024u);

    // OUT_OF_DEVICE_MEMORY is -2, so the message shows 0xFFFFFFFE.
    fixture.fake.failures["vkCreateAccelerationStructureKHR"] = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    testing::internal::CaptureStderr();
    auto failed = fixture.device->createAccelerationStructure(
        {RenderAccelerationStructureType::TOP_LEVEL, storage.get(), 0, 256});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateAccelerationStructureKHR failed with error code 0xFFFFFFFE.\n");
    // A failed creation still yields an object, with a null handle.
    EXPECT_EQ(static_cast<const VulkanAccelerationStructure&>(*failed).accelerationStructure(),
              VkAccelerationStructureKHR{VK_NULL_HANDLE});
}

TEST(VulkanRaytracingFake, BottomLevelBuildsOneRangePerMesh) {
    RaytracingDevice fixture;
    auto vertices = fixture.buffer();
    auto indices = fixture.buffer();
    auto scratch = fixture.buffer();
    auto storage = fixture.buffer();
    // Mesh 0 has 36 R16 indices starting 16 bytes into the index buffer and 8 vertices of 12 bytes
    // starting 32 bytes into the vertex buffer, and it is opaque.
    RenderBottomLevelASMesh meshes[2];
    meshes[0].indexBuffer = indices.get();
    meshes[0].indexBufferOffset = 16;
    meshes[0].indexFormat = RenderFormat::R16_UINT;
    meshes[0].indexCount = 36;
    meshes[0].vertexBuffer = vertices.get();
    meshes[0].vertexBufferOffset = 32;
    meshes[0].vertexFormat = RenderFormat::R32G32B32_FLOAT;
    meshes[0].vertexCount = 8;
    meshes[0].vertexStride = 12;
    meshes[0].isOpaque = true;
    // No index buffer: the vertices make the triangles (a tenth vertex completes none).
    meshes[1].vertexBuffer = vertices.get();
    meshes[1].vertexFormat = RenderFormat::R32G32B32_FLOAT;
    meshes[1].vertexCount = 10;
    meshes[1].vertexStride = 12;
    // The 99 indices are ignored because no index buffer is set; mesh 1 counts 10 / 3 = 3
    // triangles from its vertices.
    meshes[1].indexCount = 99;

    RenderBottomLevelASBuildInfo info;
    // With the fourth argument true, the size query carries flags 0x8, the Vulkan
    // prefer-fast-build bit; the later call with the fifth argument true carries 0x4,
    // prefer-fast-trace.
    fixture.device->setBottomLevelASBuildInfo(info, meshes, 2, true, false);
    EXPECT_EQ(info.meshCount, 2u);
    EXPECT_EQ(info.primitiveCount, 15u);  // 36 / 3 + 10 / 3
    // These sizes come from the fake's size query; the top-level builds below get the same 1024
    // and 512.
    EXPECT_EQ(info.accelerationStructureSize, 1024u);
    EXPECT_EQ(info.scratchSize, 512u);
    ASSERT_EQ(fixture.fake.buildSizeQueries.size(), 1u);
    const test_support::RecordedBuildSizeQuery& query = fixture.fake.buildSizeQueries[0];
    EXPECT_EQ(query.type, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR);
    EXPECT_EQ(query.flags, 0x8u);
    // The per-geometry maximum triangle counts, 12 and 3, are the same numbers the build ranges
    // carry below.
    EXPECT_EQ(query.maxPrimitiveCounts, (std::vector<std::uint32_t>{12, 3}));
    ASSERT_EQ(query.geometries.size(), 2u);
    // Each device address is the buffer's fake address plus the mesh's byte offset: +32 for
    // vertices, +16 for indices.
    EXPECT_EQ(query.geometries[0].geometry.triangles.vertexData.deviceAddress,
              fakeBufferAddress(vkBufferOf(vertices)) + 32);
    EXPECT_EQ(query.geometries[0].geometry.triangles.indexData.deviceAddress,
              fakeBufferAddress(vkBufferOf(indices)) + 16);
    // Without an index buffer, the geometry is marked as having no index type.
    EXPECT_EQ(query.geometries[1].geometry.triangles.indexType, VK_INDEX_TYPE_NONE_KHR);

    // The structure is sized from the build info just filled.
    auto structure = fixture.device->createAccelerationStructure(
        {RenderAccelerationStructureType::BOTTOM_LEVEL, storage.get(), 0, info.accelerationStructureSize});
    auto queue = fixture.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    list->begin();
    // Scratch is given as buffer plus offset 256, which shows up in the scratch device address.
    list->buildBottomLevelAS(structure.get(), {scratch.get(), 256}, info);
    list->end();
    ASSERT_EQ(fixture.fake.commands.accelerationBuilds.size(), 1u);
    const test_support::RecordedAccelerationBuild& build = fixture.fake.commands.accelerationBuilds[0];
    EXPECT_EQ(build.info.type, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR);
    EXPECT_EQ(build.info.flags, 0x8u);
    EXPECT_EQ(build.info.mode, VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR);
    // A fresh build: mode BUILD and no source structure.
    EXPECT_EQ(build.info.srcAccelerationStructure, VkAccelerationStructureKHR{VK_NULL_HANDLE});
    EXPECT_EQ(build.info.dstAccelerationStructure,
              static_cast<const VulkanAccelerationStructure&>(*structure).accelerationStructure());
    EXPECT_EQ(build.info.scratchData.deviceAddress, fakeBufferAddress(vkBufferOf(scratch)) + 256);
    ASSERT_EQ(build.geometries.size(), 2u);
    EXPECT_EQ(build.geometries[0].flags, 0x3u);  // opaque, no duplicate any-hit
    // maxVertex is the highest vertex index, the vertex count minus one: 10 - 1 = 9.
    EXPECT_EQ(build.geometries[1].geometry.triangles.maxVertex, 9u);
    // Vulkan reads a range for every geometry, each with its own mesh's triangles.
    ASSERT_EQ(build.ranges.size(), 2u);
    EXPECT_EQ(build.ranges[0].primitiveCount, 12u);
    EXPECT_EQ(build.ranges[1].primitiveCount, 3u);
    // Range offsets stay 0; the mesh offsets are carried in the geometry addresses instead.
    EXPECT_EQ(build.ranges[1].primitiveOffset, 0u);

    // Filled anew: one mesh now, and an info that was never filled builds nothing.
    fixture.device->setBottomLevelASBuildInfo(info, &meshes[1], 1, false, true);
    EXPECT_EQ(info.meshCount, 1u);
    EXPECT_EQ(info.primitiveCount, 3u);
    EXPECT_EQ(fixture.fake.buildSizeQueries.back().flags, 0x4u);
    RenderBottomLevelASBuildInfo unfilled;
    // This info was never filled by setBottomLevelASBuildInfo; only its mesh count is set.
    unfilled.meshCount = 4;
    list->begin();
    list->buildBottomLevelAS(structure.get(), {scratch.get(), 0}, unfilled);
    list->end();
    // Still one build: the unfilled info added no record.
    EXPECT_EQ(fixture.fake.commands.accelerationBuilds.size(), 1u);
}

TEST(VulkanRaytracingFake, TopLevelInstancesAndBuild) {
    RaytracingDevice fixture;
    auto bottom = fixture.buffer();
    auto instancesBuffer = fixture.buffer();
    auto scratch = fixture.buffer();
    auto storage = fixture.buffer();
    // Instance 0 has ID 7, mask 0xFF and one transform entry. Instance 1 has offset 0x300 into the
    // bottom buffer, hit group contribution 2 and flags 0x4.
    RenderTopLevelASInstance instances[2];
    instances[0].bottomLevelAS = bottom.get();
    instances[0].instanceID = 7;
    instances[0].instanceMask = 0xFF;
    instances[0].transform[0][0] = 1.0f;
    instances[1].bottomLevelAS = bottom.get();
    instances[1].bottomLevelASOffset = 0x300;
    instances[1].instanceContributionToHitGroupIndex = 2;
    instances[1].flags = 0x4;

    RenderTopLevelASBuildInfo info;
    fixture.device->setTopLevelASBuildInfo(info, instances, 2, false, true);
    // Each Vulkan instance takes 64 bytes, so two instances fill 128.
    ASSERT_EQ(info.instancesBufferData.size(), 128u);  // not rounded on Vulkan
    EXPECT_EQ(info.instanceCount, 2u);
    std::uint32_t idAndMask = 0;
    std::uint32_t offsetAndFlags = 0;
    std::uint64_t address = 0;
    // In each 64-byte instance, the 48-byte 3x4 transform comes first. At 48 is a word with the
    // 24-bit ID below the 8-bit mask, at 52 the 24-bit hit group offset below 8 flag bits, and at
    // 56 the 64-bit structure address.
    std::memcpy(&idAndMask, info.instancesBufferData.data() + 48, 4);
    std::memcpy(&offsetAndFlags, info.instancesBufferData.data() + 64 + 52, 4);
    std::memcpy(&address, info.instancesBufferData.data() + 64 + 56, 8);
    // ID 7 under mask 0xFF gives 0xFF000007; contribution 2 under flags 0x4 gives 0x04000002.
    EXPECT_EQ(idAndMask, 0xFF000007u);
    EXPECT_EQ(offsetAndFlags, 0x04000002u);
    // The reference is the bottom buffer's address plus instance 1's offset 0x300.
    EXPECT_EQ(address, fakeBufferAddress(vkBufferOf(bottom)) + 0x300);
    EXPECT_EQ(info.accelerationStructureSize, 1024u);
    EXPECT_EQ(info.scratchSize, 512u);
    const test_support::RecordedBuildSizeQuery& query = fixture.fake.buildSizeQueries.back();
    EXPECT_EQ(query.type, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR);
    // The 0x4 comes from the fifth argument, as in the bottom-level test.
    EXPECT_EQ(query.flags, 0x4u);
    ASSERT_EQ(query.geometries.size(), 1u);
    EXPECT_EQ(query.geometries[0].geometryType, VK_GEOMETRY_TYPE_INSTANCES_KHR);
    // One instance geometry, whose maximum count is the instance count.
    EXPECT_EQ(query.maxPrimitiveCounts, (std::vector<std::uint32_t>{2}));

    auto structure = fixture.device->createAccelerationStructure(
        {RenderAccelerationStructureType::TOP_LEVEL, storage.get(), 0, info.accelerationStructureSize});
    auto queue = fixture.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    list->begin();
    // The instances are read from instancesBuffer at offset 64, which the geometry address below
    // includes.
    list->buildTopLevelAS(structure.get(), {scratch.get(), 0}, {instancesBuffer.get(), 64}, info);
    list->end();
    ASSERT_EQ(fixture.fake.commands.accelerationBuilds.size(), 1u);
    const test_support::RecordedAccelerationBuild& build = fixture.fake.commands.accelerationBuilds[0];
    EXPECT_EQ(build.info.type, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR);
    EXPECT_EQ(build.info.flags, 0u);  // the top-level build ignores the preferences
    EXPECT_EQ(build.info.scratchData.deviceAddress, fakeBufferAddress(vkBufferOf(scratch)));
    ASSERT_EQ(build.geometries.size(), 1u);
    EXPECT_EQ(build.geometries[0].geometryType, VK_GEOMETRY_TYPE_INSTANCES_KHR);
    EXPECT_EQ(build.geometries[0].geometry.instances.arrayOfPointers, VK_FALSE);
    EXPECT_EQ(build.geometries[0].geometry.instances.data.deviceAddress,
              fakeBufferAddress(vkBufferOf(instancesBuffer)) + 64);
    EXPECT_EQ(build.geometries[0].flags, 0u);
    ASSERT_EQ(build.ranges.size(), 1u);
    EXPECT_EQ(build.ranges[0].primitiveCount, 2u);

    // No instances: an empty array and the sizes of an empty structure.
    fixture.device->setTopLevelASBuildInfo(info, nullptr, 0, false, false);
    EXPECT_TRUE(info.instancesBufferData.empty());
    EXPECT_EQ(info.instanceCount, 0u);
    // The query still carries one count, zero, and the size stays 1024.
    EXPECT_EQ(fixture.fake.buildSizeQueries.back().maxPrimitiveCounts, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(info.accelerationStructureSize, 1024u);
}

TEST(VulkanRaytracingFake, ShaderBindingTablesHoldGroupHandlesAndDispatchThroughThem) {
    RaytracingDevice fixture;
    auto pipeline = fixture.device->createRaytracingPipeline(fixture.desc, nullptr);
    // RayGen is program 0; the hit list holds HitGroup, program 2, and Call, which is no program.
    const RenderPipelineProgram rayGen[] = {pipeline->getProgram("RayGen")};
    const RenderPipelineProgram hits[] = {pipeline->getProgram("HitGroup"), pipeline->getProgram("Call")};
    RenderShaderBindingGroups groups;
    groups.rayGen = rayGen;
    groups.rayGenCount = 1;
    groups.hitGroup = hits;
    groups.hitGroupCount = 2;
    RenderShaderBindingTableInfo info;
    fixture.device->setShaderBindingTableInfo(info, groups, pipeline.get(), nullptr);
    // 32-byte handles on a base alignment of 64.
    EXPECT_EQ(info.rayGen.stride, 64u);
    EXPECT_EQ(info.rayGen.size, 64u);
    EXPECT_EQ(info.miss.offset, 0u);
    EXPECT_EQ(info.miss.size, 0u);
    EXPECT_EQ(info.miss.stride, 0u);
    // The hit region starts right after the one ray generation record, at 64, and holds two
    // 64-byte records, 128 bytes; the empty miss region has offset, size and stride zero.
    EXPECT_EQ(info.hitGroup.offset, 64u);
    EXPECT_EQ(info.hitGroup.size, 128u);
    ASSERT_EQ(info.tableBufferData.size(), 256u);
    // Bytes 0 to 31 hold the RayGen handle, expected from the fake as 0xA0, and bytes 32 to 63 pad
    // the record to 64.
    EXPECT_EQ(info.tableBufferData[0], 0xA0);
    EXPECT_EQ(info.tableBufferData[31], 0xA0);
    EXPECT_EQ(info.tableBufferData[32], 0);
    // The first hit record, at 64, holds the handle of group 2, expected as 0xA2.
    EXPECT_EQ(info.tableBufferData[64], 0xA2);
    // A name that is no program leaves its record zero.
    EXPECT_EQ(info.tableBufferData[128], 0);

    // A failed handle fetch leaves the table as it was.
    fixture.fake.failures["vkGetRayTracingShaderGroupHandlesKHR"] = VK_ERROR_OUT_OF_HOST_MEMORY;
    // A one-record hit list would shrink the hit region to 64, but the failed fetch keeps 128.
    groups.hitGroupCount = 1;
    testing::internal::CaptureStderr();
    fixture.device->setShaderBindingTableInfo(info, groups, pipeline.get(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkGetRayTracingShaderGroupHandlesKHR failed with error code 0xFFFFFFFF.\n");
    EXPECT_EQ(info.hitGroup.size, 128u);

    auto table = fixture.buffer();
    auto queue = fixture.device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    list->begin();
    // The table starts at offset 0x100 in the buffer; each region's address is that start plus the
    // region's offset.
    list->traceRays(320, 240, 1, {table.get(), 0x100}, info);
    list->end();
    ASSERT_EQ(fixture.fake.commands.traceRays.size(), 1u);
    const test_support::RecordedTraceRays& trace = fixture.fake.commands.traceRays[0];
    const VkDeviceAddress start = fakeBufferAddress(vkBufferOf(table)) + 0x100;
    // Regions follow Vulkan's order: ray generation, miss, hit, callable.
    EXPECT_EQ(trace.regions[0].deviceAddress, start);
    EXPECT_EQ(trace.regions[0].stride, 64u);
    EXPECT_EQ(trace.regions[0].size, 64u);
    // Empty regions get address 0 rather than the start plus their offset.
    EXPECT_EQ(trace.regions[1].deviceAddress, 0u);
    EXPECT_EQ(trace.regions[1].size, 0u);
    EXPECT_EQ(trace.regions[2].deviceAddress, start + 64);
    EXPECT_EQ(trace.regions[2].stride, 64u);
    EXPECT_EQ(trace.regions[2].size, 128u);
    EXPECT_EQ(trace.regions[3].deviceAddress, 0u);
    EXPECT_EQ(trace.width, 320u);
    EXPECT_EQ(trace.height, 240u);
    EXPECT_EQ(trace.depth, 1u);
}

}  // namespace
}  // namespace tessel
