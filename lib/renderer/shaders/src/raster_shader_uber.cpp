#include "lumora/raster_shader_uber.hpp"

#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

using namespace tessel;

namespace {

std::unique_ptr<RenderShader> shaderOf(RenderDevice* device, std::span<const std::uint32_t> spirv,
                                       const char* entryPoint, RenderShaderFormat format) {
    if (format == RenderShaderFormat::SPIRV) return device->createShader(spirv.data(), spirv.size_bytes(), entryPoint, format);
    return device->createShader(nullptr, 0, entryPoint, format);
}

// The pixel stage reads the texture sets and the background depth: its build follows the
// layout's texture sets and the sample count.
std::span<const std::uint32_t> uberPixelModule(bool descriptorIndexing, const RenderMultisampling& multisampling) {
    const bool multisampled = multisampling.sampleCount >= 2;
    if (descriptorIndexing) return multisampled ? EmbeddedShaders::RasterUberBindlessMSPS : EmbeddedShaders::RasterUberBindlessPS;
    return multisampled ? EmbeddedShaders::RasterUberMSPS : EmbeddedShaders::RasterUberPS;
}


}  // namespace

std::unique_ptr<RenderPipelineLayout> rasterPipelineLayout(RenderDevice* device, const ShaderLibrary& library) {
    const RenderDeviceCapabilities& capabilities = device->getCapabilities();
    PipelineLayoutBuilder builder;
    builder.begin(false, true);
    builder.addPushConstant(0, 0, 0, sizeof(RasterParams), RenderShaderStageFlag::VERTEX | RenderShaderStageFlag::PIXEL);
    builder.addDescriptorSet(FramebufferRendererDescriptorSet(&library, capabilities.raytracing).descriptorSetDesc);
    builder.addTextureDescriptorSets(capabilities);
    builder.addDescriptorSet(FramebufferPairDescriptorSet().descriptorSetDesc);
    builder.end();
    return builder.create(device);
}

RasterShaderUber::RasterShaderUber(RenderDevice* device, RenderShaderFormat shaderFormat,
                                   const RenderMultisampling& multisampling, const ShaderLibrary& library,
                                   std::uint32_t requestedThreads)
    : multisampling_(multisampling) {
    if (shaderFormat != RenderShaderFormat::SPIRV && shaderFormat != RenderShaderFormat::DXIL) return;
    vertexShader_ = shaderOf(device, EmbeddedShaders::RasterUberVS, "VSMain", shaderFormat);
    pixelShader_ = shaderOf(device, uberPixelModule(device->getCapabilities().descriptorIndexing, multisampling),
                            "PSMain", shaderFormat);
    pipelineLayout = rasterPipelineLayout(device, library);

    PipelineCreation base;
    base.device = device;
    base.pipelineLayout = pipelineLayout.get();
    base.vertexShader = vertexShader_.get();
    base.pixelShader = pixelShader_.get();
    base.alphaBlend = true;
    base.culling = false;
    base.depthClipDisabled = true;
    base.usesHDR = library.usesHDR != 0;
    base.multisampling = multisampling;
    creationThreads_ = std::make_unique<PipelineCreationThreads>(uberCreationLists(base, requestedThreads), pipelines,
                                                                 &RasterShader::createPipeline);
    creationThreadCount_ = creationThreads_->threadCount();
    createPostBlendPipelines(device, library, shaderFormat);
}

RasterShaderUber::~RasterShaderUber() {
    // A set that goes away before it was waited for was never drawn with: what is not made yet
    // is not made.
    if (creationThreads_ != nullptr) creationThreads_->stop();
    waitForPipelineCreation();
    postBlendDitherNoiseSubtractOnly.reset();
    postBlendDitherNoiseSubtract.reset();
    postBlendDitherNoiseAdd.reset();
    for (auto pipeline = pipelines.rbegin(); pipeline != pipelines.rend(); ++pipeline) pipeline->reset();
    pipelineLayout.reset();
}

void RasterShaderUber::createPostBlendPipelines(RenderDevice* device, const ShaderLibrary& library,
                                                RenderShaderFormat shaderFormat) {
    PipelineCreation base;
    base.pipelineLayout = pipelineLayout.get();
    base.vertexShader = vertexShader_.get();
    base.depthClipDisabled = true;
    base.usesHDR = library.usesHDR != 0;
    base.multisampling = multisampling_;
    const auto postBlend = [&](std::span<const std::uint32_t> module, RenderBlendOperation operation) {
        const std::unique_ptr<RenderShader> pixelShader = shaderOf(device, module, "PSMain", shaderFormat);
        PipelineCreation creation = base;
        creation.pixelShader = pixelShader.get();
        RenderGraphicsPipelineDesc desc = RasterShader::graphicsPipelineDesc(creation, device->getCapabilities());
        RenderBlendDesc& blend = desc.renderTargetBlend[0];
        blend.blendEnabled = true;
        blend.srcBlend = RenderBlend::ONE;
        blend.dstBlend = RenderBlend::ONE;
        blend.blendOp = operation;
        blend.srcBlendAlpha = RenderBlend::ZERO;
        blend.dstBlendAlpha = RenderBlend::ONE;
        blend.blendOpAlpha = RenderBlendOperation::ADD;
        return device->createGraphicsPipeline(desc);
    };
    postBlendDitherNoiseAdd = postBlend(EmbeddedShaders::PostBlendDitherNoiseAddPS, RenderBlendOperation::ADD);
    postBlendDitherNoiseSubtract =
        postBlend(EmbeddedShaders::PostBlendDitherNoiseSubtractPS, RenderBlendOperation::REV_SUBTRACT);
    postBlendDitherNoiseSubtractOnly =
        postBlend(EmbeddedShaders::PostBlendDitherNoiseSubtractOnlyPS, RenderBlendOperation::REV_SUBTRACT);
}

bool RasterShaderUber::loadSpirvLibrary(RasterPrograms& programs, const RenderDeviceCapabilities& capabilities) {
    namespace E = EmbeddedShaders;
    const bool indexing = capabilities.descriptorIndexing;
    const std::pair<std::uint32_t, std::span<const std::uint32_t>> modules[] = {
        {0, E::RasterSpecNoFlatVS},
        {1, E::RasterSpecVS},
        {2, indexing ? E::RasterSpecBindlessNoFlatPS : E::RasterSpecNoFlatPS},
        {3, indexing ? E::RasterSpecBindlessNoFlatMSPS : E::RasterSpecNoFlatMSPS},
        {8, indexing ? E::RasterSpecBindlessPS : E::RasterSpecPS},
        {9, indexing ? E::RasterSpecBindlessMSPS : E::RasterSpecMSPS},
    };
    bool parsed = false;
    for (const auto& [slot, words] : modules) {
        parsed = programs[slot].parse(words.data(), words.size_bytes());
        // A half-parsed program must never be specialised.
        if (!parsed) programs[slot] = SpirvProgram{};
    }
    return parsed;
}

void RasterShaderUber::waitForPipelineCreation() {
    if (pipelinesCreated_) return;
    creationThreads_.reset();
    vertexShader_.reset();
    pixelShader_.reset();
    pipelinesCreated_ = true;
}

RenderPipeline* RasterShaderUber::getPipeline(bool depthTest, bool depthWrite, bool coverageWrap) const {
    if (!pipelinesCreated_) return nullptr;
    return pipelines[uberPipelineIndex(depthTest, depthWrite, coverageWrap)].get();
}

}  // namespace Lumora
