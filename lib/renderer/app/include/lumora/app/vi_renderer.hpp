#pragma once
// The VI composition pass: draws the image the video interface shows into the swap-chain
// texture, with its aspect ratio kept, the configured filtering and the VI's gamma.

#include <cstdint>
#include <memory>

#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/vi.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class ShaderLibrary;
struct VideoInterfaceDescriptorSet;

// Where the image sits in a window of the given size; the rest stays as cleared.
struct VIPlacement {
    tessel::RenderViewport viewport;
    tessel::RenderRect scissor;
};

// The image size is `source` times the resolution scale, divided by the downsampling;
// it is fitted into the window with its aspect ratio kept and centred.
VIPlacement placeVIImage(float sourceWidth, float sourceHeight, const float resolutionScale[2],
                         std::uint32_t downsampling, float windowWidth, float windowHeight);

// The push constants of the video-interface pipelines.
struct VIPushConstants {
    float viewWidth;
    float viewHeight;
    float textureWidth;
    float textureHeight;
    float gamma;
};
static_assert(sizeof(VIPushConstants) == 20);

// 0.45454544f, just below 1 / 2.2: the exponent when the VI enables gamma.
inline constexpr float viGammaExponent = 0.45454544f;

VIPushConstants viPushConstants(const VI& vi, const float resolutionScale[2], std::uint32_t downsampling,
                                std::uint32_t textureWidth, std::uint32_t textureHeight);

class VIRenderer {
public:
    struct RenderParams {
        tessel::RenderDevice* device = nullptr;
        tessel::RenderCommandList* commandList = nullptr;
        tessel::RenderTexture* texture = nullptr;
        tessel::RenderSwapChain* swapChain = nullptr;
        ShaderLibrary* shaderLibrary = nullptr;
        float resolutionScale[2] = {1.0f, 1.0f};
        std::uint32_t downsampling = 1;
        std::uint32_t textureWidth = 0;
        std::uint32_t textureHeight = 0;
        UserConfiguration::Filtering filtering = UserConfiguration::Filtering::Linear;
        VI vi;
        bool removeBlackBorders = false;
    };

    VIRenderer();
    ~VIRenderer();

    // Records the draw into the list, whose framebuffer is set and cleared.
    void render(const RenderParams& params);

    const VideoInterfaceDescriptorSet* descriptorSet() const { return descriptorSet_.get(); }

private:
    std::unique_ptr<VideoInterfaceDescriptorSet> descriptorSet_;
    const tessel::RenderSampler* descriptorSampler_ = nullptr;
};

}  // namespace Lumora
