#include "lumora/shader_library.hpp"

#include <span>

#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Makes shader objects from the embedded modules in the interface's shader format; a
// format without modules gets shaders without code.
class ShaderMaker {
public:
    ShaderMaker(RenderInterface* renderInterface, RenderDevice* device)
        : device_(device), format_(renderInterface->getCapabilities().shaderFormat) {}

    std::unique_ptr<RenderShader> make(std::span<const std::uint32_t> spirv, const char* entryPoint) const {
        if (format_ == RenderShaderFormat::SPIRV) {
            return device_->createShader(spirv.data(), spirv.size_bytes(), entryPoint, format_);
        }
        return device_->createShader(nullptr, 0, entryPoint, format_);
    }

private:
    RenderDevice* device_;
    RenderShaderFormat format_;
};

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

// A layout of one template set and, when `pushConstantSize` is not 0, one push-constant range.
std::unique_ptr<RenderPipelineLayout> layoutOf(RenderDevice* device, const DescriptorSetBuilder& set,
                                               std::uint32_t pushConstantSize, RenderShaderStageFlags stage) {
    PipelineLayoutBuilder builder;
    builder.begin(false, false);
    if (pushConstantSize != 0) builder.addPushConstant(0, 0, 0, pushConstantSize, stage);
    builder.addDescriptorSet(set.descriptorSetDesc);
    builder.end();
    return builder.create(device);
}

std::unique_ptr<RenderPipeline> computePipelineOf(RenderDevice* device, const RenderPipelineLayout* layout,
                                                  const RenderShader* shader) {
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.computeShader = shader;
    return device->createComputePipeline(desc);
}

RenderGraphicsPipelineDesc fullScreenPipelineDesc(const RenderPipelineLayout* layout, const RenderShader* vertexShader,
                                                  const RenderShader* pixelShader, RenderFormat format) {
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = format;
    return desc;
}

// The colour-to-depth conversions also write the fragment depth, whatever lies there.
RenderGraphicsPipelineDesc depthWritingDesc(RenderGraphicsPipelineDesc desc) {
    desc.depthTargetFormat = RenderTarget::depthBufferFormat();
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = RenderComparisonFunction::ALWAYS;
    return desc;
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
