// Direct3D 12 ray tracing on a recorded fake device and command list. Not executed on a
// device: vkd3d has no ray tracing, so these tests check what the back end hands to the
// Direct3D 12 ray-tracing interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_raytracing.hpp"
#include "fake_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"

namespace tessel {
namespace {

using test_support::FakeAdapter;
using test_support::fakeShaderIdentifierByte;
using test_support::FakeStateObjectRecord;

// Casts to D3D12PipelineLayout, so it only works for layouts this back end made, such as the
// fixture's layout and the device's two ray-tracing layouts.
ID3D12RootSignature* rootSignatureOf(const RenderPipelineLayout* layout) {
    return static_cast<const D3D12PipelineLayout*>(layout)->rootSignature();
}

// Copies eight bytes with memcpy, so the offset need not be aligned; bytes must hold at least
// offset + 8 bytes. The expectations read the word in the host's byte order.
std::uint64_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
}

// A device with ray tracing tier 1.1, and the layout of two push-constant ranges, set 0 with
// a constant buffer and a texture, set 1 with a sampler (root parameters 0 to 3).
class D3D12RaytracingFake : public ::testing::Test {
protected:
    // The fake factory records each Direct3D 12 call it serves into log, and the tests read their
    // expectations back from that record. adjust runs before the lambda copies gpu, so a
    // subclass's failure codes reach every object made through the factory.
    void SetUp() override {
        FakeAdapter gpu;
        gpu.name = "GPU";
        gpu.dedicatedVideoMemory = 1ull << 30;
        gpu.raytracingTier = D3D12_RAYTRACING_TIER_1_1;
        gpu.descriptorHeaps = true;
        gpu.commandLists = true;
        gpu.committedResources = true;
        gpu.rootSignatures = true;
        gpu.createCommandQueue = E_NOTIMPL;
        adjust(gpu);
        D3D12InterfaceOptions options;
        options.createFactory = [this, gpu](IDXGIFactory4** factory) {
            *factory = test_support::makeFakeFactory({gpu}, &log);
            return S_OK;
        };
        renderInterface = CreateD3D12Interface(options);
        ASSERT_NE(renderInterface, nullptr);
        // Device, layout and shader creation may print to stderr. The capture is thrown away after
        // the library is made, so the failure tests compare only the messages their own calls
        // print.
        testing::internal::CaptureStderr();
        device.reset(static_cast<D3D12Device*>(renderInterface->createDevice("").release()));
        ASSERT_NE(device, nullptr);
        direct = device->createCommandQueue(RenderCommandListType::DIRECT);
        // The two eight-byte push-constant ranges, at offsets 0 and 8, become root parameters 0
        // and 1. Set 0's table and set 1's table follow them, which gives the four root parameters
        // asserted below.
        const RenderPushConstantRange pushes[] = {{0, 0, 0, 8, RenderShaderStageFlag::RAYGEN},
                                                  {1, 0, 8, 8, RenderShaderStageFlag::RAYGEN}};
        const RenderDescriptorSetDesc sets[] = {{set0Ranges, 2}, {set1Ranges, 1}};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = pushes;
        layoutDesc.pushConstantRangesCount = 2;
        layoutDesc.descriptorSetDescs = sets;
        layoutDesc.descriptorSetDescsCount = 2;
        // The layout is marked local. Its root signature is the one the first test expects as the
        // first local root signature, associated with every symbol.
        layoutDesc.isLocal = true;
        layout = device->createPipelineLayout(layoutDesc);
        // Twenty-four bytes that start with a four-character tag and are zero after it. The first
        // test checks only that this size reaches the library subobject.
        library = device->createShader(libraryBytes, sizeof(libraryBytes), "", RenderShaderFormat::DXIL);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(device->getCapabilities().raytracing);
        ASSERT_EQ(static_cast<const D3D12PipelineLayout&>(*layout).rootCount(), 4u);

        // libraryDesc and desc point at fixture members. A test can change symbols, hit groups or
        // flags by editing those members before it calls pipeline().
        libraryDesc = {library.get(), symbols, 4};
        desc.libraries = &libraryDesc;
        desc.librariesCount = 1;
        desc.hitGroups = &hitGroup;
        desc.hitGroupsCount = 1;
        desc.pipelineLayout = layout.get();
        desc.maxPayloadSize = 16;
        desc.maxAttributeSize = 8;
        desc.maxRecursionDepth = 3;
    }
    // Subclasses override this to put failure codes on the fake adapter before the factory and the
    // device exist.
    virtual void adjust(FakeAdapter&) {}

    // A 4096-byte default-heap storage buffer. The builds and tables below give addresses as
    // offsets from its nonzero device address.
    std::unique_ptr<RenderBuffer> buffer() {
        auto made = device->createBuffer({4096, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE, true});
        EXPECT_NE(made->getDeviceAddress(), 0u);
        return made;
    }
    // previous is passed to the device unchanged, so a test can ask for a pipeline grown from an
    // earlier one.
    std::unique_ptr<RenderPipeline> pipeline(const RenderPipeline* previous = nullptr) {
        return device->createRaytracingPipeline(desc, previous);
    }

    const std::uint8_t libraryBytes[24] = {'D', 'X', 'B', 'C'};
    const RenderDescriptorRange set0Ranges[2] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                                 {RenderDescriptorRangeType::TEXTURE, 1, 1}};
    const RenderDescriptorRange set1Ranges[1] = {{RenderDescriptorRangeType::SAMPLER, 1, 0}};
    // The library function "MissImpl" is exported under the name "Miss". Programs, associations
    // and identifiers all use the exported name.
    RenderRaytracingPipelineLibrarySymbol symbols[4] = {
        {"RayGen", RenderRaytracingShaderType::RAYGEN},
        {"MissImpl", RenderRaytracingShaderType::MISS, "Miss"},
        {"Hit", RenderRaytracingShaderType::CLOSEST_HIT},
        {"Call", RenderRaytracingShaderType::CALLABLE},
    };
    // Only a closest-hit shader is named, with no any-hit or intersection shader, and the state
    // object records this as a triangle hit group.
    RenderRaytracingPipelineHitGroup hitGroup{"HitGroup", "Hit", nullptr, nullptr};
    RenderRaytracingPipelineLibrary libraryDesc;
    RenderRaytracingPipelineDesc desc;

    test_support::FakeDxgiLog log;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<D3D12Device> device;
    std::unique_ptr<RenderCommandQueue> direct;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderShader> library;
};

// Builds one pipeline from the fixture's description and checks the single state object handed to
// CreateStateObject, subobject by subobject.
TEST_F(D3D12RaytracingFake, StateObjectsTakeTheirSubobjectsInOrder) {
    auto made = pipeline();
    ASSERT_EQ(log.stateObjects.size(), 1u);
    const FakeStateObjectRecord& state = log.stateObjects[0];
    EXPECT_FALSE(state.grown);
    EXPECT_EQ(state.type, D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE);
    EXPECT_EQ(state.subobjects, (std::vector<D3D12_STATE_SUBOBJECT_TYPE>{
                                    D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY,
                                    D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP,
                                    D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG,
                                    D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE,
                                    D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION,
                                    D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE,
                                    D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE,
                                    D3D12_STATE_SUBOBJECT_TYPE_STATE_OBJECT_CONFIG,
                                    D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG,
                                }));
    ASSERT_EQ(state.libraryExports.size(), 1u);
    // The library bytecode reaches the subobject at its full size of 24 bytes.
    EXPECT_EQ(state.librarySizes[0], sizeof(libraryBytes));
    ASSERT_EQ(state.libraryExports[0].size(), 4u);
    EXPECT_EQ(state.libraryExports[0][1].name, L"Miss");
    // Renaming is carried by exportToRename, while name holds the exported name.
    EXPECT_EQ(state.libraryExports[0][1].exportToRename, L"MissImpl");
    EXPECT_EQ(state.libraryExports[0][3].name, L"Call");
    ASSERT_EQ(state.hitGroups.size(), 1u);
    EXPECT_EQ(state.hitGroups[0].hitGroupExport, L"HitGroup");
    EXPECT_EQ(state.hitGroups[0].closestHit, L"Hit");
    EXPECT_TRUE(state.hitGroups[0].anyHit.empty());
    EXPECT_TRUE(state.hitGroups[0].intersection.empty());
    EXPECT_EQ(state.hitGroups[0].type, D3D12_HIT_GROUP_TYPE_TRIANGLES);
    EXPECT_EQ(state.shaderConfig.MaxPayloadSizeInBytes, 16u);
    EXPECT_EQ(state.shaderConfig.MaxAttributeSizeInBytes, 8u);
    // The layout's root signature is associated with every symbol; the device's empty
    // signatures follow.
    ASSERT_EQ(state.localRootSignatures.size(), 2u);
    EXPECT_EQ(state.localRootSignatures[0], rootSignatureOf(layout.get()));
    EXPECT_EQ(state.localRootSignatures[1], rootSignatureOf(device->rayTracingLocalLayout()));
    EXPECT_EQ(state.globalRootSignature, rootSignatureOf(device->rayTracingGlobalLayout()));
    EXPECT_NE(state.localRootSignatures[0], nullptr);
    // Index 3 in the subobject list above is the layout's local root signature, and the exports
    // association points at that index.
    EXPECT_EQ(state.associatedSubobject, 3u);
    EXPECT_EQ(state.associatedExports, (std::vector<std::wstring>{L"RayGen", L"Miss", L"Hit", L"Call"}));
    // Without stateUpdateEnabled no state-object flags are set.
    EXPECT_EQ(state.flags, 0u);
    EXPECT_EQ(state.maxTraceRecursionDepth, 3u);

    // Every symbol, the callable one too, and every hit group is a program.
    const char* programs[] = {"RayGen", "Miss", "Hit", "Call", "HitGroup"};
    // Program indices follow symbol order and then hit-group order: RayGen 0, Miss 1, Hit 2, Call
    // 3, HitGroup 4.
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(made->getProgram(programs[i]).programIndex, i) << programs[i];
    // The library's own function name is not a program once it has been renamed.
    EXPECT_EQ(made->getProgram("MissImpl").programIndex, RenderNoProgram);
    // Each program's identifier is the one the state object gives its export name.
    const auto& raytracing = static_cast<const D3D12RaytracingPipeline&>(*made);
    // The fake's identifier for export position i begins with fakeShaderIdentifierByte(i).
    // Matching bytes show that each program's identifier was fetched by its own export name, in
    // program order.
    for (std::uint32_t i = 0; i < 5; i++) {
        ASSERT_NE(raytracing.shaderIdentifier(i), nullptr);
        EXPECT_EQ(raytracing.shaderIdentifier(i)[0], fakeShaderIdentifierByte(i)) << programs[i];
    }
    // Index 5 lies past the five programs and yields null, not an identifier.
    EXPECT_EQ(raytracing.shaderIdentifier(5), nullptr);
}

TEST_F(D3D12RaytracingFake, PipelinesWithStateUpdatesGrowThePreviousStateObject) {
    // Asking for state updates adds the flag that allows the state object to be grown later.
    desc.stateUpdateEnabled = true;
    auto first = pipeline();
    ASSERT_EQ(log.stateObjects.size(), 1u);
    EXPECT_EQ(log.stateObjects[0].flags, static_cast<UINT>(D3D12_STATE_OBJECT_FLAG_ALLOW_STATE_OBJECT_ADDITIONS));

    RenderRaytracingPipelineLibrarySymbol extra{"Extra", RenderRaytracingShaderType::CALLABLE};
    // The second description has only the callable "Extra" and no hit groups.
    libraryDesc = {library.get(), &extra, 1};
    desc.hitGroupsCount = 0;
    // With state updates on and a previous pipeline given, the device calls AddToStateObject on
    // the first pipeline's object instead of creating a new one.
    auto second = pipeline(first.get());
    ASSERT_EQ(log.stateObjects.size(), 2u);
    EXPECT_TRUE(log.stateObjects[1].grown);
    EXPECT_EQ(log.stateObjects[1].grownFrom, static_cast<const D3D12RaytracingPipeline&>(*first).stateObject());
    // Its one program has the identifier of the grown object's sixth export.
    EXPECT_EQ(second->getProgram("Extra").programIndex, 0u);
    // The grown pipeline's program table holds only its own symbols. Its state object also carries
    // the first pipeline's five exports, which is why Extra's identifier is at export position 5.
    EXPECT_EQ(second->getProgram("RayGen").programIndex, RenderNoProgram);
    EXPECT_EQ(static_cast<const D3D12RaytracingPipeline&>(*second).shaderIdentifier(0)[0], fakeShaderIdentifierByte(5));

    // Without state updates a previous pipeline is not grown.
    desc.stateUpdateEnabled = false;
    // With state updates off, the previous pipeline is ignored and a separate state object is
    // created. Extra is that object's first export, so its identifier byte is the one for position
    // 0.
    auto third = pipeline(first.get());
    ASSERT_EQ(log.stateObjects.size(), 3u);
    EXPECT_FALSE(log.stateObjects[2].grown);
    EXPECT_EQ(third->getProgram("Extra").programIndex, 0u);
    EXPECT_EQ(static_cast<const D3D12RaytracingPipeline&>(*third).shaderIdentifier(0)[0], fakeShaderIdentifierByte(0));
}

// CreateStateObject fails with E_OUTOFMEMORY for every pipeline made by this fixture.
struct D3D12RaytracingStateObjectFailure : D3D12RaytracingFake {
    void adjust(FakeAdapter& gpu) override { gpu.createStateObject = E_OUTOFMEMORY; }
};

TEST_F(D3D12RaytracingStateObjectFailure, FailuresAreReportedAndLeaveNoPrograms) {
    testing::internal::CaptureStderr();
    auto made = pipeline();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateStateObject failed with error code 0x8007000E.\n");
    // A pipeline object is still returned, but with a null state object and no programs, so
    // callers have to check the state object.
    EXPECT_EQ(static_cast<const D3D12RaytracingPipeline&>(*made).stateObject(), nullptr);
    EXPECT_EQ(made->getProgram("RayGen").programIndex, RenderNoProgram);
}

struct D3D12RaytracingPropertiesFailure : D3D12RaytracingFake {
    // The properties interface query fails with E_NOINTERFACE, and AddToStateObject fails with
    // E_INVALIDARG.
    void adjust(FakeAdapter& gpu) override {
        gpu.stateObjectProperties = E_NOINTERFACE;
        gpu.addToStateObject = E_INVALIDARG;
    }
};

TEST_F(D3D12RaytracingPropertiesFailure, NoPropertiesFetchNoIdentifiersAndAFailedGrowthIsReported) {
    desc.stateUpdateEnabled = true;
    testing::internal::CaptureStderr();
    auto made = pipeline();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QueryInterface failed with error code 0x80004002.\n");
    // The state object exists, but without its properties no identifiers can be fetched, so no
    // program is registered.
    EXPECT_NE(static_cast<const D3D12RaytracingPipeline&>(*made).stateObject(), nullptr);
    EXPECT_EQ(made->getProgram("RayGen").programIndex, RenderNoProgram);

    testing::internal::CaptureStderr();
    // Growth is still attempted, because stateUpdateEnabled is set and a previous pipeline is
    // given. Its failure is reported and leaves the grown pipeline with a null state object.
    auto grown = pipeline(made.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "AddToStateObject failed with error code 0x80070057.\n");
    EXPECT_EQ(static_cast<const D3D12RaytracingPipeline&>(*grown).stateObject(), nullptr);
}

// Fills bottom-level build info for two meshes through a prebuild query, then records a build, and
// checks what reaches the fake in both steps.
TEST_F(D3D12RaytracingFake, BottomLevelInfosAndBuilds) {
    auto vertices = buffer();
    auto indices = buffer();
    auto scratch = buffer();
    auto storage = buffer();
    RenderBottomLevelASMesh meshes[2];
    // Mesh 0 reads 36 indices from byte 16 of the index buffer and 8 vertices of 12 bytes from
    // byte 32 of the vertex buffer.
    meshes[0].indexBuffer = indices.get();
    meshes[0].indexBufferOffset = 16;
    meshes[0].indexFormat = RenderFormat::R32_UINT;
    meshes[0].indexCount = 36;
    meshes[0].vertexBuffer = vertices.get();
    meshes[0].vertexBufferOffset = 32;
    meshes[0].vertexFormat = RenderFormat::R32G32B32_FLOAT;
    meshes[0].vertexCount = 8;
    meshes[0].vertexStride = 12;
    meshes[0].isOpaque = true;
    // Without an index buffer there is no index format or count to give.
    meshes[1].vertexBuffer = vertices.get();
    meshes[1].vertexFormat = RenderFormat::R16G16B16A16_FLOAT;
    meshes[1].vertexCount = 9;
    meshes[1].vertexStride = 8;
    // These index settings are given with no index buffer, and the results below show them
    // ignored: format UNKNOWN, count 0, address 0.
    meshes[1].indexFormat = RenderFormat::R16_UINT;
    meshes[1].indexCount = 99;

    RenderBottomLevelASBuildInfo info;
    // Both meshes go into one prebuild query, and the sizes it returns are stored in info.
    device->setBottomLevelASBuildInfo(info, meshes, 2, true, true);
    EXPECT_EQ(info.meshCount, 2u);
    EXPECT_EQ(info.accelerationStructureSize, 1024u);  // 1000 raised to 256s
    EXPECT_EQ(info.scratchSize, 512u);
    ASSERT_EQ(log.prebuildQueries.size(), 1u);
    const auto& [inputs, geometries] = log.prebuildQueries[0];
    EXPECT_EQ(inputs.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL);
    // The build at the end shows the same flags, so info carries them from the query to the
    // command list.
    EXPECT_EQ(static_cast<UINT>(inputs.Flags), 0xCu);
    EXPECT_EQ(inputs.NumDescs, 2u);
    EXPECT_EQ(inputs.DescsLayout, D3D12_ELEMENTS_LAYOUT_ARRAY);
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_EQ(geometries[0].Type, D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES);
    // Mesh 0 differs from mesh 1 among the flag inputs only in isOpaque, which accounts for the
    // bit that 0x3 has over 0x2.
    EXPECT_EQ(static_cast<UINT>(geometries[0].Flags), 0x3u);
    // No transform is given, so the transform address is zero.
    EXPECT_EQ(geometries[0].Triangles.Transform3x4, 0u);
    EXPECT_EQ(geometries[0].Triangles.IndexFormat, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(geometries[0].Triangles.VertexFormat, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(geometries[0].Triangles.IndexCount, 36u);
    EXPECT_EQ(geometries[0].Triangles.VertexCount, 8u);
    EXPECT_EQ(geometries[0].Triangles.IndexBuffer, indices->getDeviceAddress() + 16);
    EXPECT_EQ(geometries[0].Triangles.VertexBuffer.StartAddress, vertices->getDeviceAddress() + 32);
    EXPECT_EQ(geometries[0].Triangles.VertexBuffer.StrideInBytes, 12u);
    EXPECT_EQ(static_cast<UINT>(geometries[1].Flags), 0x2u);
    EXPECT_EQ(geometries[1].Triangles.IndexFormat, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(geometries[1].Triangles.IndexCount, 0u);
    EXPECT_EQ(geometries[1].Triangles.IndexBuffer, 0u);
    EXPECT_EQ(geometries[1].Triangles.VertexFormat, DXGI_FORMAT_R16G16B16A16_FLOAT);

    // The structure lives in storage from byte 256 with the size from info, which is why the
    // destination address below is storage's address plus 256.
    auto structure = device->createAccelerationStructure(
        {RenderAccelerationStructureType::BOTTOM_LEVEL, storage.get(), 256, info.accelerationStructureSize});
    auto list = direct->createCommandList();
    list->begin();
    // Scratch starts at byte 512 of a 4096-byte buffer, which leaves room for the 512-byte
    // scratchSize.
    list->buildBottomLevelAS(structure.get(), {scratch.get(), 512}, info);
    list->end();
    ASSERT_EQ(log.accelerationBuilds.size(), 1u);
    const test_support::FakeAccelerationBuild& build = log.accelerationBuilds[0];
    EXPECT_EQ(build.desc.DestAccelerationStructureData, storage->getDeviceAddress() + 256);
    // A zero source address means a fresh build rather than an update from an earlier structure.
    EXPECT_EQ(build.desc.SourceAccelerationStructureData, 0u);
    EXPECT_EQ(build.desc.ScratchAccelerationStructureData, scratch->getDeviceAddress() + 512);
    EXPECT_EQ(build.desc.Inputs.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL);
    EXPECT_EQ(static_cast<UINT>(build.desc.Inputs.Flags), 0xCu);
    EXPECT_EQ(build.desc.Inputs.NumDescs, 2u);
    EXPECT_EQ(build.desc.Inputs.DescsLayout, D3D12_ELEMENTS_LAYOUT_ARRAY);
    ASSERT_EQ(build.geometries.size(), 2u);
    EXPECT_EQ(build.geometries[1].Triangles.VertexBuffer.StrideInBytes, 8u);
    // The build asks for no postbuild information.
    EXPECT_EQ(build.postbuildInfoCount, 0u);
}

TEST_F(D3D12RaytracingFake, TopLevelInfosAndBuilds) {
    auto bottom = buffer();
    auto instancesBuffer = buffer();
    auto scratch = buffer();
    auto storage = buffer();
    // All three instances point at the same bottom-level buffer, and only the third gets
    // non-default fields.
    RenderTopLevelASInstance instances[3];
    for (RenderTopLevelASInstance& instance : instances) instance.bottomLevelAS = bottom.get();
    instances[2].bottomLevelASOffset = 0x200;
    instances[2].instanceID = 0xABCDEF;
    instances[2].instanceMask = 0x0F;
    instances[2].instanceContributionToHitGroupIndex = 3;
    instances[2].flags = 0x1;
    instances[2].transform[1][1] = 2.0f;

    RenderTopLevelASBuildInfo info;
    // Each instance becomes a 64-byte description: a 3x4 float transform in 48 bytes, one
    // eight-byte word of packed fields, then the bottom-level address. Three instances take 192
    // bytes.
    device->setTopLevelASBuildInfo(info, instances, 3, true, false);
    ASSERT_EQ(info.instancesBufferData.size(), 256u);  // 192 raised to 256
    EXPECT_EQ(info.instanceCount, 3u);
    float scale = 0;
    // Instance 2 starts at byte 128. transform[1][1] is float 5 of the row-major 3x4 matrix, at
    // byte 20.
    std::memcpy(&scale, info.instancesBufferData.data() + 128 + 20, 4);
    EXPECT_EQ(scale, 2.0f);
    // Read as a little-endian word: ID 0xABCDEF in bits 0-23, mask 0x0F in bits 24-31, hit-group
    // contribution 3 in bits 32-55 and flags 0x1 in bits 56-63.
    EXPECT_EQ(wordAt(info.instancesBufferData, 128 + 48), 0x010000030FABCDEFull);
    // The bottom-level address includes the instance's 0x200 offset.
    EXPECT_EQ(wordAt(info.instancesBufferData, 128 + 56), bottom->getDeviceAddress() + 0x200);
    // The 64 bytes past the third instance are zero padding.
    EXPECT_EQ(wordAt(info.instancesBufferData, 192), 0u);
    EXPECT_EQ(info.accelerationStructureSize, 1024u);
    const auto& inputs = log.prebuildQueries.back().first;
    EXPECT_EQ(inputs.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL);
    EXPECT_EQ(inputs.NumDescs, 3u);
    EXPECT_EQ(static_cast<UINT>(inputs.Flags), 0x8u);

    auto structure = device->createAccelerationStructure(
        {RenderAccelerationStructureType::TOP_LEVEL, storage.get(), 0, info.accelerationStructureSize});
    auto list = direct->createCommandList();
    list->begin();
    // The build reads instance descriptions from byte 0x100 of instancesBuffer, and scratch and
    // storage are used from byte 0.
    list->buildTopLevelAS(structure.get(), {scratch.get(), 0}, {instancesBuffer.get(), 0x100}, info);
    list->end();
    ASSERT_EQ(log.accelerationBuilds.size(), 1u);
    const test_support::FakeAccelerationBuild& build = log.accelerationBuilds[0];
    EXPECT_EQ(build.desc.DestAccelerationStructureData, storage->getDeviceAddress());
    EXPECT_EQ(build.desc.Inputs.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL);
    EXPECT_EQ(static_cast<UINT>(build.desc.Inputs.Flags), 0x8u);  // unlike Vulkan, the preferences hold
    EXPECT_EQ(build.desc.Inputs.NumDescs, 3u);
    EXPECT_EQ(build.desc.Inputs.InstanceDescs, instancesBuffer->getDeviceAddress() + 0x100);
    EXPECT_EQ(build.desc.ScratchAccelerationStructureData, scratch->getDeviceAddress());

    // No instances: an empty array and the sizes of an empty structure.
    device->setTopLevelASBuildInfo(info, nullptr, 0, false, false);
    EXPECT_TRUE(info.instancesBufferData.empty());
    EXPECT_EQ(info.instanceCount, 0u);
    EXPECT_EQ(log.prebuildQueries.back().first.NumDescs, 0u);
    // The fake reports the same 512-byte scratch size even for an empty structure.
    EXPECT_EQ(info.scratchSize, 512u);
}

// Builds shader binding table data for one ray-generation record and two hit-group records, then
// dispatches through a buffer holding it.
TEST_F(D3D12RaytracingFake, TablesCarryIdentifiersAndLocalRootArgumentsAndDispatchThroughThem) {
    auto made = pipeline();
    auto set0 = device->createDescriptorSet({set0Ranges, 2});
    auto set1 = device->createDescriptorSet({set1Ranges, 1});
    const auto& views = static_cast<const D3D12DescriptorSet&>(*set0);
    const auto& samplers = static_cast<const D3D12DescriptorSet&>(*set1);
    // These are the GPU handles of each set's first descriptor in the device's shader-visible view
    // heap and sampler heap. They are the descriptor-table arguments the records must carry.
    const std::uint64_t viewTable = device->viewHeap().getGPUHandleAt(views.viewRunOffset()).ptr;
    const std::uint64_t samplerTable = device->samplerHeap().getGPUHandleAt(samplers.samplerRunOffset()).ptr;

    const RenderPipelineProgram rayGen[] = {made->getProgram("RayGen")};
    // The callable program Call is placed in the hit-group table. It gets a record like any other
    // program, taken by its program index.
    const RenderPipelineProgram hits[] = {made->getProgram("HitGroup"), made->getProgram("Call")};
    RenderShaderBindingGroups groups;
    groups.rayGen = rayGen;
    groups.rayGenCount = 1;
    groups.hitGroup = hits;
    groups.hitGroupCount = 2;
    RenderDescriptorSet* sets[] = {set0.get(), set1.get()};
    RenderShaderBindingTableInfo info;
    // sets are indexed by set number and give the descriptor tables written as local root
    // arguments.
    device->setShaderBindingTableInfo(info, groups, made.get(), sets);
    // 32 + 8 x 4 root parameters: 64-byte records.
    EXPECT_EQ(info.rayGen.stride, 64u);
    EXPECT_EQ(info.rayGen.size, 64u);
    // No miss programs were given, so the miss table has zero size and a zero offset.
    EXPECT_EQ(info.miss.size, 0u);
    EXPECT_EQ(info.miss.offset, 0u);
    // The single 64-byte ray-generation record covers bytes 0-63. The two hit-group records start
    // at 64 and take 128 bytes, so 192 bytes of records are padded to the 256 asserted next.
    EXPECT_EQ(info.hitGroup.offset, 64u);
    EXPECT_EQ(info.hitGroup.size, 128u);
    ASSERT_EQ(info.tableBufferData.size(), 256u);
    // Expected identifier bytes by program index: RayGen 0, HitGroup 4 and Call 3.
    const std::uint8_t identifiers[] = {fakeShaderIdentifierByte(0), fakeShaderIdentifierByte(4),
                                        fakeShaderIdentifierByte(3)};
    for (std::size_t record = 0; record < 3; record++) {
        const std::size_t at = record * 64;
        SCOPED_TRACE(record);
        EXPECT_EQ(info.tableBufferData[at], identifiers[record]);
        // Bytes 0 and 31 are the two ends of the 32-byte identifier.
        EXPECT_EQ(info.tableBufferData[at + 31], identifiers[record]);
        // Root constants get no argument; set 0's view table is parameter 2, set 1's sampler
        // table parameter 3.
        EXPECT_EQ(wordAt(info.tableBufferData, at + 32), 0u);
        EXPECT_EQ(wordAt(info.tableBufferData, at + 40), 0u);
        EXPECT_EQ(wordAt(info.tableBufferData, at + 48), viewTable);
        EXPECT_EQ(wordAt(info.tableBufferData, at + 56), samplerTable);
    }
    EXPECT_NE(viewTable, 0u);

    // A set not given writes nothing into its tables.
    RenderDescriptorSet* onlyFirst[] = {set0.get(), nullptr};
    // info is filled again in place, this time with set 1 left out.
    device->setShaderBindingTableInfo(info, groups, made.get(), onlyFirst);
    EXPECT_EQ(wordAt(info.tableBufferData, 48), viewTable);
    // Record 0's parameter 3, the sampler table, stays zero when set 1 is not given.
    EXPECT_EQ(wordAt(info.tableBufferData, 56), 0u);

    auto table = buffer();
    auto list = direct->createCommandList();
    list->begin();
    list->setPipeline(made.get());
    // The table data sits at byte 0x40 of the buffer, and each dispatch address is that base plus
    // the table's offset from info.
    list->traceRays(64, 32, 2, {table.get(), 0x40}, info);
    list->end();
    ASSERT_EQ(log.statesSet.size(), 1u);
    // setPipeline binds the ray-tracing state object, and the fake records exactly one such call.
    EXPECT_EQ(log.statesSet[0], static_cast<const D3D12RaytracingPipeline&>(*made).stateObject());
    ASSERT_EQ(log.dispatchedRays.size(), 1u);
    const D3D12_DISPATCH_RAYS_DESC& rays = log.dispatchedRays[0];
    const std::uint64_t start = table->getDeviceAddress() + 0x40;
    EXPECT_EQ(rays.RayGenerationShaderRecord.StartAddress, start);
    EXPECT_EQ(rays.RayGenerationShaderRecord.SizeInBytes, 64u);
    // A table with no records is passed with a zero address, size and stride.
    EXPECT_EQ(rays.MissShaderTable.StartAddress, 0u);
    EXPECT_EQ(rays.MissShaderTable.SizeInBytes, 0u);
    EXPECT_EQ(rays.MissShaderTable.StrideInBytes, 0u);
    EXPECT_EQ(rays.HitGroupTable.StartAddress, start + 64);
    EXPECT_EQ(rays.HitGroupTable.SizeInBytes, 128u);
    EXPECT_EQ(rays.HitGroupTable.StrideInBytes, 64u);
    EXPECT_EQ(rays.CallableShaderTable.StartAddress, 0u);
    EXPECT_EQ(rays.Width, 64u);
    EXPECT_EQ(rays.Height, 32u);
    EXPECT_EQ(rays.Depth, 2u);
}

}  // namespace
}  // namespace tessel
