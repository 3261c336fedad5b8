// Ray tracing as logic: neither lavapipe nor vkd3d offers ray tracing, so nothing here runs
// on a device. The tests check the records the back ends hand to Vulkan and Direct3D 12.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3d12_raytracing.hpp"
#include "raytracing_tables.hpp"
#include "vulkan_raytracing.hpp"

namespace tessel {
namespace {

// Ray generation, a miss shader known by an export name, a closest hit and a callable
// shader, and one hit group of the closest hit.
struct RaytracingScene {
    // The ray generation symbol takes this one specialization constant, with ID 7.
    RenderSpecConstant constant{7, 0x3F800000};
    // Symbol order fixes the Vulkan stage indices: 0 ray generation, 1 miss, 2 closest hit, 3
    // callable. The miss symbol is MissImpl in its module and is exported as Miss.
    RenderRaytracingPipelineLibrarySymbol symbols[4] = {
        {"RayGen", RenderRaytracingShaderType::RAYGEN, nullptr, &constant, 1},
        {"MissImpl", RenderRaytracingShaderType::MISS, "Miss"},
        {"Hit", RenderRaytracingShaderType::CLOSEST_HIT},
        {"Call", RenderRaytracingShaderType::CALLABLE},
    };
    RenderRaytracingPipelineLibrary library{nullptr, symbols, 4};
    // The hit group HitGroup uses only the closest hit symbol Hit; its any hit and intersection
    // entries are null.
    RenderRaytracingPipelineHitGroup hitGroup{"HitGroup", "Hit", nullptr, nullptr};
    RenderRaytracingPipelineDesc desc;

    // The description points at this object's own members, so a copy of a scene would still point
    // at the original's library and hit group.
    RaytracingScene() {
        desc.libraries = &library;
        desc.librariesCount = 1;
        desc.hitGroups = &hitGroup;
        desc.hitGroupsCount = 1;
        desc.maxPayloadSize = 16;
        desc.maxAttributeSize = 8;
        desc.maxRecursionDepth = 2;
    }
};

TEST(RaytracingPipelines, VulkanStagesGroupsAndPrograms) {
    RaytracingScene scene;
    VulkanRaytracingBuild build;
    buildVulkanRaytracingPipeline(scene.desc, &build);
    // One stage per symbol, each carrying the stage bit of its symbol's type.
    ASSERT_EQ(build.stages.size(), 4u);
    EXPECT_EQ(build.stages[0].stage, 0x100u);
    EXPECT_EQ(build.stages[1].stage, 0x800u);
    EXPECT_EQ(build.stages[2].stage, 0x400u);
    EXPECT_EQ(build.stages[3].stage, 0x2000u);
    EXPECT_STREQ(build.stages[1].pName, "MissImpl");  // the module's own name
    // Ray generation gets specialization info built from its constant; the miss stage, with no
    // constant, gets none.
    ASSERT_NE(build.stages[0].pSpecializationInfo, nullptr);
    EXPECT_EQ(build.stages[0].pSpecializationInfo->mapEntryCount, 1u);
    EXPECT_EQ(build.stages[0].pSpecializationInfo->pMapEntries[0].constantID, 7u);
    EXPECT_EQ(build.stages[1].pSpecializationInfo, nullptr);

    // Three groups: a general group for ray generation (stage 0), one for miss (stage 1), and a
    // triangles hit group whose closest hit is stage 2, each unused slot set to
    // VK_SHADER_UNUSED_KHR.
    ASSERT_EQ(build.groups.size(), 3u);
    EXPECT_EQ(build.groups[0].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR);
    EXPECT_EQ(build.groups[0].generalShader, 0u);
    EXPECT_EQ(build.groups[0].closestHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(build.groups[1].generalShader, 1u);
    EXPECT_EQ(build.groups[2].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
    EXPECT_EQ(build.groups[2].generalShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(build.groups[2].closestHitShader, 2u);
    EXPECT_EQ(build.groups[2].anyHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(build.groups[2].intersectionShader, VK_SHADER_UNUSED_KHR);
    // The callable symbol is a stage but neither a group nor a program.
    const std::map<std::string, std::uint32_t> programs = {{"RayGen", 0}, {"Miss", 1}, {"HitGroup", 2}};
    // Programs map names to group indices, and the miss program is known by its export name, not
    // MissImpl.
    EXPECT_EQ(build.programs, programs);

    // Types the scene lacks: any hit and intersection have bits of their own, while UNKNOWN and
    // the cast value 7 both map to 0.
    EXPECT_EQ(vulkanRaytracingStage(RenderRaytracingShaderType::ANY_HIT), 0x200u);
    EXPECT_EQ(vulkanRaytracingStage(RenderRaytracingShaderType::INTERSECTION), 0x1000u);
    EXPECT_EQ(vulkanRaytracingStage(RenderRaytracingShaderType::UNKNOWN), 0u);
    EXPECT_EQ(vulkanRaytracingStage(static_cast<RenderRaytracingShaderType>(7)), 0u);
}

TEST(RaytracingPipelines, D3D12SubobjectsInOrderWithEveryProgram) {
    RaytracingScene scene;
    D3D12RaytracingStateBuild build;
    buildD3D12RaytracingState(scene.desc, false, &build);
    using Type = D3D12StateSubobjectType;
    // Nine subobjects in this fixed order; a local root signature appears twice, once before its
    // association with exports and once after the global root signature.
    EXPECT_EQ(build.subobjects, (std::vector<Type>{Type::DXIL_LIBRARY, Type::HIT_GROUP, Type::RAYTRACING_SHADER_CONFIG,
                                                   Type::LOCAL_ROOT_SIGNATURE, Type::SUBOBJECT_TO_EXPORTS_ASSOCIATION,
                                                   Type::GLOBAL_ROOT_SIGNATURE, Type::LOCAL_ROOT_SIGNATURE,
                                                   Type::STATE_OBJECT_CONFIG, Type::RAYTRACING_PIPELINE_CONFIG}));
    ASSERT_EQ(build.libraryExports.size(), 1u);
    ASSERT_EQ(build.libraryExports[0].size(), 4u);
    // Exported under its export name, renaming the library's import name, as on Vulkan.
    EXPECT_EQ(build.libraryExports[0][1].name, L"Miss");
    EXPECT_EQ(build.libraryExports[0][1].exportToRename, L"MissImpl");
    // A symbol without an export name is exported under its own name, renaming itself.
    EXPECT_EQ(build.libraryExports[0][0].name, L"RayGen");
    EXPECT_EQ(build.libraryExports[0][0].exportToRename, L"RayGen");
    ASSERT_EQ(build.hitGroups.size(), 1u);
    EXPECT_EQ(build.hitGroups[0].hitGroupExport, L"HitGroup");
    EXPECT_EQ(build.hitGroups[0].closestHitImport, L"Hit");
    EXPECT_TRUE(build.hitGroups[0].anyHitImport.empty());
    // The local root signature association names every symbol once, by export name where it has
    // one.
    EXPECT_EQ(build.localRootSignatureExports, (std::vector<std::wstring>{L"RayGen", L"Miss", L"Hit", L"Call"}));
    // The callable symbol gets an identifier and a program here.
    EXPECT_EQ(build.programNames, (std::vector<std::string>{"RayGen", "Miss", "Hit", "Call", "HitGroup"}));
    EXPECT_EQ(build.maxPayloadSize, 16u);
    EXPECT_EQ(build.maxAttributeSize, 8u);
    EXPECT_EQ(build.maxTraceRecursionDepth, 2u);
    EXPECT_EQ(build.stateObjectFlags, 0u);
    EXPECT_FALSE(build.addToPrevious);

    // State update sets 0x4 in the state object flags. addToPrevious needs both state update and a
    // true second argument, as the four calls show case by case.
    scene.desc.stateUpdateEnabled = true;
    buildD3D12RaytracingState(scene.desc, false, &build);
    EXPECT_EQ(build.stateObjectFlags, 0x4u);
    EXPECT_FALSE(build.addToPrevious);  // nothing to add to
    buildD3D12RaytracingState(scene.desc, true, &build);
    EXPECT_TRUE(build.addToPrevious);
    EXPECT_EQ(build.subobjects.size(), 9u);  // filled anew, not appended
    scene.desc.stateUpdateEnabled = false;
    buildD3D12RaytracingState(scene.desc, true, &build);
    EXPECT_FALSE(build.addToPrevious);
}

TEST(RaytracingTables, RecordStridesFollowHandlesOrRootArguments) {
    // Vulkan raises the record size to the handle alignment, then to the base: 20 goes to 32, then
    // 64. Direct3D 12 takes a 32-byte identifier plus 8 bytes per root argument, rounded up to 64:
    // no arguments gives 32, so 64; five give 72, so 128.
    EXPECT_EQ(vulkanShaderRecordStride(32, 32, 64), 64u);
    EXPECT_EQ(vulkanShaderRecordStride(20, 32, 64), 64u);
    EXPECT_EQ(vulkanShaderRecordStride(48, 32, 64), 64u);   // 64 by the handle alignment
    EXPECT_EQ(vulkanShaderRecordStride(80, 32, 64), 128u);  // 96, then 128 by the base
    EXPECT_EQ(vulkanShaderRecordStride(32, 16, 32), 32u);
    EXPECT_EQ(d3d12ShaderRecordStride(0), 64u);
    EXPECT_EQ(d3d12ShaderRecordStride(4), 64u);   // 32 + 32
    EXPECT_EQ(d3d12ShaderRecordStride(5), 128u);  // 72
}

TEST(RaytracingTables, EmptyRegionsAreZeroAndTablesRoundTo256) {
    // Programs index the identifier list further down: ray generation uses program 0, the two hit
    // records programs 2 and 4.
    const RenderPipelineProgram rayGen[] = {{0}};
    const RenderPipelineProgram hits[] = {{2}, {4}};
    RenderShaderBindingGroups groups;
    groups.rayGen = rayGen;
    groups.rayGenCount = 1;
    groups.hitGroup = hits;
    groups.hitGroupCount = 2;
    RenderShaderBindingTableInfo info;
    // Filled with 0xAA first, so the checks below show that layout resizes the buffer and zeroes
    // every byte.
    info.tableBufferData.assign(1000, 0xAA);
    // With a 64-byte stride each non-empty region holds count times 64 bytes, right after the
    // previous one: ray generation 0 to 64, hit groups 64 to 192. Empty regions get offset, size
    // and stride 0.
    layoutShaderBindingTable(groups, 64, &info);
    EXPECT_EQ(info.rayGen.offset, 0u);
    EXPECT_EQ(info.rayGen.size, 64u);
    EXPECT_EQ(info.rayGen.stride, 64u);
    EXPECT_EQ(info.miss.offset, 0u);
    EXPECT_EQ(info.miss.size, 0u);
    EXPECT_EQ(info.miss.stride, 0u);
    EXPECT_EQ(info.hitGroup.offset, 64u);  // right after ray generation
    EXPECT_EQ(info.hitGroup.size, 128u);
    EXPECT_EQ(info.callable.size, 0u);
    ASSERT_EQ(info.tableBufferData.size(), 256u);  // 192 rounded up
    EXPECT_EQ(std::count(info.tableBufferData.begin(), info.tableBufferData.end(), 0), 256);

    // Direct3D 12 records: the 32-byte identifier of each program, then the same root
    // arguments in each.
    std::vector<std::array<std::uint8_t, 32>> identifiers(5);
    // Each program's identifier is filled with 0x10 plus its index, so a record's first byte tells
    // which program it holds.
    for (std::size_t i = 0; i < identifiers.size(); i++) identifiers[i].fill(static_cast<std::uint8_t>(0x10 + i));
    const std::vector<std::uint64_t> arguments = {0x1111222233334444ull, 0x5555666677778888ull};
    writeShaderBindingRecords(
        groups, [&](std::uint32_t program) { return identifiers[program].data(); }, 32, arguments, &info);
    EXPECT_EQ(info.tableBufferData[0], 0x10);
    EXPECT_EQ(info.tableBufferData[31], 0x10);
    std::uint64_t argument = 0;
    // The second hit record starts at 128; its arguments start 32 bytes in, and the second
    // argument 8 bytes later: 128 + 32 + 8 = 168.
    std::memcpy(&argument, info.tableBufferData.data() + 64 + 64 + 40, 8);  // second hit record
    EXPECT_EQ(argument, arguments[1]);
    EXPECT_EQ(info.tableBufferData[64], 0x12);
    EXPECT_EQ(info.tableBufferData[128], 0x14);
    // Byte 192 is past the last record, in the padding up to 256, and stays zero.
    EXPECT_EQ(info.tableBufferData[192], 0);

    // Exactly 256 bytes stays 256; one more record takes the next 256.
    const RenderPipelineProgram four[] = {{0}, {1}, {2}, {3}};
    groups.hitGroup = four;
    // Three 64-byte hit records after ray generation end at exactly 256; four end at 320, rounded
    // up to 512.
    groups.hitGroupCount = 3;
    layoutShaderBindingTable(groups, 64, &info);
    EXPECT_EQ(info.tableBufferData.size(), 256u);
    groups.hitGroupCount = 4;
    layoutShaderBindingTable(groups, 64, &info);
    EXPECT_EQ(info.tableBufferData.size(), 512u);
}

TEST(RaytracingTables, InstanceRecordsPackTheirFields) {
    RenderTopLevelASInstance instance;
    // The ID and mask are set wider than their slots, to show they are cut to 24 and 8 bits.
    instance.instanceID = 0x1234567;  // above 24 bits
    instance.instanceMask = 0x1FF;
    instance.instanceContributionToHitGroupIndex = 0xABCDEF;
    instance.flags = 0x5;
    instance.transform[0][0] = 1.0f;
    instance.transform[2][3] = -4.5f;
    std::uint8_t record[RaytracingInstanceRecordSize];
    std::memset(record, 0xCC, sizeof(record));
    writeInstanceRecord(instance, 0x123456789A00ull + 0x100, record);
    float first = 0;
    float last = 0;
    // The 3 by 4 transform comes first, row by row: [0][0] at byte 0 and [2][3] at byte 2 * 16 + 3
    // * 4 = 44.
    std::memcpy(&first, record, 4);
    std::memcpy(&last, record + 44, 4);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(last, -4.5f);
    std::uint32_t idAndMask = 0;
    std::uint32_t offsetAndFlags = 0;
    std::uint64_t address = 0;
    std::memcpy(&idAndMask, record + 48, 4);
    std::memcpy(&offsetAndFlags, record + 52, 4);
    std::memcpy(&address, record + 56, 8);
    // The low 24 bits of the ID (0x234567) sit under the low 8 bits of the mask (0xFF), and the
    // hit group offset 0xABCDEF under the flags 0x05. The address is the sum passed in,
    // 0x123456789A00 + 0x100.
    EXPECT_EQ(idAndMask, 0xFF234567u);
    EXPECT_EQ(offsetAndFlags, 0x05ABCDEFu);
    EXPECT_EQ(address, 0x123456789B00ull);
}

TEST(RaytracingTables, BuildSizesAndPrimitiveCounts) {
    RenderBottomLevelASMesh mesh;
    mesh.vertexCount = 10;
    mesh.indexCount = 30;
    EXPECT_EQ(meshPrimitiveCount(mesh), 3u);  // no index buffer: the vertices
    const int indexBufferStandIn = 0;
    mesh.indexBuffer = reinterpret_cast<const RenderBuffer*>(&indexBufferStandIn);
    // With an index buffer set, the count follows the indices: 30 / 3 = 10; without one it was 10
    // vertices / 3 = 3.
    EXPECT_EQ(meshPrimitiveCount(mesh), 10u);
    EXPECT_EQ(alignTo256(0), 0u);  // zero instances: an empty array
    // alignTo256 rounds up to a multiple of 256 and leaves 0 at 0.
    EXPECT_EQ(alignTo256(64), 256u);
    EXPECT_EQ(alignTo256(256), 256u);
    EXPECT_EQ(alignTo256(257), 512u);
}

TEST(RaytracingTables, VulkanMeshGeometries) {
    const int indexBufferStandIn = 0;
    RenderBottomLevelASMesh mesh;
    mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
    mesh.vertexCount = 12;
    mesh.vertexStride = 16;
    mesh.isOpaque = true;
    // 0x1000 is the vertex address and 0x2000 the index address, which shows up only once the mesh
    // has an index buffer.
    VkAccelerationStructureGeometryKHR geometry = vulkanMeshGeometry(mesh, 0x1000, 0x2000);
    EXPECT_EQ(geometry.geometryType, VK_GEOMETRY_TYPE_TRIANGLES_KHR);
    EXPECT_EQ(geometry.flags, 0x3u);  // OPAQUE | NO_DUPLICATE_ANY_HIT_INVOCATION
    const VkAccelerationStructureGeometryTrianglesDataKHR& triangles = geometry.geometry.triangles;
    EXPECT_EQ(triangles.vertexFormat, VK_FORMAT_R32G32B32_SFLOAT);
    EXPECT_EQ(triangles.vertexData.deviceAddress, 0x1000u);
    EXPECT_EQ(triangles.vertexStride, 16u);
    // maxVertex is the last vertex index, vertexCount - 1: 12 - 1 = 11.
    EXPECT_EQ(triangles.maxVertex, 11u);
    EXPECT_EQ(triangles.indexType, VK_INDEX_TYPE_NONE_KHR);
    EXPECT_EQ(triangles.indexData.deviceAddress, 0u);

    mesh.isOpaque = false;
    mesh.indexBuffer = reinterpret_cast<const RenderBuffer*>(&indexBufferStandIn);
    const std::pair<RenderFormat, VkIndexType> indexTypes[] = {{RenderFormat::R32_UINT, VK_INDEX_TYPE_UINT32},
                                                               {RenderFormat::R16_UINT, VK_INDEX_TYPE_UINT16},
                                                               {RenderFormat::R8_UINT, VK_INDEX_TYPE_UINT8_EXT}};
    for (const auto& [format, type] : indexTypes) {
        mesh.indexFormat = format;
        geometry = vulkanMeshGeometry(mesh, 0x1000, 0x2000);
        EXPECT_EQ(geometry.geometry.triangles.indexType, type);
        EXPECT_EQ(geometry.geometry.triangles.indexData.deviceAddress, 0x2000u);
        EXPECT_EQ(geometry.flags, 0x2u);
    }
    // No vertices: the last vertex is 0, not the largest 32-bit index.
    mesh.vertexCount = 0;
    EXPECT_EQ(vulkanMeshGeometry(mesh, 0x1000, 0x2000).geometry.triangles.maxVertex, 0u);

    // Each argument adds a bit of its own, and together they combine: 0x8 | 0x4 = 0xC.
    EXPECT_EQ(raytracingBuildFlags(false, false), 0u);
    EXPECT_EQ(raytracingBuildFlags(true, false), 0x8u);
    EXPECT_EQ(raytracingBuildFlags(false, true), 0x4u);
    EXPECT_EQ(raytracingBuildFlags(true, true), 0xCu);
}

TEST(RaytracingTables, TraceRaysAddressesTheRegions) {
    RenderShaderBindingTableInfo info;
    info.rayGen = {0, 64, 64, 0};
    info.hitGroup = {64, 128, 64, 0};
    info.callable = {192, 64, 64, 0};
    // Regions in order ray generation, miss, hit group, callable; each start is the base address
    // plus the region's offset: 0x10000 + 64 = 0x10040, 0x10000 + 192 = 0x100C0.
    const auto vulkan = traceRaysRegions(0x10000, info, true);
    EXPECT_EQ(vulkan[0].start, 0x10000u);
    EXPECT_EQ(vulkan[0].size, 64u);  // one record
    // An empty region gets start 0, not the base address.
    EXPECT_EQ(vulkan[1].start, 0u);  // no miss programs
    EXPECT_EQ(vulkan[1].size, 0u);
    EXPECT_EQ(vulkan[2].start, 0x10040u);
    EXPECT_EQ(vulkan[2].size, 128u);
    EXPECT_EQ(vulkan[2].stride, 64u);
    EXPECT_EQ(vulkan[3].start, 0x100C0u);

    // On Vulkan the ray generation region is cut to one stride; Direct3D 12 keeps the whole 128.
    info.rayGen.size = 128;  // two ray-generation records: Vulkan still addresses one
    const auto vulkanTwo = traceRaysRegions(0x10000, info, true);
    EXPECT_EQ(vulkanTwo[0].size, 64u);
    const auto d3d12 = traceRaysRegions(0x10000, info, false);
    EXPECT_EQ(d3d12[0].size, 128u);
    EXPECT_EQ(d3d12[2].start, 0x10040u);
}

}  // namespace
}  // namespace tessel
