#pragma once
// The renderer's shared pipelines and samplers. For now: the three video-interface
// pipelines that draw a texture into the swap chain, and their two samplers.

#include <cstdint>
#include <memory>

#include "tessel/render_interface.hpp"

namespace Lumora {

// The descriptor set of the video-interface pipelines: the texture at binding 1 and the
// pipeline's sampler, fixed in the layout, at binding 2.
class VideoInterfaceDescriptorSet {
public:
    static constexpr std::uint32_t textureBinding = 1;
    static constexpr std::uint32_t samplerBinding = 2;
    // The flat index of the texture descriptor (the first range).
    static constexpr std::uint32_t textureIndex = 0;

    VideoInterfaceDescriptorSet(const tessel::RenderSampler* sampler, tessel::RenderDevice* device);
    // The set's description, also the descriptor-set layout of the pipelines.
    static tessel::RenderDescriptorSetDesc describe(const tessel::RenderSampler* const* sampler,
                                                    tessel::RenderDescriptorRange (&ranges)[2]);

    std::unique_ptr<tessel::RenderDescriptorSet> descriptorSet;
};

// A pipeline with the layout it was made with.
struct PipelineWithLayout {
    std::unique_ptr<tessel::RenderPipelineLayout> layout;
    std::unique_ptr<tessel::RenderPipeline> pipeline;
};

class ShaderLibrary {
public:
    // The video-interface push constants: view size, texture size, gamma exponent.
    static constexpr std::uint32_t videoInterfacePushConstantsSize = 20;

    ShaderLibrary(bool usesHDR, bool useHardwareResolve);

    // Makes the samplers and the video-interface pipelines, which draw into textures of the
    // device's swap-chain format.
    void setupCommonShaders(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device);
    // No pipeline of the library depends on the multisampling yet; it is kept for those that will.
    void setupMultisamplingShaders(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device,
                                   const tessel::RenderMultisampling& multisampling);

    bool usesHDR;
    bool usesHardwareResolve;
    tessel::RenderMultisampling multisampling;
    std::unique_ptr<tessel::RenderSampler> linearSampler;
    std::unique_ptr<tessel::RenderSampler> nearestSampler;
    PipelineWithLayout videoInterfaceNearest;
    PipelineWithLayout videoInterfaceLinear;
    PipelineWithLayout videoInterfacePixelScaling;

private:
    std::unique_ptr<tessel::RenderShader> videoInterfaceVS_;
    std::unique_ptr<tessel::RenderShader> videoInterfacePS_;
    std::unique_ptr<tessel::RenderShader> videoInterfacePixelScalingPS_;
};

}  // namespace Lumora
