// Shaders, pipeline layouts and pipelines checked on the create infos the recorded entry
// points receive.

#include <gtest/gtest.h>

#include "fake_device.hpp"
#include "pipeline_desc.hpp"
#include "vulkan_graphics_pipeline.hpp"
#include "vulkan_pipeline_layout.hpp"

namespace tessel::test_support {
namespace {

// One tiny word array serves every shader in these tests; they check entry names, stages and
// create infos, never what the shader code does.
constexpr std::uint32_t shaderWords[] = {0x07230203, 0, 0, 0, 0};

// Base for graphics pipeline tests: the constructor makes an empty pipeline layout and two shaders
// from the same words, named VSMain and PSMain. So one pipeline layout is already recorded before
// any test body runs.
struct PipelineFixture : FakeDevice {
    explicit PipelineFixture(const std::function<void(FakeGpu&)>& describe = {}) : FakeDevice(describe) {
        layout = device->createPipelineLayout({});
        vertex = device->createShader(shaderWords, sizeof(shaderWords), "VSMain", RenderShaderFormat::SPIRV);
        pixel = device->createShader(shaderWords, sizeof(shaderWords), "PSMain", RenderShaderFormat::SPIRV);
    }

    // Builds a fresh desc from the fixture's layout and shaders on each call, so a test can change
    // its copy without touching the next desc.
    RenderGraphicsPipelineDesc colorDesc() const {
        return rgba8PipelineDescOf(layout.get(), vertex.get(), pixel.get());
    }

    // Keeps the new pipeline alive in pipelines and hands back the fake's newest graphics pipeline
    // record; when creation records nothing, back() would run on an empty container, so failure
    // cases call the device directly.
    const RecordedGraphicsPipeline& create(const RenderGraphicsPipelineDesc& desc) {
        pipelines.push_back(device->createGraphicsPipeline(desc));
        return fake.graphicsPipelines.back();
    }

    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderShader> vertex;
    std::unique_ptr<RenderShader> pixel;
    // Owns every pipeline made through create until the fixture ends.
    std::vector<std::unique_ptr<RenderPipeline>> pipelines;
};

TEST(VulkanPipelineLayoutFake, EmptyDescriptionGivesAnEmptyLayout) {
    PipelineFixture fixture;
    // The layout made by the fixture's constructor is the newest record: no push constant ranges
    // and zero descriptor sets, yet still a non-null handle.
    EXPECT_TRUE(fixture.fake.pipelineLayouts.back().empty());
    EXPECT_EQ(fixture.fake.pipelineLayoutSetCounts.back(), 0u);
    EXPECT_NE(static_cast<VulkanPipelineLayout&>(*fixture.layout).layout(), VkPipelineLayout{VK_NULL_HANDLE});
}

// Three push constant ranges at offsets 0, 16 and 24 with sizes 16, 8 and 4, and two descriptor
// set descs, of which only the first has a range.
TEST(VulkanPipelineLayoutFake, PushConstantStagesConvertBitByBit) {
    FakeDevice device;
    const RenderPushConstantRange ranges[] = {
        {0, 0, 0, 16, 0x100},
        {1, 0, 16, 8, RenderShaderStageFlag::VERTEX | RenderShaderStageFlag::PIXEL},
        {2, 0, 24, 4,
         RenderShaderStageFlag::GEOMETRY | RenderShaderStageFlag::COMPUTE | RenderShaderStageFlag::CALLABLE},
    };
    const RenderDescriptorRange setRange{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0};
    // The second set desc stays default with no ranges; the set layout count of two below shows it
    // still gets a layout.
    RenderDescriptorSetDesc sets[2];
    sets[0].descriptorRanges = &setRange;
    sets[0].descriptorRangesCount = 1;
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = ranges;
    desc.pushConstantRangesCount = 3;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    auto layout = device.device->createPipelineLayout(desc);

    const auto& recorded = device.fake.pipelineLayouts.back();
    ASSERT_EQ(recorded.size(), 3u);
    // A stage mask of 0x100 converts to no Vulkan stage at all, while the range's size passes
    // through unchanged.
    EXPECT_EQ(recorded[0].stageFlags, 0u);
    EXPECT_EQ(recorded[0].size, 16u);
    // Each render stage bit maps to its own Vulkan bit, with PIXEL becoming the fragment stage.
    EXPECT_EQ(recorded[1].stageFlags, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(recorded[1].offset, 16u);
    EXPECT_EQ(recorded[2].stageFlags,
              VK_SHADER_STAGE_GEOMETRY_BIT | VK_SHADER_STAGE_COMPUTE_BIT | VK_SHADER_STAGE_CALLABLE_BIT_KHR);
    EXPECT_EQ(device.fake.pipelineLayoutSetCounts.back(), 2u);
    EXPECT_EQ(device.fake.setLayouts.size(), 2u);
    // Every bit from bit 10 upward converts to nothing, so these bits are dropped rather than
    // passed to Vulkan.
    EXPECT_EQ(shaderStagesOf(0xFFFFFC00), 0u);
}

TEST(VulkanPipelineFake, NullEntryPointGivesAnEmptyNameAndComputeConstantsAreWords) {
    FakeDevice device;
    auto layout = device.device->createPipelineLayout({});
    // A null entry name reaches the recorded stage as an empty string.
    auto shader = device.device->createShader(shaderWords, sizeof(shaderWords), nullptr, RenderShaderFormat::SPIRV);
    // Constants keep the order given, not sorted by ID: 7 comes before 2.
    const RenderSpecConstant constants[] = {{7, 0xDEADBEEF}, {2, 5}};
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    desc.specConstants = constants;
    desc.specConstantsCount = 2;
    auto pipeline = device.device->createComputePipeline(desc);

    const RecordedStage& stage = device.fake.computePipelines.back();
    EXPECT_EQ(stage.stage, VK_SHADER_STAGE_COMPUTE_BIT);
    EXPECT_EQ(stage.entryPoint, "");
    ASSERT_EQ(stage.specializationEntries.size(), 2u);
    EXPECT_EQ(stage.specializationEntries[0].constantID, 7u);
    EXPECT_EQ(stage.specializationEntries[1].constantID, 2u);
    // Each constant is one 32-bit word, so entry i sits at offset 4 times i: the second at 4, four
    // bytes long, and the data is the values packed in order.
    EXPECT_EQ(stage.specializationEntries[1].offset, 4u);
    EXPECT_EQ(stage.specializationEntries[1].size, 4u);
    EXPECT_EQ(stage.specializationData, (std::vector<std::uint32_t>{0xDEADBEEF, 5}));
    // A compute pipeline answers even a name it never saw with program 0.
    EXPECT_EQ(pipeline->getProgram("any").programIndex, 0u);
}

TEST(VulkanPipelineFake, VertexShaderAloneIsOneStageWithoutSpecialisation) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc desc = fixture.colorDesc();
    // Removing the pixel shader leaves only the vertex stage; with no spec constants its
    // specialisation entries stay empty.
    desc.pixelShader = nullptr;
    const RecordedGraphicsPipeline& pipeline = fixture.create(desc);
    ASSERT_EQ(pipeline.stages.size(), 1u);
    EXPECT_EQ(pipeline.stages[0].stage, VK_SHADER_STAGE_VERTEX_BIT);
    EXPECT_EQ(pipeline.stages[0].entryPoint, "VSMain");
    EXPECT_TRUE(pipeline.stages[0].specializationEntries.empty());
    EXPECT_EQ(pipeline.viewportCount, 1u);
}

TEST(VulkanPipelineFake, ViewportCountFollowsTheTargets) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc depthOnly = fixture.colorDesc();
    // Zero color targets but a depth format: the viewport and scissor counts stay one, and the
    // render pass holds the depth attachment alone.
    depthOnly.renderTargetCount = 0;
    depthOnly.depthTargetFormat = RenderFormat::D32_FLOAT;
    EXPECT_EQ(fixture.create(depthOnly).viewportCount, 1u);
    EXPECT_EQ(fixture.fake.graphicsPipelines.back().scissorCount, 1u);
    const RecordedRenderPass& pass = fixture.fake.renderPasses.back();
    ASSERT_EQ(pass.attachments.size(), 1u);
    EXPECT_TRUE(pass.colorReferences.empty());
    EXPECT_EQ(pass.depthReference.layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(pass.attachments[0].format, VK_FORMAT_D32_SFLOAT);
    // The depth attachment's stencil load op is LOAD even for D32_FLOAT, which has no stencil.
    EXPECT_EQ(pass.attachments[0].stencilLoadOp, VK_ATTACHMENT_LOAD_OP_LOAD);

    RenderGraphicsPipelineDesc noTargets = depthOnly;
    // With neither color nor depth targets the count drops to zero; together the cases show the
    // rule: the color count, or one when only a depth target exists.
    noTargets.depthTargetFormat = RenderFormat::UNKNOWN;
    EXPECT_EQ(fixture.create(noTargets).viewportCount, 0u);

    RenderGraphicsPipelineDesc three = fixture.colorDesc();
    three.renderTargetCount = 3;
    // Three color targets give three scissors.
    EXPECT_EQ(fixture.create(three).scissorCount, 3u);
}

TEST(VulkanPipelineFake, DepthBiasIsDynamicOrFromAnyNonZeroValue) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc dynamicBias = fixture.colorDesc();
    // Dynamic bias turns bias on and adds DEPTH_BIAS after the viewport and scissor states.
    dynamicBias.dynamicDepthBiasEnabled = true;
    const RecordedGraphicsPipeline& dynamicPipeline = fixture.create(dynamicBias);
    EXPECT_TRUE(dynamicPipeline.rasterization.depthBiasEnable);
    EXPECT_EQ(dynamicPipeline.dynamicStates,
              (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_DEPTH_BIAS}));

    RenderGraphicsPipelineDesc slopeOnly = fixture.colorDesc();
    // A slope alone, with the constant left zero, is enough to enable bias; no dynamic state is
    // added, so the list stays at two.
    slopeOnly.slopeScaledDepthBias = 0.5f;
    const RecordedGraphicsPipeline& slopePipeline = fixture.create(slopeOnly);
    EXPECT_TRUE(slopePipeline.rasterization.depthBiasEnable);
    EXPECT_EQ(slopePipeline.rasterization.depthBiasConstantFactor, 0.0f);
    EXPECT_EQ(slopePipeline.rasterization.depthBiasSlopeFactor, 0.5f);
    EXPECT_EQ(slopePipeline.dynamicStates.size(), 2u);

    RenderGraphicsPipelineDesc constantBias = fixture.colorDesc();
    // The integer constant bias converts to float unchanged: -3 becomes -3.0f.
    constantBias.depthBias = -3;
    EXPECT_EQ(fixture.create(constantBias).rasterization.depthBiasConstantFactor, -3.0f);

    // With no bias value and no dynamic flag, bias stays off.
    EXPECT_FALSE(fixture.create(fixture.colorDesc()).rasterization.depthBiasEnable);
}

TEST(VulkanPipelineFake, SampleLocationsSpanTheDeviceRange) {
    // The fake GPU offers the sample locations extension for this test.
    PipelineFixture fixture([](FakeGpu& gpu) { gpu.extensions.push_back(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME); });
    RenderGraphicsPipelineDesc desc = fixture.colorDesc();
    desc.multisampling.sampleCount = 4;
    desc.multisampling.sampleLocationsEnabled = true;
    // Each coordinate maps to (v + 8) / 16, so -8 gives 0.0, 7 gives 0.9375 and 0 gives 0.5.
    desc.multisampling.sampleLocations[0] = {-8, 7};
    desc.multisampling.sampleLocations[1] = {7, -8};
    desc.multisampling.sampleLocations[2] = {0, 0};
    const RecordedGraphicsPipeline& pipeline = fixture.create(desc);

    EXPECT_EQ(pipeline.samples, VK_SAMPLE_COUNT_4_BIT);
    // Four locations are recorded, one per sample, though only three were set; the fourth keeps
    // the desc's default.
    ASSERT_EQ(pipeline.sampleLocations.size(), 4u);
    EXPECT_FLOAT_EQ(pipeline.sampleLocations[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pipeline.sampleLocations[0].y, 0.9375f);
    EXPECT_FLOAT_EQ(pipeline.sampleLocations[1].x, 0.9375f);
    EXPECT_FLOAT_EQ(pipeline.sampleLocations[2].x, 0.5f);
    // The render pass attachment takes the same sample count as the pipeline.
    EXPECT_EQ(fixture.fake.renderPasses.back().attachments[0].samples, VK_SAMPLE_COUNT_4_BIT);
}

TEST(VulkanPipelineFake, TopologiesAndPrimitiveRestart) {
    PipelineFixture fixture;
    using Topology = RenderPrimitiveTopology;
    // Only the strip topologies turn on primitive restart; points and fans keep it off. The
    // out-of-range value 7 maps to 0x7FFFFFFF, not a listed topology, and gets no restart.
    const std::vector<std::tuple<Topology, VkPrimitiveTopology, bool>> cases = {
        {Topology::POINT_LIST, VK_PRIMITIVE_TOPOLOGY_POINT_LIST, false},
        {Topology::LINE_STRIP, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, true},
        {Topology::TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, true},
        {Topology::TRIANGLE_FAN, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN, false},
        {static_cast<Topology>(7), static_cast<VkPrimitiveTopology>(0x7FFFFFFF), false},
    };
    for (const auto& [topology, expected, restart] : cases) {
        RenderGraphicsPipelineDesc desc = fixture.colorDesc();
        desc.primitiveTopology = topology;
        const RecordedGraphicsPipeline& pipeline = fixture.create(desc);
        // All cases run in one loop, so the topology value in each message names the failing case.
        EXPECT_EQ(pipeline.topology, expected) << static_cast<int>(topology);
        EXPECT_EQ(pipeline.primitiveRestart, restart ? VK_TRUE : VK_FALSE) << static_cast<int>(topology);
    }
}

TEST(VulkanPipelineFake, EachTargetBlendsWithItsOwnState) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc desc = fixture.colorDesc();
    desc.renderTargetCount = 2;
    // Target 1 gets its own format, which the pass below records as R32_SFLOAT.
    desc.renderTargetFormat[1] = RenderFormat::R32_FLOAT;
    desc.renderTargetBlend[0] = {true,
                                 RenderBlend::SRC_ALPHA,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::ADD,
                                 RenderBlend::ONE,
                                 RenderBlend::ZERO,
                                 RenderBlendOperation::MAX,
                                 0xF};
    // Blending is off for target 1, yet its factors, ops and write mask still convert. That lets
    // the test check each mapping: SRC1 alpha, the blend factor as constant colour, saturated
    // alpha, reverse subtract, and mask 0x1 as the red bit.
    desc.renderTargetBlend[1] = {false,
                                 RenderBlend::INV_SRC1_ALPHA,
                                 RenderBlend::BLEND_FACTOR,
                                 RenderBlendOperation::REV_SUBTRACT,
                                 RenderBlend::SRC_ALPHA_SAT,
                                 RenderBlend::DEST_COLOR,
                                 RenderBlendOperation::MIN,
                                 0x1};
    desc.logicOpEnabled = true;
    desc.logicOp = RenderLogicOperation::EQUIV;
    const RecordedGraphicsPipeline& pipeline = fixture.create(desc);

    ASSERT_EQ(pipeline.blends.size(), 2u);
    EXPECT_TRUE(pipeline.blends[0].blendEnable);
    EXPECT_EQ(pipeline.blends[0].srcColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(pipeline.blends[0].dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(pipeline.blends[0].alphaBlendOp, VK_BLEND_OP_MAX);
    EXPECT_FALSE(pipeline.blends[1].blendEnable);
    EXPECT_EQ(pipeline.blends[1].srcColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(pipeline.blends[1].dstColorBlendFactor, VK_BLEND_FACTOR_CONSTANT_COLOR);
    EXPECT_EQ(pipeline.blends[1].colorBlendOp, VK_BLEND_OP_REVERSE_SUBTRACT);
    EXPECT_EQ(pipeline.blends[1].srcAlphaBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA_SATURATE);
    EXPECT_EQ(pipeline.blends[1].dstAlphaBlendFactor, VK_BLEND_FACTOR_DST_COLOR);
    EXPECT_EQ(pipeline.blends[1].alphaBlendOp, VK_BLEND_OP_MIN);
    EXPECT_EQ(pipeline.blends[1].colorWriteMask, VK_COLOR_COMPONENT_R_BIT);
    EXPECT_TRUE(pipeline.logicOpEnable);
    EXPECT_EQ(pipeline.logicOp, VK_LOGIC_OP_EQUIVALENT);
    const RecordedRenderPass& pass = fixture.fake.renderPasses.back();
    ASSERT_EQ(pass.attachments.size(), 2u);
    EXPECT_EQ(pass.attachments[1].format, VK_FORMAT_R32_SFLOAT);
    EXPECT_FALSE(pass.hasDepth);
}

TEST(VulkanPipelineFake, LogicOperationsInTheirOrder) {
    const VkLogicOp expected[] = {
        VK_LOGIC_OP_CLEAR,       VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,       VK_LOGIC_OP_COPY_INVERTED,
        VK_LOGIC_OP_NO_OP,       VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,        VK_LOGIC_OP_NAND,
        VK_LOGIC_OP_OR,          VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,        VK_LOGIC_OP_EQUIVALENT,
        VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED};
    // Render logic operations 1 to 16 map in table order, so value v checks expected[v - 1]; value
    // 0 is not tested.
    for (std::uint32_t value = 1; value <= 16; ++value) {
        EXPECT_EQ(logicOpOf(static_cast<RenderLogicOperation>(value)), expected[value - 1]) << value;
    }
    // A value past the table, and RenderBlend::UNKNOWN for blend factors, each map to 0x7FFFFFFF
    // rather than to a real operation or factor.
    EXPECT_EQ(logicOpOf(static_cast<RenderLogicOperation>(17)), static_cast<VkLogicOp>(0x7FFFFFFF));
    EXPECT_EQ(blendFactorOf(RenderBlend::UNKNOWN), static_cast<VkBlendFactor>(0x7FFFFFFF));
}

TEST(VulkanPipelineFake, RasterAndDepthStencilState) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc desc = fixture.colorDesc();
    // Turning depth clip off turns depth clamp on, as the first check shows.
    desc.depthClipEnabled = false;
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::COUNTER_CLOCKWISE;
    desc.depthEnabled = true;
    desc.depthFunction = RenderComparisonFunction::GREATER_EQUAL;
    desc.stencilEnabled = true;
    desc.stencilReference = 0x42;
    // One read mask covers both faces: it shows up as the back face's compare mask, though only
    // front face ops were set.
    desc.stencilReadMask = 0x0F;
    // As initialised here, the first op lands in passOp, the second in failOp, the third in
    // depthFailOp, and the comparison last.
    desc.stencilFrontFace = {RenderStencilOp::INCREMENT_AND_WRAP, RenderStencilOp::ZERO, RenderStencilOp::INVERT,
                             RenderComparisonFunction::EQUAL};
    // Slots 0 and 3 with strides 12 and 16; the second is read per instance.
    const RenderInputSlot slots[] = {{0, 12, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {3, 16, RenderInputSlotClassification::PER_INSTANCE_DATA}};
    // The element's third value, 2, becomes the attribute location, its fifth, 3, the binding, and
    // its last, 8, the offset.
    const RenderInputElement elements[] = {{"POSITION", 0, 2, RenderFormat::R32G32_FLOAT, 3, 8}};
    desc.inputSlots = slots;
    desc.inputSlotsCount = 2;
    desc.inputElements = elements;
    desc.inputElementsCount = 1;
    const RecordedGraphicsPipeline& pipeline = fixture.create(desc);

    EXPECT_TRUE(pipeline.rasterization.depthClampEnable);
    EXPECT_EQ(pipeline.rasterization.cullMode, VK_CULL_MODE_BACK_BIT);
    EXPECT_EQ(pipeline.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(pipeline.depthStencil.depthCompareOp, VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(pipeline.depthStencil.front.passOp, VK_STENCIL_OP_INCREMENT_AND_WRAP);
    EXPECT_EQ(pipeline.depthStencil.front.failOp, VK_STENCIL_OP_ZERO);
    EXPECT_EQ(pipeline.depthStencil.front.depthFailOp, VK_STENCIL_OP_INVERT);
    EXPECT_EQ(pipeline.depthStencil.front.compareOp, VK_COMPARE_OP_EQUAL);
    EXPECT_EQ(pipeline.depthStencil.front.reference, 0x42u);
    EXPECT_EQ(pipeline.depthStencil.back.compareMask, 0x0Fu);
    ASSERT_EQ(pipeline.vertexBindings.size(), 2u);
    // Each binding takes its slot's number, so the second binding is 3, not 1.
    EXPECT_EQ(pipeline.vertexBindings[1].binding, 3u);
    EXPECT_EQ(pipeline.vertexBindings[1].inputRate, VK_VERTEX_INPUT_RATE_INSTANCE);
    ASSERT_EQ(pipeline.vertexAttributes.size(), 1u);
    EXPECT_EQ(pipeline.vertexAttributes[0].location, 2u);
    EXPECT_EQ(pipeline.vertexAttributes[0].binding, 3u);
    EXPECT_EQ(pipeline.vertexAttributes[0].format, VK_FORMAT_R32G32_SFLOAT);
    EXPECT_EQ(pipeline.vertexAttributes[0].offset, 8u);
}

TEST(VulkanPipelineFake, TargetCountBeyondEightIsHeldToEight) {
    PipelineFixture fixture;
    RenderGraphicsPipelineDesc desc = fixture.colorDesc();
    // Twelve targets are held to eight: eight blend states and eight viewports.
    desc.renderTargetCount = 12;
    const RecordedGraphicsPipeline& pipeline = fixture.create(desc);
    EXPECT_EQ(pipeline.blends.size(), 8u);
    EXPECT_EQ(pipeline.viewportCount, 8u);
}

TEST(VulkanPipelineFake, FailedRenderPassCreatesNoPipeline) {
    PipelineFixture fixture;
    // The fake returns VK_ERROR_OUT_OF_HOST_MEMORY from vkCreateRenderPass; its value, -1, is
    // printed as the unsigned hex 0xFFFFFFFF.
    fixture.fake.failures["vkCreateRenderPass"] = VK_ERROR_OUT_OF_HOST_MEMORY;
    ::testing::internal::CaptureStderr();
    // Called on the device rather than through create, which would read the newest record of an
    // empty list.
    auto pipeline = fixture.device->createGraphicsPipeline(fixture.colorDesc());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateRenderPass failed with error code 0xFFFFFFFF.\n");
    EXPECT_TRUE(fixture.fake.graphicsPipelines.empty());
    // The device still returns a pipeline object, whose Vulkan handle is null.
    EXPECT_EQ(static_cast<VulkanGraphicsPipeline&>(*pipeline).pipeline(), VkPipeline{VK_NULL_HANDLE});
}

}  // namespace
}  // namespace tessel::test_support
