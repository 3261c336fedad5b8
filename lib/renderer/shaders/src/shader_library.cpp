#include "lumora/shader_library.hpp"

#include "lumora/embedded_shaders.hpp"

namespace Lumora {
namespace {

using namespace tessel;

std::unique_ptr<RenderSampler> clampedSampler(RenderDevice& device, RenderFilter filter) {
    RenderSamplerDesc desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = RenderMipmapMode::NEAREST;
    desc.addressU = RenderTextureAddressMode::CLAMP;
    desc.addressV = RenderTextureAddressMode::CLAMP;
    desc.addressW = RenderTextureAddressMode::CLAMP;
    desc.shaderVisibility = RenderShaderVisibility::PIXEL;
    return device.createSampler(desc);
}

template <typename Module>
std::unique_ptr<RenderShader> shaderOf(RenderDevice& device, const Module& module) {
    return device.createShader(module.data(), module.size_bytes(), "main", RenderShaderFormat::SPIRV);
}

PipelineWithLayout videoInterfacePipeline(RenderDevice& device, const RenderSampler* sampler,
                                          const RenderShader* vertexShader, const RenderShader* pixelShader) {
    PipelineWithLayout result;
    RenderDescriptorRange ranges[2];
    const RenderDescriptorSetDesc setDesc = VideoInterfaceDescriptorSet::describe(&sampler, ranges);
    const RenderPushConstantRange pushConstants{0, 0, 0, ShaderLibrary::videoInterfacePushConstantsSize,
                                                RenderShaderStageFlag::PIXEL};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &pushConstants;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    result.layout = device.createPipelineLayout(layoutDesc);

    RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = result.layout.get();
    pipelineDesc.vertexShader = vertexShader;
    pipelineDesc.pixelShader = pixelShader;
    pipelineDesc.renderTargetCount = 1;
    pipelineDesc.renderTargetFormat[0] = device.getCapabilities().swapChainFormat;
    result.pipeline = device.createGraphicsPipeline(pipelineDesc);
    return result;
}

}  // namespace

VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(const RenderSampler* sampler, RenderDevice* device) {
    RenderDescriptorRange ranges[2];
    descriptorSet = device->createDescriptorSet(describe(&sampler, ranges));
}

RenderDescriptorSetDesc VideoInterfaceDescriptorSet::describe(const RenderSampler* const* sampler,
                                                              RenderDescriptorRange (&ranges)[2]) {
    ranges[0] = {RenderDescriptorRangeType::TEXTURE, 1, textureBinding, nullptr};
    ranges[1] = {RenderDescriptorRangeType::SAMPLER, 1, samplerBinding, sampler};
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges = ranges;
    desc.descriptorRangesCount = 2;
    return desc;
}

ShaderLibrary::ShaderLibrary(bool usesHDR, bool useHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(useHardwareResolve) {}

void ShaderLibrary::setupCommonShaders(RenderInterface*, RenderDevice* device) {
    linearSampler = clampedSampler(*device, RenderFilter::LINEAR);
    nearestSampler = clampedSampler(*device, RenderFilter::NEAREST);
    videoInterfaceVS_ = shaderOf(*device, EmbeddedShaders::VideoInterfaceVS);
    videoInterfacePS_ = shaderOf(*device, EmbeddedShaders::VideoInterfacePS);
    videoInterfacePixelScalingPS_ = shaderOf(*device, EmbeddedShaders::VideoInterfacePixelScalingPS);
    videoInterfaceNearest =
        videoInterfacePipeline(*device, nearestSampler.get(), videoInterfaceVS_.get(), videoInterfacePS_.get());
    videoInterfaceLinear =
        videoInterfacePipeline(*device, linearSampler.get(), videoInterfaceVS_.get(), videoInterfacePS_.get());
    videoInterfacePixelScaling = videoInterfacePipeline(*device, linearSampler.get(), videoInterfaceVS_.get(),
                                                        videoInterfacePixelScalingPS_.get());
}

void ShaderLibrary::setupMultisamplingShaders(RenderInterface*, RenderDevice*,
                                              const RenderMultisampling& newMultisampling) {
    multisampling = newMultisampling;
}

}  // namespace Lumora
