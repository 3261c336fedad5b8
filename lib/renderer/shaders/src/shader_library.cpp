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

struct MultisampledModules {
    std::span<const std::uint32_t> msaaResolve;
    std::span<const std::uint32_t> copyColorToDepth;
    std::span<const std::uint32_t> copyDepthToColor;
};

bool multisampledModulesFor(std::uint32_t sampleCount, MultisampledModules& modules) {
    switch (sampleCount) {
    case 2:
        modules = {EmbeddedShaders::MsaaResolve2PS, EmbeddedShaders::CopyColorToDepthMS2PS,
                   EmbeddedShaders::CopyDepthToColorMS2PS};
        return true;
    case 4:
        modules = {EmbeddedShaders::MsaaResolve4PS, EmbeddedShaders::CopyColorToDepthMS4PS,
                   EmbeddedShaders::CopyDepthToColorMS4PS};
        return true;
    case 8:
        modules = {EmbeddedShaders::MsaaResolve8PS, EmbeddedShaders::CopyColorToDepthMS8PS,
                   EmbeddedShaders::CopyDepthToColorMS8PS};
        return true;
    default:
        return false;
    }
}

std::unique_ptr<RenderPipelineLayout> layoutOf(RenderDevice* device, const DescriptorSetBuilder& set,
                                               std::uint32_t pushConstantSize, RenderShaderStageFlags stage) {
    return Lumora::layoutOf(device, {&set}, pushConstantSize, stage);
}

std::unique_ptr<RenderPipeline> computePipelineOf(RenderDevice* device, const RenderPipelineLayout* layout,
                                                  const RenderShader* shader) {
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.computeShader = shader;
    return device->createComputePipeline(desc);
}

// CPU rasterisers filter anisotropically even at an explicit level, blending a texel's
// centre with its neighbours and the border; their linear samplers filter bilinearly.
bool anisotropicFilteringSamplesExactly(const RenderDevice& device) {
    return device.getDescription().type != RenderDeviceType::CPU;
}

}  // namespace

ShaderLibrary::ShaderLibrary(std::uint8_t usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

void ShaderLibrary::setupCommonShaders(RenderInterface* renderInterface, RenderDevice* device) {
    const ShaderMaker shaders(renderInterface, device);
    const auto vertexShader = shaders.make(EmbeddedShaders::FullScreenVS, "VSMain");
    nearestSamplers.create(device, RenderFilter::NEAREST, false);
    linearSamplers.create(device, RenderFilter::LINEAR, anisotropicFilteringSamplesExactly(*device));
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(usesHDR);

    {
        const auto shader = shaders.make(usesHDR != 0 ? EmbeddedShaders::BoxFilterHDRCS : EmbeddedShaders::BoxFilterCS,
                                         "CSMain");
        boxFilter.pipelineLayout =
            layoutOf(device, BoxFilterDescriptorSet(), sizeof(BoxFilterCB), RenderShaderStageFlag::COMPUTE);
        boxFilter.pipeline = computePipelineOf(device, boxFilter.pipelineLayout.get(), shader.get());
    }
    setupFramebufferPasses(*this, shaders, device);
    setupRspPasses(*this, shaders, device);
    setupImagePasses(*this, shaders, device, vertexShader.get());
    {
        const auto shader = shaders.make(EmbeddedShaders::TextureCopyPS, "PSMain");
        textureCopy.pipelineLayout =
            layoutOf(device, RenderTargetCopyDescriptorSet(), sizeof(TextureCopyCB), RenderShaderStageFlag::PIXEL);
        textureCopy.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(textureCopy.pipelineLayout.get(), vertexShader.get(), shader.get(), colorFormat));
    }
    {
        const auto shader = shaders.make(EmbeddedShaders::TextureDecodeCS, "CSMain");
        textureDecode.pipelineLayout =
            layoutOf(device, TextureDecodeDescriptorSet(), sizeof(TextureDecodeCB), RenderShaderStageFlag::COMPUTE);
        textureDecode.pipeline = computePipelineOf(device, textureDecode.pipelineLayout.get(), shader.get());
    }

    const auto videoInterfacePS = shaders.make(EmbeddedShaders::VideoInterfacePS, "PSMain");
    const auto pixelScalingPS = shaders.make(EmbeddedShaders::VideoInterfacePixelScalingPS, "PSMain");
    const RenderFormat swapChainFormat = device->getCapabilities().swapChainFormat;
    const auto makeVideoInterface = [&](PipelineRecord& record, const RenderSampler* sampler,
                                        const RenderShader* pixelShader) {
        record.pipelineLayout = layoutOf(device, VideoInterfaceDescriptorSet(sampler), sizeof(VideoInterfaceCB),
                                         RenderShaderStageFlag::PIXEL);
        record.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(record.pipelineLayout.get(), vertexShader.get(), pixelShader, swapChainFormat));
    };
    makeVideoInterface(videoInterfaceNearest, nearestSamplers.borderBorder.get(), videoInterfacePS.get());
    makeVideoInterface(videoInterfaceLinear, linearSamplers.borderBorder.get(), videoInterfacePS.get());
    makeVideoInterface(videoInterfacePixelScaling, linearSamplers.borderBorder.get(), pixelScalingPS.get());
}

void ShaderLibrary::setupMultisamplingShaders(RenderInterface* renderInterface, RenderDevice* device,
                                              const RenderMultisampling& multisampling) {
    const ShaderMaker shaders(renderInterface, device);
    MultisampledModules modules;
    const bool multisampled = multisampledModulesFor(multisampling.sampleCount, modules);
    const auto vertexShader = shaders.make(EmbeddedShaders::FullScreenVS, "VSMain");
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(usesHDR);
    const RenderTargetConvertDescriptorSet convertSet;
    setupFramebufferChangeDrawing(*this, shaders, device, vertexShader.get(), multisampling);
    setupRspDepthTests(*this, shaders, device);
    setupRaytracingOutput(*this, shaders, device, vertexShader.get(), multisampling);

    copyDepthToColor.pipelineLayout =
        layoutOf(device, convertSet, sizeof(RenderTargetCopyCB), RenderShaderStageFlag::PIXEL);
    copyDepthToColorMS.pipelineLayout =
        layoutOf(device, convertSet, sizeof(RenderTargetCopyCB), RenderShaderStageFlag::PIXEL);
    copyColorToDepth.pipelineLayout =
        layoutOf(device, convertSet, sizeof(RenderTargetCopyCB), RenderShaderStageFlag::PIXEL);
    copyColorToDepthMS.pipelineLayout =
        layoutOf(device, convertSet, sizeof(RenderTargetCopyCB), RenderShaderStageFlag::PIXEL);

    const auto makeCopy = [&](PipelineRecord& record, std::span<const std::uint32_t> module, bool writesDepth,
                              std::uint32_t sampleCount) {
        const auto shader = shaders.make(module, "PSMain");
        RenderGraphicsPipelineDesc desc =
            fullScreenPipelineDesc(record.pipelineLayout.get(), vertexShader.get(), shader.get(), colorFormat);
        if (writesDepth) desc = depthWritingDesc(desc);
        desc.multisampling = multisampling;
        desc.multisampling.sampleCount = sampleCount;
        record.pipeline = device->createGraphicsPipeline(desc);
    };
    makeCopy(copyDepthToColor, EmbeddedShaders::CopyDepthToColorPS, false, 1);
    if (multisampled) makeCopy(copyDepthToColorMS, modules.copyDepthToColor, false, multisampling.sampleCount);
    makeCopy(copyColorToDepth, EmbeddedShaders::CopyColorToDepthPS, true, 1);
    if (multisampled) makeCopy(copyColorToDepthMS, modules.copyColorToDepth, true, multisampling.sampleCount);

    if (multisampled) {
        const auto shader = shaders.make(modules.msaaResolve, "PSMain");
        msaaResolve.pipelineLayout =
            layoutOf(device, RenderTargetCopyDescriptorSet(), sizeof(TextureCopyCB), RenderShaderStageFlag::PIXEL);
        msaaResolve.pipeline = device->createGraphicsPipeline(
            fullScreenPipelineDesc(msaaResolve.pipelineLayout.get(), vertexShader.get(), shader.get(), colorFormat));
    }
}

}  // namespace Lumora
