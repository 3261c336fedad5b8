#pragma once
// The GPU image that stands for one colour or depth image of the game in RDRAM, at the
// renderer's resolution. It owns its textures, views, framebuffers and the descriptor sets
// that read it; it is made without GPU objects and grows on demand. Every operation that
// records goes into the command list of the worker it is given, on that worker's thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "lumora/frame/texture_pool.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderWorker;
class ShaderLibrary;

class RenderTarget {
public:
    enum Kind : std::uint32_t { Color = 1, Depth = 2 };
    static constexpr std::uint32_t maxDimension = 16384;

    struct ScaledSize {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t misalignment;
    };

    RenderTarget(std::uint32_t address, std::uint32_t kind, const tessel::RenderMultisampling& multisampling,
                 bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // R16G16B16A16_UNORM when `usesHDR` is set, else R8G8B8A8_UNORM.
    static tessel::RenderFormat colorBufferFormat(std::uint8_t usesHDR);
    static tessel::RenderFormat depthBufferFormat() { return tessel::RenderFormat::D32_FLOAT; }

    // An image of `imageWidth` × `imageHeight` at `scale` (lanes 0 and 1): its size in target
    // pixels, each axis in [1, 16384], and how many pixels its rows lie off the grid of the
    // vertical scale.
    static ScaledSize computeScaledSize(std::uint32_t imageWidth, std::uint32_t imageHeight, const float scale[4]);
    // `scale` with its horizontal lane moved so that the image's width in target pixels is even.
    static void alignResolutionScale(std::uint32_t imageWidth, float scale[4]);

    // Destroys every GPU object; size, format and the other fields stay.
    void releaseTextures();
    // Recreate `texture` at exactly this size.
    void setupColor(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight);
    void setupDepth(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight);
    // Makes the colour attachment that a depth target's framebuffer needs, once.
    void setupDummy(RenderWorker* worker);
    // Recreates the target at the larger of each dimension when it is narrower or lower than
    // asked (its contents are lost); whether it grew. A target never shrinks.
    bool resize(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight);
    bool isEmpty() const { return texture == nullptr; }
    tessel::RenderTexture* getResolvedTexture() const;
    tessel::RenderTextureView* getResolvedTextureView() const;
    void markDirty() { dirty = true; }

    // Clear the whole target to opaque black, or its depth to 1.0.
    void clearColorTarget(RenderWorker* worker);
    void clearDepthTarget(RenderWorker* worker);
    // Copies the rectangle (x, y, w, h), clipped to this target, from a target of the other
    // kind: colours become depths or depths colours. Other pairs copy nothing.
    void copyFromTarget(RenderWorker* worker, RenderTarget* source, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h, const ShaderLibrary& library);
    // Draws the RDRAM texels of a pooled texture (its colour or depth and its changed-pixel
    // mask, `readSet`) whose mask is set: `texelWidth` × `rows` texels from row `firstRow`,
    // as square pixels at the smaller of the two scales.
    void copyFromRAM(RenderWorker* worker, const TexturePool::Entry& source, std::uint32_t texelWidth,
                     std::uint32_t rows, std::uint32_t firstRow, const ShaderLibrary& library);
    // The same from the pieces of a pooled texture: its values, its marks and the set that
    // reads both.
    void copyFromRAM(RenderWorker* worker, tessel::RenderTexture* values, tessel::RenderTexture* marks,
                     tessel::RenderDescriptorSet* readSet, std::uint32_t texelWidth, std::uint32_t rows,
                     std::uint32_t firstRow, const ShaderLibrary& library);
    // Copies the top-left `copyWidth` × `copyHeight` texels of an image already in the
    // target's format into the target, or into its resolved texture when it is multisampled
    // (presentation reads `getResolvedTexture`).
    void copyFromRAM(RenderWorker* worker, tessel::RenderTexture* source, std::uint32_t copyWidth,
                     std::uint32_t copyHeight);
    // Resolves a written multisampled target into its resolved texture.
    void resolveTarget(RenderWorker* worker, const ShaderLibrary& library);
    // Resolves a multisampled source into this single-sample target and takes its scales.
    void resolveFromTarget(RenderWorker* worker, RenderTarget* source, const ShaderLibrary& library);
    // Draws the averaged samples of the texture bound in `set` over (x, y, w, h) of the
    // resolved texture (or of `texture` when there is none).
    void drawResolvePass(RenderWorker* worker, tessel::RenderDescriptorSet* set, std::uint32_t x, std::uint32_t y,
                         std::uint32_t w, std::uint32_t h, const ShaderLibrary& library);
    // Reduces the resolved target by `downsampleMultiplier` into `downsampledTexture`.
    void downsampleTarget(RenderWorker* worker, const ShaderLibrary& library);

    std::unique_ptr<tessel::RenderTexture> texture;
    std::unique_ptr<tessel::RenderTexture> resolvedTexture;
    std::unique_ptr<tessel::RenderTextureView> textureView;
    std::unique_ptr<tessel::RenderTextureView> resolvedTextureView;
    std::unique_ptr<tessel::RenderTexture> downsampledTexture;
    std::uint32_t downsampledFactor = 0;
    std::unique_ptr<tessel::RenderTexture> dummyTexture;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;
    std::unique_ptr<tessel::RenderFramebuffer> resolvedFramebuffer;
    tessel::RenderMultisampling multisampling;
    tessel::RenderFormat format = tessel::RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTargetConvertDescriptorSet> copyDescriptorSet;
    // Made by the framebuffer manager for its tile copies and RDRAM read-backs.
    std::unique_ptr<DescriptorSetBuilder> tileCopyDescriptorSet;
    std::unique_ptr<DescriptorSetBuilder> readbackDescriptorSet;
    std::unique_ptr<RenderTargetCopyDescriptorSet> resolveDescriptorSet;
    std::unique_ptr<BoxFilterDescriptorSet> downsampleDescriptorSet;
    std::uint32_t address = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t textureRevision = 0;
    std::uint32_t kind = Color;
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    std::int32_t misalignX = 0;
    std::int32_t misalignCorrection = 0;
    bool dirty = false;
    bool usesHDR = false;

private:
    void createTexture(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight, bool depth);
    // The framebuffer drawing into `texture`, with the dummy as colour for a depth target.
    void ensureFramebuffer(RenderWorker* worker);
    void ensureResolveDescriptorSet(RenderWorker* worker);
};

// A scaled dimension rounded to the nearest pixel, between `low` and the largest target size.
inline std::uint32_t clampedRound(float value, std::uint32_t low) {
    return static_cast<std::uint32_t>(
        std::clamp<long>(std::lroundf(value), low, static_cast<long>(RenderTarget::maxDimension)));
}

}  // namespace Lumora
