/*
 * Checks how buildRootSignature turns a RenderPipelineLayoutDesc into root parameters, static
 * samplers, flags and per-set root indices, then makes real root signatures through vkd3d on the
 * lavapipe fixture. Root parameters come in a fixed order: push-constant ranges first, then for
 * each set a resource table followed by a sampler table, then root descriptors. A set with no
 * table of a kind still gets an entry in the index lists, holding the index the next parameter
 * would take. The device test also reads back the counts and indices that a created layout keeps.
 */
#include <gtest/gtest.h>

#include <climits>

#include "d3d12_lavapipe_fixture.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_sampler.hpp"

namespace tessel {
namespace {

TEST(D3D12RootSignatures, ParametersFollowConstantsThenTablesPerSetThenRootDescriptors) {
    // Each push range becomes one 32-bit-constants parameter sized in whole words, so 6 bytes
    // round up to 2 and 16 bytes give 4.
    const RenderPushConstantRange pushes[] = {{1, 2, 0, 6, RenderShaderStageFlag::PIXEL},
                                              {3, 0, 16, 16, RenderShaderStageFlag::VERTEX}};
    const RenderDescriptorRange set0[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                          {RenderDescriptorRangeType::TEXTURE, 4, 1}};
    const RenderDescriptorRange set1[] = {{RenderDescriptorRangeType::SAMPLER, 2, 0}};
    const RenderDescriptorSetDesc sets[] = {{set0, 2}, {set1, 1}};
    const RenderRootDescriptorDesc roots[] = {{5, 1, RenderRootDescriptorType::SHADER_RESOURCE},
                                              {6, 1, RenderRootDescriptorType::UNORDERED_ACCESS}};
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = pushes;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 2;
    desc.allowInputLayout = true;
    D3D12RootSignatureBuild build;
    buildRootSignature(desc, &build);

    // Six parameters: the two push ranges at 0 and 1, set 0's resource table at 2, set 1's sampler
    // table at 3, and the two root descriptors at 4 and 5.
    ASSERT_EQ(build.parameters.size(), 6u);
    EXPECT_EQ(build.parameters[0].ParameterType, D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS);
    EXPECT_EQ(build.parameters[0].Constants.Num32BitValues, 2u);  // 6 bytes
    EXPECT_EQ(build.parameters[0].Constants.ShaderRegister, 1u);
    EXPECT_EQ(build.parameters[0].Constants.RegisterSpace, 2u);
    EXPECT_EQ(build.parameters[1].Constants.Num32BitValues, 4u);  // 16 bytes
    EXPECT_EQ(build.parameters[2].ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
    ASSERT_EQ(build.parameters[2].DescriptorTable.NumDescriptorRanges, 2u);
    const D3D12_DESCRIPTOR_RANGE* resources = build.parameters[2].DescriptorTable.pDescriptorRanges;
    EXPECT_EQ(resources[0].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_CBV);
    EXPECT_EQ(resources[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
    EXPECT_EQ(resources[1].NumDescriptors, 4u);
    EXPECT_EQ(resources[1].BaseShaderRegister, 1u);
    // The texture range starts right after the one constant buffer ahead of it in the same table.
    EXPECT_EQ(resources[1].OffsetInDescriptorsFromTableStart, 1u);
    const D3D12_DESCRIPTOR_RANGE& samplers = build.parameters[3].DescriptorTable.pDescriptorRanges[0];
    EXPECT_EQ(samplers.RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER);
    // Here the register space of the table's ranges equals the set's index, 1.
    EXPECT_EQ(samplers.RegisterSpace, 1u);
    // Set 0 has no sampler table, so its sampler entry is 3, the next index after its resource
    // table. Set 1 has no resource table, so its resource entry also names 3, which is where its
    // sampler table lands.
    EXPECT_EQ(build.setTableRootIndices, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(build.setSamplerTableRootIndices, (std::vector<std::uint32_t>{3, 3}));
    EXPECT_EQ(build.parameters[4].ParameterType, D3D12_ROOT_PARAMETER_TYPE_SRV);
    EXPECT_EQ(build.parameters[4].Descriptor.ShaderRegister, 5u);
    EXPECT_EQ(build.parameters[5].ParameterType, D3D12_ROOT_PARAMETER_TYPE_UAV);
    ASSERT_EQ(build.rootDescriptors.size(), 2u);
    // The entry's first value matches the second root descriptor's root parameter index 5, not its
    // register 6.
    EXPECT_EQ(build.rootDescriptors[1].first, 5u);
    // With allowInputLayout set and isLocal left off, the flags are exactly the input-layout flag.
    EXPECT_EQ(build.flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
}

TEST(D3D12RootSignatures, StaticSamplersAndBoundlessRanges) {
    RenderSamplerDesc samplerDesc;
    samplerDesc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    samplerDesc.shaderVisibility = RenderShaderVisibility::PIXEL;
    const D3D12Sampler sampler(samplerDesc);
    const RenderSampler* immutable[] = {&sampler};
    // A sampler range that carries an immutable sampler list becomes a static sampler at register
    // 7 in space 0, the set's index, and adds no table.
    const RenderDescriptorRange fixedOnly[] = {{RenderDescriptorRangeType::SAMPLER, 1, 7, immutable}};
    const RenderDescriptorRange mixed[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0},
                                           {RenderDescriptorRangeType::SAMPLER, 1, 0},
                                           {RenderDescriptorRangeType::SAMPLER, 100, 1}};
    // The second set is flagged, so its last range is written as unbounded: its count of 100 turns
    // into UINT_MAX.
    const RenderDescriptorSetDesc sets[] = {{fixedOnly, 1}, {mixed, 3, true, 8}};
    RenderPipelineLayoutDesc desc;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    desc.isLocal = true;
    D3D12RootSignatureBuild build;
    buildRootSignature(desc, &build);

    ASSERT_EQ(build.staticSamplers.size(), 1u);
    EXPECT_EQ(build.staticSamplers[0].ShaderRegister, 7u);
    EXPECT_EQ(build.staticSamplers[0].RegisterSpace, 0u);
    EXPECT_EQ(build.staticSamplers[0].BorderColor, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE);
    EXPECT_EQ(build.staticSamplers[0].ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);
    // The fixed sampler's set has no table but both entries, at the next free index.
    EXPECT_EQ(build.setTableRootIndices, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(build.setSamplerTableRootIndices, (std::vector<std::uint32_t>{0, 1}));
    // Only set 1 makes tables: its texture table at 0 and a two-range sampler table at 1, whose
    // second range starts after the single sampler of the first.
    ASSERT_EQ(build.parameters.size(), 2u);
    const D3D12_ROOT_DESCRIPTOR_TABLE& samplerTable = build.parameters[1].DescriptorTable;
    ASSERT_EQ(samplerTable.NumDescriptorRanges, 2u);
    EXPECT_EQ(samplerTable.pDescriptorRanges[0].NumDescriptors, 1u);
    EXPECT_EQ(samplerTable.pDescriptorRanges[1].NumDescriptors, UINT_MAX);
    EXPECT_EQ(samplerTable.pDescriptorRanges[1].OffsetInDescriptorsFromTableStart, 1u);
    EXPECT_EQ(build.parameters[0].DescriptorTable.pDescriptorRanges[0].NumDescriptors, 2u);
    // isLocal alone gives the local flag, without the input-layout flag.
    EXPECT_EQ(build.flags, D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE);

    D3D12RootSignatureBuild empty;
    // A default desc yields no parameters and no flags.
    buildRootSignature({}, &empty);
    EXPECT_TRUE(empty.parameters.empty());
    EXPECT_EQ(empty.flags, D3D12_ROOT_SIGNATURE_FLAG_NONE);
}

TEST(D3D12RootSignatures, StaticSamplerBorderColoursAndVisibilities) {
    struct Case {
        std::uint32_t border;
        std::uint32_t visibility;
        D3D12_STATIC_BORDER_COLOR staticBorder;
        D3D12_SHADER_VISIBILITY shaderVisibility;
    };
    // Border values 1, 2 and 3 map to transparent black, opaque black and opaque white.
    // Visibilities 1 to 4 map to all, vertex, geometry and pixel. Border 0 or 9 falls back to
    // transparent black, and visibility 0 or 5 falls back to all.
    const Case cases[] = {
        {2, 2, D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK, D3D12_SHADER_VISIBILITY_VERTEX},
        {3, 3, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE, D3D12_SHADER_VISIBILITY_GEOMETRY},
        {1, 4, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, D3D12_SHADER_VISIBILITY_PIXEL},
        {0, 1, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, D3D12_SHADER_VISIBILITY_ALL},
        {9, 0, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, D3D12_SHADER_VISIBILITY_ALL},
        {1, 5, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, D3D12_SHADER_VISIBILITY_ALL},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "border " << test.border << " visibility " << test.visibility);
        RenderSamplerDesc samplerDesc;
        samplerDesc.borderColor = static_cast<RenderBorderColor>(test.border);
        samplerDesc.shaderVisibility = static_cast<RenderShaderVisibility>(test.visibility);
        const D3D12Sampler sampler(samplerDesc);
        const RenderSampler* immutable[] = {&sampler};
        const RenderDescriptorRange range{RenderDescriptorRangeType::SAMPLER, 1, 3, immutable};
        const RenderDescriptorSetDesc set{&range, 1};
        RenderPipelineLayoutDesc desc;
        desc.descriptorSetDescs = &set;
        desc.descriptorSetDescsCount = 1;
        D3D12RootSignatureBuild build;
        buildRootSignature(desc, &build);
        ASSERT_EQ(build.staticSamplers.size(), 1u);
        EXPECT_EQ(build.staticSamplers[0].BorderColor, test.staticBorder);
        EXPECT_EQ(build.staticSamplers[0].ShaderVisibility, test.shaderVisibility);
        // A set made only of static samplers adds no root parameter.
        EXPECT_TRUE(build.parameters.empty());
    }
}

using D3D12PipelineLayoutLavapipe = test_support::D3D12LavapipeTest;

TEST_F(D3D12PipelineLayoutLavapipe, RootSignaturesAreMadeThroughVkd3d) {
    // Even a layout with nothing in it gets a root signature object.
    auto empty = device->createPipelineLayout({});
    EXPECT_NE(static_cast<const D3D12PipelineLayout&>(*empty).rootSignature(), nullptr);

    const RenderPushConstantRange push{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 0}};
    const RenderDescriptorSetDesc set{ranges, 2};
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = &push;
    desc.pushConstantRangesCount = 1;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    desc.allowInputLayout = true;
    auto layout = device->createPipelineLayout(desc);
    const auto& made = static_cast<const D3D12PipelineLayout&>(*layout);
    EXPECT_NE(made.rootSignature(), nullptr);
    // Three root parameters: the push range, the texture table and the sampler table.
    EXPECT_EQ(made.rootCount(), 3u);

    // Two push-constant ranges, a set of a constant buffer and a texture and a set of a sampler.
    const RenderPushConstantRange pushes[] = {{0, 0, 0, 6, RenderShaderStageFlag::PIXEL},
                                              {1, 0, 16, 16, RenderShaderStageFlag::VERTEX}};
    const RenderDescriptorRange resources[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 2},
                                               {RenderDescriptorRangeType::TEXTURE, 1, 0}};
    const RenderDescriptorRange samplers[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0}};
    const RenderDescriptorSetDesc twoSets[] = {{resources, 2}, {samplers, 1}};
    RenderPipelineLayoutDesc exampleDesc;
    exampleDesc.pushConstantRanges = pushes;
    exampleDesc.pushConstantRangesCount = 2;
    exampleDesc.descriptorSetDescs = twoSets;
    exampleDesc.descriptorSetDescsCount = 2;
    auto example = device->createPipelineLayout(exampleDesc);
    const auto& exampleMade = static_cast<const D3D12PipelineLayout&>(*example);
    EXPECT_NE(exampleMade.rootSignature(), nullptr);
    // Two push ranges and two tables give 4, and the index lists follow the same next-free rule as
    // in the build tests.
    EXPECT_EQ(exampleMade.rootCount(), 4u);
    EXPECT_EQ(exampleMade.setTableRootIndices(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(exampleMade.setSamplerTableRootIndices(), (std::vector<std::uint32_t>{3, 3}));
    // The layout keeps both push-constant ranges it was given.
    EXPECT_EQ(exampleMade.pushConstantRanges().size(), 2u);

    // vkd3d makes a local root signature as a plain one, ignoring the flag.
    RenderPipelineLayoutDesc localDesc;
    localDesc.isLocal = true;
    // Stderr is captured and discarded around this call, so anything printed while making the
    // local signature stays out of the test output.
    testing::internal::CaptureStderr();
    auto local = device->createPipelineLayout(localDesc);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(static_cast<const D3D12PipelineLayout&>(*local).rootSignature(), nullptr);
    // flags() still reports the local flag from the build, even though the signature itself is
    // made as a plain one.
    EXPECT_EQ(static_cast<const D3D12PipelineLayout&>(*local).flags(), D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE);

    const char bytes[] = {1, 2, 3};
    // createShader keeps the 3 bytes as given, and a null entry point reads back as an empty name.
    auto shader = device->createShader(bytes, 3, nullptr, RenderShaderFormat::DXIL);
    EXPECT_EQ(static_cast<const D3D12Shader&>(*shader).bytecode().size(), 3u);
    EXPECT_EQ(static_cast<const D3D12Shader&>(*shader).entryPointName(), "");
}

}  // namespace
}  // namespace tessel
