/*
 * Creates the full-screen graphics pipelines and compute pipelines held by a ShaderLibrary,
 * building every shader module through ShaderMaker from embedded bytecode. setupCommonShaders
 * fills the nearest and linear sampler sets, which its video-interface layouts capture. It then
 * hands the library to the helpers for resampling, framebuffer, exposure and RSP passes before
 * building its own copy, decode and presentation pipelines. setupMultisamplingShaders builds the
 * pipelines that depend on a sample count. It takes the per-count pixel shaders from
 * multisampledModulesFor and skips the multisampled ones for counts that table lacks. usesHDR
 * picks the colour buffer format that most pipelines render to.
 */
#include "lumora/shader_library.hpp"

#include <span>

#include "library_pipelines.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// This wraps the list-taking layoutOf for the common case of a single descriptor set.
std::unique_ptr<RenderPipelineLayout> layoutOf(RenderDevice* device, const DescriptorSetBuilder& set,
                                               std::uint32_t pushConstantSize, RenderShaderStageFlags stage) {
    return Lumora::layoutOf(device, {&set}, pushConstantSize, stage);
}

// CPU rasterisers filter anisotropically even at an explicit level, blending a texel's
// centre with its neighbours and the border; their linear samplers filter bilinearly.
bool anisotropicFilteringSamplesExactly(const RenderDevice& device) {
    // The result becomes the anisotropyEnabled flag of the linear samplers, so on CPU devices they
    // stay bilinear.
    return device.getDescription().type != RenderDeviceType::CPU;
}

}  // namespace

// Only 2, 4 and 8 samples have dedicated shaders; a count of 1 or any other value returns nullopt,
// and the callers then skip the multisampled pipelines.
std::optional<MultisampledModules> multisampledModulesFor(std::uint32_t sampleCount) {
    switch (sampleCount) {
    case 2:
        return MultisampledModules{EmbeddedShaders::MsaaResolve2PS, EmbeddedShaders::CopyColorToDepthMS2PS,
                                   EmbeddedShaders::CopyDepthToColorMS2PS};
    case 4:
        return MultisampledModules{EmbeddedShaders::MsaaResolve4PS, EmbeddedShaders::CopyColorToDepthMS4PS,
                                   EmbeddedShaders::CopyDepthToColorMS4PS};
    case 8:
        return MultisampledModules{EmbeddedShaders::MsaaResolve8PS, EmbeddedShaders::CopyColorToDepthMS8PS,
                                   EmbeddedShaders::CopyDepthToColorMS8PS};
    default:
        return std::nullopt;
    }
}

ShaderLibrary::ShaderLibrary(std::uint8_t usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

void ShaderLibrary::setupCommonShaders(RenderInterface* renderInterface, RenderDevice* device) {
    const ShaderMaker shaders(renderInterface, device);
    // One full-screen vertex shader is shared by every pipeline built in this call.
    const auto vertexShader = shaders.make(EmbeddedShaders::FullScreenVS, "VSMain");
    // Nearest samplers never use anisotropy; linear ones use it unless the device is a CPU
    // rasteriser.
    nearestSamplers.create(device, RenderFilter::NEAREST, false);
    linearSamplers.create(device, RenderFilter::LINEAR, anisotropicFilteringSamplesExactly(*device));
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(usesHDR);

    setupResamplingAndComposition(*this, shaders, device, vertexShader.get());
    setupFramebufferPasses(*this, shaders, device);
    setupExposurePasses(*this, shaders, device);
    setupRspPasses(*this, shaders, device);
    {
        const auto shader = shaders.make(EmbeddedShaders::TextureCopyPS, "PSMain");
        textureCopy.pipelineLayout = layoutOf(device, RenderTargetCopyDescriptorSet(), sizeof(TextureCopyCB), PIXEL_STAGE);
        textureCopy.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(textureCopy.pipelineLayout.get(), vertexShader.get(), shader.get(), colorFormat));
    }
    makeComputeRecord(textureDecode, shaders, device, TextureDecodeDescriptorSet(), EmbeddedShaders::TextureDecodeCS,
                      sizeof(TextureDecodeCB));

    const auto videoInterfacePS = shaders.make(EmbeddedShaders::VideoInterfacePS, "PSMain");
    const auto pixelScalingPS = shaders.make(EmbeddedShaders::VideoInterfacePixelScalingPS, "PSMain");
    // The video-interface passes draw to the swap chain, so they use its format instead of the
    // colour buffer's.
    const RenderFormat swapChainFormat = device->getCapabilities().swapChainFormat;
    const auto makeVideoInterface = [&](PipelineRecord& record, const RenderSampler* sampler,
                                        const RenderShader* pixelShader) {
        // The sampler goes into the descriptor set itself, which is why each variant builds its
        // own layout.
        record.pipelineLayout = layoutOf(device, VideoInterfaceDescriptorSet(sampler), sizeof(VideoInterfaceCB),
                                         PIXEL_STAGE);
        record.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(record.pipelineLayout.get(), vertexShader.get(), pixelShader, swapChainFormat));
    };
    // All three variants sample with clamp-to-border, which gives opaque black outside the image;
    // they differ in filter or pixel shader.
    makeVideoInterface(videoInterfaceNearest, nearestSamplers.borderBorder.get(), videoInterfacePS.get());
    makeVideoInterface(videoInterfaceLinear, linearSamplers.borderBorder.get(), videoInterfacePS.get());
    makeVideoInterface(videoInterfacePixelScaling, linearSamplers.borderBorder.get(), pixelScalingPS.get());
}

void ShaderLibrary::setupMultisamplingShaders(RenderInterface* renderInterface, RenderDevice* device,
                                              const RenderMultisampling& multisampling) {
    const ShaderMaker shaders(renderInterface, device);
    const std::optional<MultisampledModules> modules = multisampledModulesFor(multisampling.sampleCount);
    const auto vertexShader = shaders.make(EmbeddedShaders::FullScreenVS, "VSMain");
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(usesHDR);
    setupFramebufferChangeDrawing(*this, shaders, device, vertexShader.get(), multisampling);

    const RenderTargetConvertDescriptorSet convertSet;
    // The four copy records get the same layout shape, even the multisampled ones whose pipelines
    // are skipped for unsupported counts.
    for (PipelineRecord* record : {&copyDepthToColor, &copyDepthToColorMS, &copyColorToDepth, &copyColorToDepthMS}) {
        record->pipelineLayout = layoutOf(device, convertSet, sizeof(RenderTargetCopyCB), PIXEL_STAGE);
    }
    // The copies read their inputs at the pixel's own coordinates: their vertex stage writes no uv.
    const auto positionShader = shaders.make(EmbeddedShaders::FullScreenPositionVS, "VSMain");
    const auto makeCopy = [&](PipelineRecord& record, std::span<const std::uint32_t> module, bool writesDepth,
                              std::uint32_t sampleCount) {
        const auto shader = shaders.make(module, "PSMain");
        RenderGraphicsPipelineDesc desc =
            fullScreenPipelineDesc(record.pipelineLayout.get(), positionShader.get(), shader.get(), colorFormat);
        // Copies into depth take depthWritingDesc's changes on top of the full-screen description.
        if (writesDepth) desc = depthWritingDesc(desc);
        desc.multisampling = multisampling;
        // The caller's multisampling settings are kept, but the sample count is overridden: 1 for
        // the plain copies and the real count for the MS ones.
        desc.multisampling.sampleCount = sampleCount;
        record.pipeline = device->createGraphicsPipeline(desc);
    };
    makeCopy(copyDepthToColor, EmbeddedShaders::CopyDepthToColorPS, false, 1);
    if (modules) makeCopy(copyDepthToColorMS, modules->copyDepthToColor, false, multisampling.sampleCount);
    makeCopy(copyColorToDepth, EmbeddedShaders::CopyColorToDepthPS, true, 1);
    if (modules) makeCopy(copyColorToDepthMS, modules->copyColorToDepth, true, multisampling.sampleCount);

    setupRaytracingOutput(*this, shaders, device, vertexShader.get(), multisampling);
    setupRspDepthTests(*this, shaders, device);
    // The MSAA resolve is built only for 2, 4 or 8 samples; with any other count msaaResolve is
    // left as it was.
    if (modules) {
        const auto shader = shaders.make(modules->msaaResolve, "PSMain");
        msaaResolve.pipelineLayout = layoutOf(device, RenderTargetCopyDescriptorSet(), sizeof(TextureCopyCB), PIXEL_STAGE);
        msaaResolve.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(msaaResolve.pipelineLayout.get(), vertexShader.get(), shader.get(), colorFormat));
    }
}

}  // namespace Lumora
