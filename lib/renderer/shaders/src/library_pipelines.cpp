/*
 * Holds the helpers shared by the library set-up: shader creation in the interface's format,
 * layout assembly, and the pipeline descriptions that the passes refine. Descriptions are passed
 * and returned by value, so refinements such as depth writing or alpha blending compose as nested
 * calls on a full-screen base.
 */
#include "library_pipelines.hpp"

#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"

namespace Lumora {

using namespace tessel;

ShaderMaker::ShaderMaker(RenderInterface* renderInterface, RenderDevice* device)
    : device_(device), format_(renderInterface->getCapabilities().shaderFormat) {}

std::unique_ptr<RenderShader> ShaderMaker::make(std::span<const std::uint32_t> spirv, const char* entryPoint) const {
    if (format_ == RenderShaderFormat::SPIRV) {
        // SPIR-V gets the module's bytes: a 1024-word module is passed as 4096 bytes.
        return device_->createShader(spirv.data(), spirv.size_bytes(), entryPoint, format_);
    }
    // Other formats get no bytes, only the entry point and the format.
    return device_->createShader(nullptr, 0, entryPoint, format_);
}

std::unique_ptr<RenderPipelineLayout> layoutOf(RenderDevice* device,
                                               std::initializer_list<const DescriptorSetBuilder*> sets,
                                               std::uint32_t pushConstantSize, RenderShaderStageFlags stage) {
    PipelineLayoutBuilder builder;
    builder.begin(false, false);
    // The single range sits at binding 0, set 0, offset 0 and spans the whole block for the given
    // stage; a size of 0 adds none.
    if (pushConstantSize != 0) builder.addPushConstant(0, 0, 0, pushConstantSize, stage);
    // Sets are appended in list order, so the first becomes set 0.
    for (const DescriptorSetBuilder* set : sets) builder.addDescriptorSet(set->descriptorSetDesc);
    builder.end();
    return builder.create(device);
}

void makeComputePipeline(RenderDevice* device, PipelineRecord& record, const RenderShader* shader) {
    RenderComputePipelineDesc desc;
    // The record's layout must be created first, because its pointer is read here.
    desc.pipelineLayout = record.pipelineLayout.get();
    desc.computeShader = shader;
    record.pipeline = device->createComputePipeline(desc);
}

void makeComputeRecord(PipelineRecord& record, const ShaderMaker& shaders, RenderDevice* device,
                       const DescriptorSetBuilder& set, std::span<const std::uint32_t> module,
                       std::uint32_t pushConstantSize) {
    record.pipelineLayout = layoutOf(device, {&set}, pushConstantSize, COMPUTE_STAGE);
    // The shader object is released when this returns, after the pipeline has been created from
    // it.
    const auto shader = shaders.make(module, "CSMain");
    makeComputePipeline(device, record, shader.get());
}

RenderGraphicsPipelineDesc fullScreenPipelineDesc(const RenderPipelineLayout* layout, const RenderShader* vertexShader,
                                                  const RenderShader* pixelShader, RenderFormat format) {
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout;
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader;
    // Other description fields stay at their defaults.
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = format;
    return desc;
}

RenderGraphicsPipelineDesc depthWritingDesc(RenderGraphicsPipelineDesc desc) {
    desc.depthTargetFormat = RenderTarget::depthBufferFormat();
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    // ALWAYS makes the test pass for every fragment, so the depth is written regardless of what is
    // stored.
    desc.depthFunction = RenderComparisonFunction::ALWAYS;
    return desc;
}

RenderGraphicsPipelineDesc alphaBlendingDesc(RenderGraphicsPipelineDesc desc) {
    RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    // Colour becomes src·a + dst·(1−a): with a = 0.25, a white source over black gives 0.25.
    blend.srcBlend = RenderBlend::SRC_ALPHA;
    blend.dstBlend = RenderBlend::INV_SRC_ALPHA;
    blend.blendOp = RenderBlendOperation::ADD;
    // Alpha becomes srcA + dstA·(1−srcA): a source alpha of 0.25 over an opaque target stays 1.
    blend.srcBlendAlpha = RenderBlend::ONE;
    blend.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
    blend.blendOpAlpha = RenderBlendOperation::ADD;
    return desc;
}

}  // namespace Lumora
