#pragma once
// Turns one workload's draw data into GPU raster work: the raster shaders' descriptor sets, a
// texture array mirroring the texture cache (where the device can index one), two dummy
// targets, the render-index records and frame parameters with an uploader of their own, and
// the GPU tiles that say where each draw tile's texture lies.
//
// Per workload: updateTextureCache, resetFramebuffers, (pair preparation), resolveTextureUses;
// with the command list open submitUploads, updateGPUBuffers, (pair drawing); after it is
// closed waitForUploaders. advanceFrame once per output frame.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lumora/buffer_uploader.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class FramebufferManager;
class FramebufferRendererCommonSets;
class RenderWorker;
class ShaderLibrary;
class TextureCache;
struct DrawBuffers;
struct Texture;

// Laid out as the raster shaders read them.
struct FrameParams {
    std::uint32_t frameCount = 0;
    std::uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};
static_assert(sizeof(FrameParams) == 12);

struct RenderIndices {
    std::uint32_t instanceIndex = 0;
    std::uint32_t faceIndicesStart = 0;
    std::uint32_t rdpTileIndex = 0;
    std::uint32_t rdpTileCount = 0;
    std::uint32_t highlightColor = 0;
};
static_assert(sizeof(RenderIndices) == 20);

class FramebufferRenderer {
public:
    FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* library);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    // Empties the frame's lists, takes the frame parameters and makes the dummy targets that
    // are missing, with the multisampling given.
    void resetFramebuffers(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                           const tessel::RenderMultisampling& multisampling);
    // A snapshot of the cache's slots, taken under its lock.
    void updateTextureCache(TextureCache& cache);
    // Fills the GPU tile of every valid call tile below `count`: a tile copy's texture gets a
    // descriptor slot of its own, any other tile the cache's slot of its hash.
    void resolveTextureUses(std::span<const DrawTile> callTiles, std::size_t count, std::span<GPUTile> gpuTiles,
                            const FramebufferManager& framebuffers, TextureCache& cache, std::uint64_t useFrame);
    // Hands the render indices, frame parameters and GPU tiles to the own uploader and binds
    // the raster and depth-test sets to the workload's buffers.
    void submitUploads(RenderWorker* worker, const DrawBuffers& buffers, std::span<const GPUTile> gpuTiles);
    // Records the copies of the workload's uploaders and the own one with their barriers, then
    // the vertex passes when `commonSets` is given.
    void updateGPUBuffers(RenderWorker* worker, std::span<BufferUploader* const> uploaders,
                          const FramebufferRendererCommonSets* commonSets, DrawBuffers& buffers);
    void waitForUploaders();
    void advanceFrame() { ++frameParams_.frameCount; }
    // Drops the dummy targets (the multisampling changed).
    void destroyResources();

    // The texture array's capacity for `textureCount` textures, and whether `capacity` holds
    // them with the spare slot.
    static std::uint32_t textureArrayCapacityFor(std::uint32_t textureCount) { return (3 * textureCount + 3) / 2; }
    static bool textureArrayHolds(std::uint32_t capacity, std::uint32_t textureCount) { return capacity >= textureCount + 1; }

    bool fixedTileMode() const { return fixedTileMode_; }
    const FrameParams& frameParams() const { return frameParams_; }
    std::uint32_t textureCount() const { return textureCount_; }
    std::uint32_t textureArrayCapacity() const { return textureArrayCapacity_; }
    // Fixed-tile mode: raw TMEM images of cache slots without a decoded texture, 4 KiB a slot,
    // and the slot ranges the last submission uploaded.
    struct SlotRange {
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        bool operator==(const SlotRange&) const = default;
    };
    const std::vector<std::uint8_t>& tmemPool() const { return tmemPool_; }
    const std::vector<SlotRange>& tmemDirtyRanges() const { return tmemDirtyRanges_; }
    const BufferPair& tmemPoolBuffer() const { return tmemPoolBuffer_; }
    tessel::RenderTexture* colorDummy() const { return colorDummy_.get(); }
    tessel::RenderTexture* depthDummy() const { return depthDummy_.get(); }

    std::vector<RenderIndices> renderIndices;

private:
    struct PendingBinding {
        tessel::RenderTexture* texture = nullptr;
        std::uint32_t slot = 0;
    };
    std::uint32_t takeSlot();
    void updateRasterDescriptorSets(const DrawBuffers& buffers);
    void updateTestZDescriptorSet(const DrawBuffers& buffers);
    void forgetBoundVersions();
    // Copies the raw TMEM images of changed slots into the pool and queues their uploads.
    void updateTMEMPool(std::vector<BufferUpload>& list);

    tessel::RenderDevice* device_;
    const ShaderLibrary* library_;
    bool fixedTileMode_;
    // The texture cache's slots as updateTextureCache last saw them.
    std::vector<std::uint32_t> textureVersions_;
    std::vector<Texture*> textures_;
    std::vector<Texture*> replacementTextures_;
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t textureCount_ = 0;
    std::uint32_t cacheGeneration_ = 0;
    bool replacementsEnabled_ = false;
    std::vector<PendingBinding> pendingBindings_;
    std::vector<tessel::RenderTextureBarrier> pendingBarriers_;
    // What the texture array holds.
    std::vector<std::uint32_t> boundVersions_;
    std::uint32_t boundGeneration_ = 0;
    bool boundReplacements_ = false;
    std::unique_ptr<BindlessTexturesDescriptorSet> textureArraySet_;
    std::uint32_t textureArrayCapacity_ = 0;

    struct TileBinding {
        const tessel::RenderTexture* texture = nullptr;
        std::uint64_t serial = 0;
    };
    std::vector<std::uint8_t> tmemPool_;
    std::vector<SlotRange> tmemDirtyRanges_;
    std::vector<TileBinding> tileBindings_;
    std::uint64_t tileSerial_ = 0;
    BufferPair tmemPoolBuffer_;

    FrameParams frameParams_;
    BufferUploader uploader_;
    std::vector<BufferUpload> uploads_;
    BufferPair renderIndexBuffer_;
    BufferPair frameParamsBuffer_;
    BufferPair gpuTileBuffer_;
    std::vector<BufferUploader*> frameUploaders_;
    std::unique_ptr<FramebufferRendererDescriptorSet> rasterSet_;
    std::unique_ptr<RSPVertexTestZDescriptorSet> testZSet_;
    std::unique_ptr<tessel::RenderTexture> colorDummy_;
    std::unique_ptr<tessel::RenderTextureView> colorDummyView_;
    std::unique_ptr<tessel::RenderTexture> depthDummy_;
    std::unique_ptr<tessel::RenderTextureView> depthDummyView_;
    bool colorDummyReady_ = false;
    bool depthDummyReady_ = false;
};

}  // namespace Lumora
