#pragma once
// What the shader library's set-up shares: shader objects made from the embedded modules,
// layouts from template descriptor sets, and the pipeline descriptions of its passes.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "lumora/descriptor_set_builder.hpp"
#include "lumora/shader_library.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

// Makes shader objects from the embedded modules in the interface's shader format; a
// format without modules gets shaders without code.
class ShaderMaker {
public:
    ShaderMaker(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device);
    std::unique_ptr<tessel::RenderShader> make(std::span<const std::uint32_t> spirv, const char* entryPoint) const;
    tessel::RenderShaderFormat format() const { return format_; }

private:
    tessel::RenderDevice* device_;
    tessel::RenderShaderFormat format_;
};

constexpr tessel::RenderShaderStageFlags COMPUTE_STAGE = tessel::RenderShaderStageFlag::COMPUTE;
constexpr tessel::RenderShaderStageFlags PIXEL_STAGE = tessel::RenderShaderStageFlag::PIXEL;

// A layout of template sets in set order and, when `pushConstantSize` is not 0, one
// push-constant range.
std::unique_ptr<tessel::RenderPipelineLayout> layoutOf(tessel::RenderDevice* device,
                                                       std::initializer_list<const DescriptorSetBuilder*> sets,
                                                       std::uint32_t pushConstantSize,
                                                       tessel::RenderShaderStageFlags stage);
// The record's pipeline from its layout and a compute shader.
void makeComputePipeline(tessel::RenderDevice* device, PipelineRecord& record, const tessel::RenderShader* shader);
// The record's layout of one set and the pipeline of the module's compute shader.
void makeComputeRecord(PipelineRecord& record, const ShaderMaker& shaders, tessel::RenderDevice* device,
                       const DescriptorSetBuilder& set, std::span<const std::uint32_t> module,
                       std::uint32_t pushConstantSize);
// A full-screen pass drawing into one target without blending, depth or multisampling.
tessel::RenderGraphicsPipelineDesc fullScreenPipelineDesc(const tessel::RenderPipelineLayout* layout,
                                                          const tessel::RenderShader* vertexShader,
                                                          const tessel::RenderShader* pixelShader,
                                                          tessel::RenderFormat format);
// The same pass also writing the fragment depth, whatever lies there.
tessel::RenderGraphicsPipelineDesc depthWritingDesc(tessel::RenderGraphicsPipelineDesc desc);

// The framebuffer change, change-drawing, reinterpretation and write-back passes.
void setupFramebufferPasses(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device);
void setupFramebufferChangeDrawing(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device,
                                   const tessel::RenderShader* vertexShader,
                                   const tessel::RenderMultisampling& multisampling);

// The RSP vertex passes; the depth tests follow the multisampling.
void setupRspPasses(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device);
void setupRspDepthTests(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device);

// The resamplers, composition and the idle pass.
void setupResamplingAndComposition(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device,
                                   const tessel::RenderShader* vertexShader);
// The texture filter and the exposure passes.
void setupExposurePasses(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device);
// Post-processing and visualization, which follow the multisampling.
void setupRaytracingOutput(ShaderLibrary& library, const ShaderMaker& shaders, tessel::RenderDevice* device,
                           const tessel::RenderShader* vertexShader, const tessel::RenderMultisampling& multisampling);
// Colour blended over the target by source alpha, alpha added.
tessel::RenderGraphicsPipelineDesc alphaBlendingDesc(tessel::RenderGraphicsPipelineDesc desc);

}  // namespace Lumora
