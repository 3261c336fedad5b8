/*
 * Records the command-list state that draws the final video-interface image into the swap chain.
 * Filtering picks one of three pipelines and a sampler, and a descriptor set built for that
 * sampler is cached. placeVIImage fits the image inside the window at its own aspect ratio and
 * centres it. viPushConstants hands the shader the view size in render-target pixels, the texture
 * size and the gamma exponent, and a single three-vertex draw finishes the pass.
 */
#include "lumora/app/vi_renderer.hpp"

#include <cmath>

#include "lumora/descriptor_sets.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

// The console's usual output size, which the window keeps the shape of.
constexpr float consoleWidth = 320.0f;
constexpr float consoleHeight = 240.0f;

// Halves round away from zero.
std::int32_t roundedCoordinate(float value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

// Scales the image as large as the window allows without changing its shape, then centres it. For
// example, 320x240 at scale 2 with downsampling 1 is 640x480. In a 1920x1080 window the window is
// wider, so fit = 1080 / 480 = 2.25, giving a 1440x1080 viewport at x = 240, y = 0, and a scissor
// from 240 to 1680. Sizes and downsampling must be non-zero.
VIPlacement placeVIImage(float sourceWidth, float sourceHeight, const float resolutionScale[2],
                         std::uint32_t downsampling, float windowWidth, float windowHeight) {
    const float imageWidth = resolutionScale[0] * sourceWidth / static_cast<float>(downsampling);
    const float imageHeight = resolutionScale[1] * sourceHeight / static_cast<float>(downsampling);
    const bool windowIsWider = imageWidth / imageHeight < windowWidth / windowHeight;
    const float fit = windowIsWider ? windowHeight / imageHeight : windowWidth / imageWidth;
    VIPlacement placement;
    placement.viewport.x = windowWidth / 2.0f - fit * imageWidth / 2.0f;
    placement.viewport.y = windowHeight / 2.0f - fit * imageHeight / 2.0f;
    placement.viewport.width = fit * imageWidth;
    placement.viewport.height = fit * imageHeight;
    placement.viewport.minDepth = 0.0f;
    placement.viewport.maxDepth = 1.0f;
    placement.scissor.left = roundedCoordinate(placement.viewport.x);
    placement.scissor.top = roundedCoordinate(placement.viewport.y);
    placement.scissor.right = roundedCoordinate(placement.viewport.x + placement.viewport.width);
    placement.scissor.bottom = roundedCoordinate(placement.viewport.y + placement.viewport.height);
    return placement;
}

// The view rectangle is scaled by the resolution scale and divided by downsampling in the same way
// as placeVIImage. The last value is viGammaExponent only while the VI's gamma bit is set, and 1
// otherwise.
VIPushConstants viPushConstants(const VI& vi, const float resolutionScale[2], std::uint32_t downsampling,
                                std::uint32_t textureWidth, std::uint32_t textureHeight) {
    const auto view = vi.viewRectangle();
    const auto divisor = static_cast<float>(downsampling);
    return {static_cast<float>(view[0]) * resolutionScale[0] / divisor,
            static_cast<float>(view[1]) * resolutionScale[1] / divisor, static_cast<float>(textureWidth),
            static_cast<float>(textureHeight), (vi.status & VI::gammaEnableBit) != 0 ? viGammaExponent : 1.0f};
}

VIRenderer::VIRenderer() = default;
VIRenderer::~VIRenderer() = default;

void VIRenderer::render(const RenderParams& params) {
    ShaderLibrary& library = *params.shaderLibrary;
    const PipelineRecord* chosen = &library.videoInterfaceLinear;
    const tessel::RenderSampler* sampler = library.linearSamplers.borderBorder.get();
    // AntiAliasedPixelScaling keeps the linear sampler and changes only the pipeline.
    if (params.filtering == UserConfiguration::Filtering::Nearest) {
        chosen = &library.videoInterfaceNearest;
        sampler = library.nearestSamplers.borderBorder.get();
    } else if (params.filtering == UserConfiguration::Filtering::AntiAliasedPixelScaling) {
        chosen = &library.videoInterfacePixelScaling;
    }

    // The sampler is fixed when the set is built, so a new set is made only on the first call or
    // when filtering switches samplers. The texture is rebound on every call.
    if (descriptorSet_ == nullptr || descriptorSampler_ != sampler) {
        auto replacement = std::make_unique<VideoInterfaceDescriptorSet>(sampler, params.device);
        descriptorSet_ = std::move(replacement);
        descriptorSampler_ = sampler;
    }
    descriptorSet_->descriptorSet->setTexture(descriptorSet_->gInput, params.texture,
                                              tessel::RenderTextureLayout::SHADER_READ);

    // The view rectangle can be empty (a VI without start pairs); the console's size then
    // keeps the placement finite.
    float sourceWidth = consoleWidth;
    float sourceHeight = consoleHeight;
    const auto view = params.vi.viewRectangle();
    // With border removal, both view dimensions must be positive for the view size to replace the
    // console size.
    if (params.removeBlackBorders && view[0] > 0 && view[1] > 0) {
        sourceWidth = static_cast<float>(view[0]);
        sourceHeight = static_cast<float>(view[1]);
    }
    const VIPlacement placement =
        placeVIImage(sourceWidth, sourceHeight, params.resolutionScale, params.downsampling,
                     static_cast<float>(params.swapChain->getWidth()), static_cast<float>(params.swapChain->getHeight()));
    tessel::RenderCommandList& list = *params.commandList;
    list.setViewports(&placement.viewport, 1);
    list.setScissors(&placement.scissor, 1);

    const VIPushConstants constants = viPushConstants(params.vi, params.resolutionScale, params.downsampling,
                                                      params.textureWidth, params.textureHeight);
    list.setPipeline(chosen->pipeline.get());
    list.setGraphicsPipelineLayout(chosen->pipelineLayout.get());
    list.setGraphicsDescriptorSet(descriptorSet_->descriptorSet.get(), 0);
    list.setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    // No vertex buffer is bound. The draw uses three vertices, so positions come from the vertex
    // index in the shader.
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    list.drawInstanced(3, 1, 0, 0);
}

}  // namespace Lumora
