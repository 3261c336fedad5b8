#include "lumora/raster_pipeline.hpp"

#include <array>

#include "lumora/frame/render_target.hpp"

namespace Lumora {

using namespace tessel;

namespace {

constexpr std::array<RenderInputSlot, 3> slots{{
    {0, 16, RenderInputSlotClassification::PER_VERTEX_DATA},
    {1, 8, RenderInputSlotClassification::PER_VERTEX_DATA},
    {2, 16, RenderInputSlotClassification::PER_VERTEX_DATA},
}};

constexpr std::array<RenderInputElement, 3> elements{{
    {"POSITION", 0, 0, RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, RenderFormat::R32G32B32A32_FLOAT, 2, 0},
}};

using Positions = std::array<RenderSampleLocation, 16>;
// Offsets in sixteenths of a pixel; in the 4- and 8-sample patterns no two samples share
// an x or a y.
constexpr Positions twoSamples{{{2, 2}, {6, 6}}};
constexpr Positions fourSamples{{{3, 1}, {7, 3}, {1, 5}, {5, 7}}};
constexpr Positions eightSamples{{{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}};

}  // namespace

std::span<const RenderInputSlot> RasterShader::inputSlots() { return slots; }
std::span<const RenderInputElement> RasterShader::inputElements() { return elements; }

RenderGraphicsPipelineDesc RasterShader::graphicsPipelineDesc(const PipelineCreation& creation,
                                                              const RenderDeviceCapabilities& capabilities) {
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = creation.pipelineLayout;
    desc.vertexShader = creation.vertexShader;
    desc.pixelShader = creation.pixelShader;
    desc.geometryShader = nullptr;

    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = creation.culling ? RenderCullMode::FRONT : RenderCullMode::NONE;
    desc.frontFace = RenderFrontFace::CLOCKWISE;
    desc.depthClipEnabled = !creation.depthClipDisabled;
    desc.depthBias = 0;
    desc.depthBiasClamp = 0.0f;
    desc.slopeScaledDepthBias = 0.0f;

    // Writing depth needs the depth test on; without a test it always passes.
    desc.depthEnabled = creation.depthTest || creation.depthWrite;
    desc.depthFunction = creation.depthTest ? RenderComparisonFunction::LESS : RenderComparisonFunction::ALWAYS;
    desc.depthWriteEnabled = creation.depthWrite;

    desc.stencilEnabled = false;
    desc.stencilReadMask = 0xFF;
    desc.stencilWriteMask = 0xFF;
    desc.stencilFrontFace = RenderStencilFaceDesc{};
    desc.stencilBackFace = RenderStencilFaceDesc{};

    desc.multisampling = creation.multisampling;
    desc.alphaToCoverageEnabled = false;

    desc.renderTargetCount = 1;
    desc.renderTargetFormat = {};
    desc.renderTargetFormat[0] = RenderTarget::colorBufferFormat(creation.usesHDR ? 1 : 0);
    desc.depthTargetFormat = RenderTarget::depthBufferFormat();

    RenderBlendDesc unused;
    unused.srcBlend = unused.dstBlend = unused.srcBlendAlpha = unused.dstBlendAlpha = RenderBlend::ZERO;
    desc.renderTargetBlend.fill(unused);
    RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend = RenderBlendDesc{};
    if (creation.alphaBlend) {
        // The pixel stage's second target carries the blender's factor in its alpha.
        blend.blendEnabled = true;
        blend.srcBlend = capabilities.dualSourceBlending ? RenderBlend::SRC1_ALPHA : RenderBlend::SRC_ALPHA;
        blend.dstBlend = capabilities.dualSourceBlending ? RenderBlend::INV_SRC1_ALPHA : RenderBlend::INV_SRC_ALPHA;
        blend.blendOp = RenderBlendOperation::ADD;
    }
    if (creation.coverageWrap) {
        blend.blendEnabled = true;
        blend.dstBlendAlpha = RenderBlend::ONE;
    }
    desc.logicOpEnabled = false;
    desc.logicOp = RenderLogicOperation::NOOP;

    desc.inputSlots = slots.data();
    desc.inputSlotsCount = static_cast<std::uint32_t>(slots.size());
    desc.inputElements = elements.data();
    desc.inputElementsCount = static_cast<std::uint32_t>(elements.size());
    desc.specConstants = creation.specConstants.data();
    desc.specConstantsCount = static_cast<std::uint32_t>(creation.specConstants.size());
    return desc;
}

std::unique_ptr<RenderPipeline> RasterShader::createPipeline(const PipelineCreation& creation) {
    return creation.device->createGraphicsPipeline(
        graphicsPipelineDesc(creation, creation.device->getCapabilities()));
}

RenderMultisampling RasterShader::generateMultisampling(std::uint32_t sampleCount, bool sampleLocationsSupported) {
    RenderMultisampling multisampling;
    if (!sampleLocationsSupported) return multisampling;
    multisampling.sampleCount = sampleCount;
    if (sampleCount < 2) return multisampling;
    multisampling.sampleLocationsEnabled = true;
    switch (sampleCount) {
    case 2: multisampling.sampleLocations = twoSamples; break;
    case 4: multisampling.sampleLocations = fourSamples; break;
    case 8: multisampling.sampleLocations = eightSamples; break;
    default: break;
    }
    return multisampling;
}

}  // namespace Lumora
