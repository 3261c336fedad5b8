/*
 * Tests buildGraphicsPipelineDesc and d3d12ComputePipelineDesc, which translate the renderer's
 * pipeline descriptions into Direct3D 12 pipeline-state descriptions without any device. Each
 * graphics test starts from pipelineStateBaseDesc, changes a few fields, then checks the
 * translated fields in the build. Many cases feed enum values cast from integers outside the
 * listed ones to show how each field behaves. Several fall back to a default, while an unknown
 * cull mode makes the build fail. keptTopology is checked alongside the topology translation.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "d3d12_pipeline.hpp"
#include "d3d12_pipeline_layout.hpp"

namespace tessel {
namespace {

// Sets only the vertex shader and a sample count of 4. Every other field keeps
// RenderGraphicsPipelineDesc's defaults, and a null shader is allowed.
RenderGraphicsPipelineDesc pipelineStateBaseDesc(const RenderShader* vertexShader) {
    RenderGraphicsPipelineDesc desc;
    desc.vertexShader = vertexShader;
    desc.multisampling.sampleCount = 4;
    return desc;
}

TEST(D3D12PipelineStates, ComputeTakesTheShaderBytes) {
    const std::uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    const D3D12Shader shader(bytes, sizeof(bytes), "CSMain", RenderShaderFormat::DXIL);
    RenderComputePipelineDesc desc;
    desc.computeShader = &shader;
    // The CS bytecode points at the shader's bytes and carries their length. With no layout in the
    // desc, the root signature stays null.
    const D3D12_COMPUTE_PIPELINE_STATE_DESC state = d3d12ComputePipelineDesc(desc);
    ASSERT_EQ(state.CS.BytecodeLength, sizeof(bytes));
    EXPECT_EQ(static_cast<const std::uint8_t*>(state.CS.pShaderBytecode)[4], 0x01);
    EXPECT_EQ(state.pRootSignature, nullptr);
    EXPECT_EQ(state.CachedPSO.pCachedBlob, nullptr);
    EXPECT_EQ(state.Flags, D3D12_PIPELINE_STATE_FLAG_NONE);
}

TEST(D3D12PipelineStates, VertexShaderAloneLeavesGeometryAndPixelEmpty) {
    const std::uint8_t bytes[] = {1, 2, 3};
    const D3D12Shader vertex(bytes, 3, "VSMain", RenderShaderFormat::DXIL);
    D3D12GraphicsPipelineBuild build;
    // The VS pointer is the shader's own bytecode storage, so the shader must outlive any use of
    // build.desc.
    ASSERT_TRUE(buildGraphicsPipelineDesc(pipelineStateBaseDesc(&vertex), &build));
    EXPECT_EQ(build.desc.VS.BytecodeLength, 3u);
    EXPECT_EQ(build.desc.VS.pShaderBytecode, vertex.bytecode().data());
    // Shader stages left unset translate to a null pointer with length 0.
    EXPECT_EQ(build.desc.GS.pShaderBytecode, nullptr);
    EXPECT_EQ(build.desc.GS.BytecodeLength, 0u);
    EXPECT_EQ(build.desc.PS.pShaderBytecode, nullptr);
    // The sample mask has every bit set, and the count comes from multisampling.sampleCount with
    // quality 0.
    EXPECT_EQ(build.desc.SampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(build.desc.SampleDesc.Count, 4u);
    EXPECT_EQ(build.desc.SampleDesc.Quality, 0u);
    EXPECT_EQ(build.desc.RasterizerState.FillMode, D3D12_FILL_MODE_SOLID);
    EXPECT_EQ(build.desc.NumRenderTargets, 0u);
    // With no input elements, the layout has zero entries and a null pointer.
    EXPECT_EQ(build.desc.InputLayout.NumElements, 0u);
    EXPECT_EQ(build.desc.InputLayout.pInputElementDescs, nullptr);
}

TEST(D3D12PipelineStates, TopologiesGiveTypesStripCutsAndTheKeptTopology) {
    struct Case {
        std::uint32_t topology;
        D3D12_PRIMITIVE_TOPOLOGY_TYPE type;
        D3D12_INDEX_BUFFER_STRIP_CUT_VALUE cut;
        std::uint32_t kept;
    };
    // Each case gives an integer topology, the expected topology type, the strip cut and what
    // keptTopology returns. Only 3 and 5 enable a 0xFFFF strip cut. Topology 6 gets the triangle
    // type, but keptTopology gives 0 for it, and 0 or 7 give the undefined type and 0.
    const Case cases[] = {
        {1, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 1},
        {2, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 2},
        {3, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF, 3},
        {4, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 4},
        {5, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF, 5},
        {6, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 0},
        {0, D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 0},
        {7, D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "topology " << test.topology);
        // Starting from a null vertex shader shows that topology translation needs no shader.
        RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
        desc.primitiveTopology = static_cast<RenderPrimitiveTopology>(test.topology);
        D3D12GraphicsPipelineBuild build;
        // An unknown topology still builds and only leaves the type undefined.
        ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
        EXPECT_EQ(build.desc.PrimitiveTopologyType, test.type);
        EXPECT_EQ(build.desc.IBStripCutValue, test.cut);
        EXPECT_EQ(static_cast<std::uint32_t>(keptTopology(desc.primitiveTopology)), test.kept);
    }
}

TEST(D3D12PipelineStates, RasterAndDepthStencilStateWithOutOfRangeValuesReplaced) {
    RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::COUNTER_CLOCKWISE;
    // Depth bias, clamp and slope-scaled bias are copied unchanged, a negative bias included.
    desc.depthBias = -7;
    desc.depthBiasClamp = 0.25f;
    desc.slopeScaledDepthBias = 1.5f;
    desc.depthClipEnabled = false;
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = RenderComparisonFunction::NEVER;
    desc.stencilEnabled = true;
    // Stencil masks keep only their low byte: 0x1234 becomes 0x34 and 0xAB0F becomes 0x0F.
    desc.stencilReadMask = 0x1234;
    desc.stencilWriteMask = 0xAB0F;
    desc.stencilFrontFace = {RenderStencilOp::REPLACE, static_cast<RenderStencilOp>(9), RenderStencilOp::KEEP,
                             RenderComparisonFunction::GREATER_EQUAL};
    // The back-face pass op and function use 0, below the listed values, and each falls back: the
    // op to KEEP and the function to NEVER.
    desc.stencilBackFace = {static_cast<RenderStencilOp>(0), RenderStencilOp::DECREMENT_AND_WRAP, RenderStencilOp::ZERO,
                            static_cast<RenderComparisonFunction>(0)};
    D3D12GraphicsPipelineBuild build;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    const D3D12_RASTERIZER_DESC& raster = build.desc.RasterizerState;
    EXPECT_EQ(raster.CullMode, D3D12_CULL_MODE_BACK);
    EXPECT_TRUE(raster.FrontCounterClockwise);
    EXPECT_EQ(raster.DepthBias, -7);
    EXPECT_EQ(raster.DepthBiasClamp, 0.25f);
    EXPECT_EQ(raster.SlopeScaledDepthBias, 1.5f);
    EXPECT_FALSE(raster.DepthClipEnable);
    // MultisampleEnable stays off even though the base desc asks for 4 samples.
    EXPECT_FALSE(raster.MultisampleEnable);
    const D3D12_DEPTH_STENCIL_DESC& depth = build.desc.DepthStencilState;
    EXPECT_TRUE(depth.DepthEnable);
    EXPECT_EQ(depth.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(depth.DepthFunc, D3D12_COMPARISON_FUNC_NEVER);
    EXPECT_TRUE(depth.StencilEnable);
    EXPECT_EQ(depth.StencilReadMask, 0x34);
    EXPECT_EQ(depth.StencilWriteMask, 0x0F);
    EXPECT_EQ(depth.FrontFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(depth.FrontFace.StencilFailOp, D3D12_STENCIL_OP_KEEP);  // 9 is past the list
    EXPECT_EQ(depth.FrontFace.StencilDepthFailOp, D3D12_STENCIL_OP_KEEP);
    EXPECT_EQ(depth.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_GREATER_EQUAL);
    EXPECT_EQ(depth.BackFace.StencilPassOp, D3D12_STENCIL_OP_KEEP);  // 0 is before it
    EXPECT_EQ(depth.BackFace.StencilFailOp, D3D12_STENCIL_OP_DECR);
    EXPECT_EQ(depth.BackFace.StencilDepthFailOp, D3D12_STENCIL_OP_ZERO);
    EXPECT_EQ(depth.BackFace.StencilFunc, D3D12_COMPARISON_FUNC_NEVER);

    // Turning depth writes off gives a write mask of ZERO, and a front face of 7, outside the
    // list, reads as clockwise.
    desc.depthWriteEnabled = false;
    desc.frontFace = static_cast<RenderFrontFace>(7);
    // Depth functions 0 and 9 lie outside the list and both fall back to NEVER. ALWAYS after the
    // loop shows that a valid value still comes through.
    for (const std::uint32_t function : {0u, 9u}) {
        desc.depthFunction = static_cast<RenderComparisonFunction>(function);
        ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
        EXPECT_EQ(build.desc.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_NEVER) << function;
        EXPECT_EQ(build.desc.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
        EXPECT_FALSE(build.desc.RasterizerState.FrontCounterClockwise);
    }
    desc.depthFunction = RenderComparisonFunction::ALWAYS;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    EXPECT_EQ(build.desc.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_ALWAYS);
}

TEST(D3D12PipelineStates, CullModesOutsideTheListCreateNoState) {
    RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
    D3D12GraphicsPipelineBuild build;
    // Cull modes 0 and 4 make the build return false. Modes 1 to 3 succeed and keep their number,
    // which matches the Direct3D 12 values for none, front and back.
    for (const std::uint32_t mode : {0u, 4u}) {
        desc.cullMode = static_cast<RenderCullMode>(mode);
        EXPECT_FALSE(buildGraphicsPipelineDesc(desc, &build)) << mode;
    }
    for (const std::uint32_t mode : {1u, 2u, 3u}) {
        desc.cullMode = static_cast<RenderCullMode>(mode);
        ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build)) << mode;
        EXPECT_EQ(static_cast<std::uint32_t>(build.desc.RasterizerState.CullMode), mode);
    }
}

TEST(D3D12PipelineStates, TheFirstTargetsBlendAppliesToAllAndFactorsSkipTheGaps) {
    RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
    // Two targets with different blend settings; the second uses unknown and out-of-range factors
    // and operations.
    desc.renderTargetCount = 2;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetFormat[1] = RenderFormat::R16G16B16A16_FLOAT;
    desc.renderTargetBlend[0] = {true,
                                 RenderBlend::SRC_ALPHA,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::REV_SUBTRACT,
                                 RenderBlend::BLEND_FACTOR,
                                 RenderBlend::INV_SRC1_ALPHA,
                                 RenderBlendOperation::MAX,
                                 0x7};
    desc.renderTargetBlend[1] = {false,
                                 RenderBlend::UNKNOWN,
                                 static_cast<RenderBlend>(18),
                                 static_cast<RenderBlendOperation>(6),
                                 RenderBlend::SRC_ALPHA_SAT,
                                 RenderBlend::SRC1_COLOR,
                                 RenderBlendOperation::UNKNOWN,
                                 0xF};
    desc.logicOpEnabled = true;
    desc.logicOp = RenderLogicOperation::XOR;
    desc.alphaToCoverageEnabled = true;
    D3D12GraphicsPipelineBuild build;
    // Independent blend is left off, and target 0's logic-op enable comes from
    // desc.logicOpEnabled.
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    const D3D12_BLEND_DESC& blend = build.desc.BlendState;
    EXPECT_TRUE(blend.AlphaToCoverageEnable);
    EXPECT_FALSE(blend.IndependentBlendEnable);
    const D3D12_RENDER_TARGET_BLEND_DESC& first = blend.RenderTarget[0];
    EXPECT_TRUE(first.BlendEnable);
    EXPECT_TRUE(first.LogicOpEnable);
    EXPECT_EQ(first.SrcBlend, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(first.DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(first.BlendOp, D3D12_BLEND_OP_REV_SUBTRACT);
    EXPECT_EQ(first.SrcBlendAlpha, D3D12_BLEND_BLEND_FACTOR);
    EXPECT_EQ(static_cast<int>(first.DestBlendAlpha), 19);  // INV_SRC1_ALPHA
    EXPECT_EQ(first.BlendOpAlpha, D3D12_BLEND_OP_MAX);
    EXPECT_EQ(static_cast<int>(first.LogicOp), 10);  // XOR
    EXPECT_EQ(first.RenderTargetWriteMask, 0x7);
    // The second target's own fields are translated, though Direct3D 12 applies the first.
    const D3D12_RENDER_TARGET_BLEND_DESC& second = blend.RenderTarget[1];
    // UNKNOWN and 18 both give ZERO, and operation 6 and UNKNOWN both give ADD, while listed
    // factors pass through.
    EXPECT_EQ(second.SrcBlend, D3D12_BLEND_ZERO);
    EXPECT_EQ(second.DestBlend, D3D12_BLEND_ZERO);
    EXPECT_EQ(second.BlendOp, D3D12_BLEND_OP_ADD);
    EXPECT_EQ(second.SrcBlendAlpha, D3D12_BLEND_SRC_ALPHA_SAT);
    EXPECT_EQ(static_cast<int>(second.DestBlendAlpha), 16);  // SRC1_COLOR
    EXPECT_EQ(second.BlendOpAlpha, D3D12_BLEND_OP_ADD);
    // NumRenderTargets follows renderTargetCount, and RTV formats past it stay UNKNOWN.
    EXPECT_EQ(build.desc.NumRenderTargets, 2u);
    EXPECT_EQ(build.desc.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(build.desc.RTVFormats[1], DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(build.desc.RTVFormats[2], DXGI_FORMAT_UNKNOWN);

    // Logic values 0, 1 and 17 all come out as CLEAR, while OR_INVERTED comes out as 15.
    for (const std::uint32_t logic : {0u, 1u, 17u}) {
        desc.logicOp = static_cast<RenderLogicOperation>(logic);
        ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
        EXPECT_EQ(build.desc.BlendState.RenderTarget[0].LogicOp, D3D12_LOGIC_OP_CLEAR) << logic;
    }
    desc.logicOp = RenderLogicOperation::OR_INVERTED;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    EXPECT_EQ(static_cast<int>(build.desc.BlendState.RenderTarget[0].LogicOp), 15);
}

TEST(D3D12PipelineStates, DepthFormatsNameTheirViewFormat) {
    RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
    D3D12GraphicsPipelineBuild build;
    // The combined depth-stencil format maps to D32_FLOAT_S8X24_UINT, D32_FLOAT maps straight
    // across, and UNKNOWN leaves DSVFormat UNKNOWN.
    desc.depthTargetFormat = RenderFormat::D32_FLOAT_S8_UINT;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    EXPECT_EQ(build.desc.DSVFormat, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    EXPECT_EQ(build.desc.DSVFormat, DXGI_FORMAT_D32_FLOAT);
    desc.depthTargetFormat = RenderFormat::UNKNOWN;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    EXPECT_EQ(build.desc.DSVFormat, DXGI_FORMAT_UNKNOWN);
}

TEST(D3D12PipelineStates, ElementsTakeTheClassificationOfTheirSlot) {
    // Slot index 3 is described twice, first per instance and then per vertex, while slot 5 is not
    // described at all.
    const RenderInputSlot slots[] = {{3, 12, RenderInputSlotClassification::PER_INSTANCE_DATA},
                                     {0, 20, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {3, 8, RenderInputSlotClassification::PER_VERTEX_DATA}};
    const RenderInputElement elements[] = {
        {"POSITION", 0, 9, RenderFormat::R32G32B32_FLOAT, 0, 0},
        {"TEXCOORD", 2, 9, RenderFormat::R32G32_FLOAT, 3, 4},
        {"COLOR", 1, 9, RenderFormat::R8G8B8A8_UNORM, 5, 16},  // slot 5 is not described
    };
    RenderGraphicsPipelineDesc desc = pipelineStateBaseDesc(nullptr);
    desc.inputSlots = slots;
    desc.inputSlotsCount = 3;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    D3D12GraphicsPipelineBuild build;
    ASSERT_TRUE(buildGraphicsPipelineDesc(desc, &build));
    // Element count and order are kept as given.
    ASSERT_EQ(build.desc.InputLayout.NumElements, 3u);
    const D3D12_INPUT_ELEMENT_DESC* out = build.desc.InputLayout.pInputElementDescs;
    EXPECT_STREQ(out[0].SemanticName, "POSITION");
    EXPECT_EQ(out[0].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(out[0].InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
    // A per-vertex slot gives a step rate of 0.
    EXPECT_EQ(out[0].InstanceDataStepRate, 0u);
    // The first slot of index 3 decides, per instance with a step rate of 1.
    EXPECT_EQ(out[1].SemanticIndex, 2u);
    EXPECT_EQ(out[1].InputSlot, 3u);
    EXPECT_EQ(out[1].AlignedByteOffset, 4u);
    EXPECT_EQ(out[1].InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA);
    EXPECT_EQ(out[1].InstanceDataStepRate, 1u);
    // An element whose slot matches no description falls back to per-vertex data with step rate 0.
    EXPECT_EQ(out[2].InputSlot, 5u);
    EXPECT_EQ(out[2].InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
    EXPECT_EQ(out[2].InstanceDataStepRate, 0u);
}

}  // namespace
}  // namespace tessel
