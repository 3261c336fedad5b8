// The graphics description of raster pipelines and the fixed sample positions.

#include "lumora/raster_pipeline.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lumora/frame/render_target.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// One row of the depth table: the two flags set on the creation record, whether the description
// should have depth enabled, and which comparison it should use.
struct DepthCase {
    bool depthTest;
    bool depthWrite;
    bool depthEnabled;
    RenderComparisonFunction function;
};

// Depth is enabled when either flag is set. A depth test uses LESS. Writing without a test is
// expected to use ALWAYS, so no write is rejected.
TEST(RasterPipelineDesc, DepthTestsWithLessAndWritesWithoutATestAlwaysPass) {
    const DepthCase cases[] = {
        {false, false, false, RenderComparisonFunction::ALWAYS},
        {true, false, true, RenderComparisonFunction::LESS},
        {false, true, true, RenderComparisonFunction::ALWAYS},
        {true, true, true, RenderComparisonFunction::LESS},
    };
    for (const DepthCase& c : cases) {
        PipelineCreation creation;
        creation.depthTest = c.depthTest;
        creation.depthWrite = c.depthWrite;
        // The empty braces pass default-constructed device capabilities, so only the creation
        // flags vary between rows.
        const RenderGraphicsPipelineDesc desc = RasterShader::graphicsPipelineDesc(creation, {});
        SCOPED_TRACE(testing::Message() << "test " << c.depthTest << " write " << c.depthWrite);
        EXPECT_EQ(desc.depthEnabled, c.depthEnabled);
        // The comparison is checked only for enabled rows, so the first row's ALWAYS is never
        // asserted.
        if (c.depthEnabled) EXPECT_EQ(desc.depthFunction, c.function);
        EXPECT_EQ(desc.depthWriteEnabled, c.depthWrite);
        // Whatever the flags, stencil stays off and the depth target uses the render target's
        // depth buffer format.
        EXPECT_FALSE(desc.stencilEnabled);
        EXPECT_EQ(desc.depthTargetFormat, RenderTarget::depthBufferFormat());
    }
}

// Each flag of one record moves the matching field of the description. The second half reuses the
// same record with every flag cleared.
TEST(RasterPipelineDesc, CullingClippingAndTargetFormatsFollowTheRecord) {
    PipelineCreation creation;
    creation.culling = true;
    creation.depthClipDisabled = true;
    creation.usesHDR = true;
    RenderGraphicsPipelineDesc desc = RasterShader::graphicsPipelineDesc(creation, {});
    // With culling on, front faces are culled. With HDR, the single colour target uses the
    // 16-bit-per-channel format.
    EXPECT_EQ(desc.cullMode, RenderCullMode::FRONT);
    EXPECT_FALSE(desc.depthClipEnabled);
    EXPECT_EQ(desc.renderTargetCount, 1u);
    EXPECT_EQ(desc.renderTargetFormat[0], RenderFormat::R16G16B16A16_UNORM);
    // Slots after the one used target must keep their defaults: UNKNOWN format, blending off, a
    // ZERO source factor, and all four channels writable (0xF).
    for (std::uint32_t target = 1; target < RenderMaxRenderTargets; ++target) {
        EXPECT_EQ(desc.renderTargetFormat[target], RenderFormat::UNKNOWN) << target;
        EXPECT_FALSE(desc.renderTargetBlend[target].blendEnabled) << target;
        EXPECT_EQ(desc.renderTargetBlend[target].srcBlend, RenderBlend::ZERO) << target;
        EXPECT_EQ(desc.renderTargetBlend[target].renderTargetWriteMask, 0xF) << target;
    }

    creation.culling = false;
    creation.depthClipDisabled = false;
    creation.usesHDR = false;
    // With every flag cleared, the description has no culling, clockwise front faces, depth
    // clipping on, the 8-bit format, triangle lists, and no alpha-to-coverage or logic op.
    desc = RasterShader::graphicsPipelineDesc(creation, {});
    EXPECT_EQ(desc.cullMode, RenderCullMode::NONE);
    EXPECT_EQ(desc.frontFace, RenderFrontFace::CLOCKWISE);
    EXPECT_TRUE(desc.depthClipEnabled);
    EXPECT_EQ(desc.renderTargetFormat[0], RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(desc.primitiveTopology, RenderPrimitiveTopology::TRIANGLE_LIST);
    EXPECT_FALSE(desc.alphaToCoverageEnabled);
    EXPECT_FALSE(desc.logicOpEnabled);
}

// One blend row: the two creation flags, whether the device reports dual-source blending, and the
// expected blend state of target 0, written in RenderBlendDesc's member order.
struct BlendCase {
    bool alphaBlend;
    bool coverageWrap;
    bool dualSourceBlending;
    RenderBlendDesc expected;
};

// Alpha blending uses the second source's alpha (SRC1_ALPHA) only when the capability is set, and
// SRC_ALPHA otherwise. Coverage wrap turns blending on and sets the destination alpha factor to
// ONE, so alpha adds. For example, the fourth row keeps colour at ONE/ZERO but blends alpha as ONE
// plus ONE.
TEST(RasterPipelineDesc, BlendUsesTheSecondSourceFactorWhereTheDeviceHasItAndCoverageWrapAddsAlpha) {
    using B = RenderBlend;
    const auto add = RenderBlendOperation::ADD;
    const BlendCase cases[] = {
        {false, false, true, {false, B::ONE, B::ZERO, add, B::ONE, B::ZERO, add, 0xF}},
        {true, false, true, {true, B::SRC1_ALPHA, B::INV_SRC1_ALPHA, add, B::ONE, B::ZERO, add, 0xF}},
        {true, false, false, {true, B::SRC_ALPHA, B::INV_SRC_ALPHA, add, B::ONE, B::ZERO, add, 0xF}},
        {false, true, true, {true, B::ONE, B::ZERO, add, B::ONE, B::ONE, add, 0xF}},
        {true, true, true, {true, B::SRC1_ALPHA, B::INV_SRC1_ALPHA, add, B::ONE, B::ONE, add, 0xF}},
    };
    for (const BlendCase& c : cases) {
        PipelineCreation creation;
        creation.alphaBlend = c.alphaBlend;
        creation.coverageWrap = c.coverageWrap;
        RenderDeviceCapabilities capabilities;
        capabilities.dualSourceBlending = c.dualSourceBlending;
        // Only render target 0 is inspected here, since the unused targets are checked in the
        // culling test.
        const RenderBlendDesc blend = RasterShader::graphicsPipelineDesc(creation, capabilities).renderTargetBlend[0];
        SCOPED_TRACE(testing::Message() << "blend " << c.alphaBlend << " wrap " << c.coverageWrap << " dual "
                                        << c.dualSourceBlending);
        EXPECT_EQ(blend.blendEnabled, c.expected.blendEnabled);
        EXPECT_EQ(blend.srcBlend, c.expected.srcBlend);
        EXPECT_EQ(blend.dstBlend, c.expected.dstBlend);
        EXPECT_EQ(blend.blendOp, c.expected.blendOp);
        EXPECT_EQ(blend.srcBlendAlpha, c.expected.srcBlendAlpha);
        EXPECT_EQ(blend.dstBlendAlpha, c.expected.dstBlendAlpha);
        EXPECT_EQ(blend.blendOpAlpha, c.expected.blendOpAlpha);
        EXPECT_EQ(blend.renderTargetWriteMask, c.expected.renderTargetWriteMask);
    }
}

// The strides follow from the formats: four 32-bit floats take 16 bytes and two take 8.
TEST(RasterPipelineDesc, ThreeVertexBuffersOfPositionTextureCoordinateAndColour) {
    PipelineCreation creation;
    // A single specialization constant, index 3 with value 7, must reach the description
    // unchanged.
    creation.specConstants = {{3, 7}};
    const RenderGraphicsPipelineDesc desc = RasterShader::graphicsPipelineDesc(creation, {});
    ASSERT_EQ(desc.inputSlotsCount, 3u);
    const std::uint32_t strides[] = {16, 8, 16};
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(desc.inputSlots[slot].index, slot);
        EXPECT_EQ(desc.inputSlots[slot].stride, strides[slot]);
        EXPECT_EQ(desc.inputSlots[slot].classification, RenderInputSlotClassification::PER_VERTEX_DATA);
    }
    ASSERT_EQ(desc.inputElementsCount, 3u);
    const char* semantics[] = {"POSITION", "TEXCOORD", "COLOR"};
    const RenderFormat formats[] = {RenderFormat::R32G32B32A32_FLOAT, RenderFormat::R32G32_FLOAT,
                                    RenderFormat::R32G32B32A32_FLOAT};
    for (std::uint32_t element = 0; element < 3; ++element) {
        // Each element sits alone in its own slot at offset 0, with both its location and its slot
        // equal to its position.
        const RenderInputElement& e = desc.inputElements[element];
        EXPECT_EQ(std::string(e.semanticName), semantics[element]);
        EXPECT_EQ(e.location, element);
        EXPECT_EQ(e.slotIndex, element);
        EXPECT_EQ(e.alignedByteOffset, 0u);
        EXPECT_EQ(e.format, formats[element]);
    }
    ASSERT_EQ(desc.specConstantsCount, 1u);
    EXPECT_EQ(desc.specConstants[0].index, 3u);
    EXPECT_EQ(desc.specConstants[0].value, 7u);
}

// One multisampling row: the requested count and device support, then the expected sample count,
// whether custom locations are on, and the leading locations. Unlisted locations are expected to
// be zero.
struct MultisamplingCase {
    std::uint32_t count;
    bool supported;
    std::uint32_t samples;
    bool custom;
    std::vector<RenderSampleLocation> positions;
};

// Without support, a request for 4 falls back to 1 sample. One sample uses no custom locations. A
// count of 16 turns custom locations on but leaves every location at its default. Counts of 2, 4
// and 8 use fixed patterns.
TEST(RasterMultisampling, SampleCountsAndFixedPositions) {
    const MultisamplingCase cases[] = {
        {4, false, 1, false, {}},
        {1, true, 1, false, {}},
        {16, true, 16, true, {}},
        {2, true, 2, true, {{2, 2}, {6, 6}}},
        {4, true, 4, true, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {8, true, 8, true, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
    };
    for (const MultisamplingCase& c : cases) {
        const RenderMultisampling m = RasterShader::generateMultisampling(c.count, c.supported);
        SCOPED_TRACE(testing::Message() << c.count << " samples, supported " << c.supported);
        EXPECT_EQ(m.sampleCount, c.samples);
        EXPECT_EQ(m.sampleLocationsEnabled, c.custom);
        for (std::size_t i = 0; i < m.sampleLocations.size(); ++i) {
            // Indexes past the row's list are compared with a default-constructed location, so the
            // whole array is checked, not only the listed entries.
            const RenderSampleLocation expected = i < c.positions.size() ? c.positions[i] : RenderSampleLocation{};
            EXPECT_EQ(m.sampleLocations[i].x, expected.x) << i;
            EXPECT_EQ(m.sampleLocations[i].y, expected.y) << i;
        }
    }
}

}  // namespace
}  // namespace Lumora
