#pragma once
// What the framebuffer renderer needs to prepare one framebuffer pair for drawing, the record
// it keeps of each prepared pair (its parameter buffer, its two descriptor sets, its runs of
// calls and its viewport), and the rectangle transform shared by scissors and clears.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/interpreter/fixed_rect.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class PresetScene;
class RasterShaderCache;
class RenderWorker;
struct FramebufferPairDescriptorSet;
struct RenderFramebuffer;
struct Workload;

// Built by the caller for every pair it wants drawn.
struct FramebufferPairDrawInput {
    RenderWorker* worker = nullptr;
    // Colour target (may be none), depth target and the framebuffers over both.
    RenderFramebuffer* renderFramebuffer = nullptr;
    Workload* workload = nullptr;
    std::uint32_t pairIndex = 0;
    // Width of the pair's colour image in console pixels.
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    // Size of the target in target pixels.
    std::uint32_t scaledWidth = 0;
    std::uint32_t scaledHeight = 0;
    RasterShaderCache* rasterShaderCache = nullptr;
    // Horizontal and vertical scale from console to target pixels (lanes 2 and 3 unused).
    float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // The game's aspect ratio and the output's.
    float viAspect = 1.0f;
    float targetAspect = 1.0f;
    // How far re-anchored elements follow their origin instead of the centre, 0 to 1.
    float extendedAspectFraction = 0.0f;
    // Horizontal misalignment of the target.
    float misalignment = 0.0f;
    const PresetScene* scenePreset = nullptr;
    std::uint64_t frameNumber = 0;
    float frameTime = 0.0f;
    // Every draw uses the ubershader.
    bool ubershadersOnly = false;
    bool workloadUbershaders = false;
    bool postBlendNoise = false;
    // The third post-blend noise pipeline alone instead of the first two.
    bool postBlendNoiseNegative = false;
    // The most calls this pair may produce.
    std::uint32_t drawBudget = 0xFFFFFFFFu;
};

// The constant buffer every raster shader reads for its pair (20 bytes used).
struct FramebufferParams {
    float resolution[2] = {};
    float resolutionScale[2] = {};
    float horizontalMisalignment = 0.0f;
};
static_assert(sizeof(FramebufferParams) == 20);

// One prepared pair of the frame; kept and reused from frame to frame.
struct FramebufferRendererPair {
    FramebufferRendererPair();
    ~FramebufferRendererPair();
    FramebufferRendererPair(const FramebufferRendererPair&) = delete;
    FramebufferRendererPair& operator=(const FramebufferRendererPair&) = delete;

    struct RunEntry {
        std::uint32_t run = 0;
        bool flag = false;
    };

    std::unique_ptr<tessel::RenderBuffer> parameterBuffer;
    // Set 3 with the pair's depth target as the background depth, and with the depth dummy.
    std::unique_ptr<FramebufferPairDescriptorSet> depthReadSet;
    std::unique_ptr<FramebufferPairDescriptorSet> normalSet;
    RenderFramebuffer* renderFramebuffer = nullptr;
    // Call indices into the renderer's call list; only the first runCount runs are in use.
    std::vector<std::vector<std::uint32_t>> runs;
    std::uint32_t runCount = 0;
    std::vector<RunEntry> runEntries;
    tessel::RenderViewport viewport;
};

// The edges (left, top, right, bottom) of `rect` in target pixels. Horizontal edges are
// squeezed by `factor` around their anchors (origins in 1/1024ths of the image width `W`,
// 2048 or more for none, followed by `t` instead of the centre) and scaled by `scale`; edges
// with an origin snap to the vertical scale's grid and move left by `offset`. A null
// rectangle gives all zero.
std::array<std::int32_t, 4> transformRectangle(const FixedRect& rect, const float scale[2], std::uint32_t W,
                                               float factor, float t, std::int32_t offset, std::uint16_t leftOrigin,
                                               std::uint16_t rightOrigin);

// The horizontal anchor of an edge with an origin below 2048, unrounded.
float originAnchor(std::uint32_t W, std::uint16_t origin, float t);

}  // namespace Lumora
