/*
 * Creates the library's resampling, composition, exposure and raytracing-output pipelines. Compute
 * passes go through makeComputeRecord, which pairs one template descriptor set and an optional
 * push-constant block with the module's CSMain entry. Full-screen pixel passes build a layout
 * first and then a graphics description around the shared vertex shader. Some template sets take
 * the library itself, and usesHDR picks a shader variant or a target format, so the library fields
 * read here must be set before these calls.
 */
#include "library_pipelines.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {

using namespace tessel;

void setupResamplingAndComposition(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device,
                                   const RenderShader* vertexShader) {
    makeComputeRecord(library.bicubicScaling, shaders, device, BicubicScalingDescriptorSet(&library),
                EmbeddedShaders::BicubicScalingCS, sizeof(BicubicCB));
    // Both box-filter variants share the same descriptor set and BoxFilterCB size; only the module
    // changes with usesHDR.
    makeComputeRecord(library.boxFilter, shaders, device, BoxFilterDescriptorSet(),
                library.usesHDR != 0 ? EmbeddedShaders::BoxFilterHDRCS : EmbeddedShaders::BoxFilterCS,
                sizeof(BoxFilterCB));
    {
        const ComposeDescriptorSet set(&library);
        // Composition uses no push constants and always draws into a 32-bit float RGBA target with
        // alpha blending and no multisampling, whatever usesHDR is.
        library.compose.pipelineLayout = layoutOf(device, {&set}, 0, PIXEL_STAGE);
        const auto shader = shaders.make(EmbeddedShaders::ComposePS, "PSMain");
        library.compose.pipeline = device->createGraphicsPipeline(alphaBlendingDesc(fullScreenPipelineDesc(
            library.compose.pipelineLayout.get(), vertexShader, shader.get(), RenderFormat::R32G32B32A32_FLOAT)));
    }
    {
        PipelineLayoutBuilder builder;
        // The idle layout has no descriptor sets and no push constants; begin and end still reset
        // and finalize the builder's description.
        builder.begin(false, false);
        builder.end();
        library.idle.pipelineLayout = builder.create(device);
        const auto shader = shaders.make(EmbeddedShaders::IdleCS, "CSMain");
        makeComputePipeline(device, library.idle, shader.get());
    }
}

void setupExposurePasses(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    makeComputeRecord(library.textureProcess, shaders, device, TextureProcessDescriptorSet(&library),
                EmbeddedShaders::TextureProcessCS, sizeof(TextureCB));
    makeComputeRecord(library.histogramAverage, shaders, device, HistogramAverageDescriptorSet(),
                EmbeddedShaders::HistogramAverageCS, sizeof(HistogramAverageCB));
    // HistogramClear passes 0, so its layout carries no push-constant range.
    makeComputeRecord(library.histogramClear, shaders, device, HistogramClearDescriptorSet(),
                EmbeddedShaders::HistogramClearCS, 0);
    makeComputeRecord(library.histogramSet, shaders, device, HistogramSetDescriptorSet(), EmbeddedShaders::HistogramSetCS,
                sizeof(HistogramSetCB));
    makeComputeRecord(library.luminanceHistogram, shaders, device, LuminanceHistogramDescriptorSet(),
                EmbeddedShaders::LuminanceHistogramCS, sizeof(LuminanceHistogramCB));
}

void setupRaytracingOutput(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device,
                           const RenderShader* vertexShader, const RenderMultisampling& multisampling) {
    const RenderDeviceCapabilities capabilities = device->getCapabilities();
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(library.usesHDR);
    // Shared by both output passes: alpha blending into the usesHDR colour target with the
    // caller's multisampling. The record's layout must already exist, since its pointer is read
    // here.
    const auto blendedPass = [&](PipelineRecord& record, const RenderShader* pixelShader) {
        RenderGraphicsPipelineDesc desc = alphaBlendingDesc(
            fullScreenPipelineDesc(record.pipelineLayout.get(), vertexShader, pixelShader, colorFormat));
        desc.multisampling = multisampling;
        record.pipeline = device->createGraphicsPipeline(desc);
    };
    {
        const PostProcessDescriptorSet set(&library);
        library.postProcess.pipelineLayout = layoutOf(device, {&set}, 0, PIXEL_STAGE);
        const auto shader = shaders.make(EmbeddedShaders::PostProcessPS, "PSMain");
        blendedPass(library.postProcess, shader.get());
    }
    {
        PipelineLayoutBuilder builder;
        builder.begin(false, false);
        // Set 0 is the renderer set, configured by whether the device reports raytracing. The
        // texture sets follow and the pair set comes last, so its index depends on how many sets
        // addTextureDescriptorSets adds.
        builder.addDescriptorSet(FramebufferRendererDescriptorSet(&library, capabilities.raytracing).descriptorSetDesc);
        builder.addTextureDescriptorSets(capabilities);
        builder.addDescriptorSet(FramebufferPairDescriptorSet().descriptorSetDesc);
        builder.end();
        library.visualization.pipelineLayout = builder.create(device);
        const auto shader = shaders.make(EmbeddedShaders::VisualizationPS, "PSMain");
        blendedPass(library.visualization, shader.get());
    }
}

}  // namespace Lumora
