#pragma once
// Turns one workload's draw data into GPU raster work: the raster shaders' descriptor sets, a
// texture array mirroring the texture cache (where the device can index one), two dummy
// targets, the render-index records and frame parameters with an uploader of their own, and
// the GPU tiles that say where each draw tile's texture lies.
//
// Per workload: updateTextureCache, resetFramebuffers, recordFramebufferPair for every pair
// with something to draw, resolveTextureUses; with the command list open submitUploads,
// updateGPUBuffers, drawFramebufferPair for every recorded pair; after it is closed
// waitForUploaders. advanceFrame once per output frame.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "lumora/buffer_uploader.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/draw_records.hpp"
#include "lumora/frame/framebuffer_pair_preparation.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/shader_library.hpp"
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

// One prepared step of a pair: a draw (kinds 2 to 4), a clear (5) or a vertex depth test (6);
// kind 0 draws nothing. For draws, word A holds the combiner words, B and C the other-mode
// words and D the shader flags. A clear keeps its rectangle in `scissor` and its colour (or
// its depth, in the first lane, when the pair has no colour target) in `clearValue`; a depth
// test keeps its push constants in `testZ`.
struct FramebufferRendererCall {
    enum Kind : std::uint32_t { Nothing = 0, IndexedTriangles = 2, RawTriangles = 3, Rectangle = 4, Clear = 5, VertexTestZ = 6 };
    enum Flag : std::uint8_t { UsesTestZIndices = 1, PostBlendNoise = 2, PostBlendNoiseNegative = 4 };

    std::uint32_t kind = Nothing;
    std::uint64_t wordA = 0;
    std::uint32_t wordB = 0;
    std::uint32_t wordC = 0;
    std::uint32_t wordD = 0;
    std::uint32_t wordE = 0;
    const tessel::RenderPipeline* pipeline = nullptr;
    const tessel::RenderPipeline* secondaryPipeline = nullptr;
    float screenScale[2] = {};
    float screenOffset[2] = {};
    std::int32_t scissor[4] = {};
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    std::uint8_t flags = 0;
    float clearValue[4] = {};
    RSPVertexTestZCB testZ{};

    bool isDraw() const { return kind == IndexedTriangles || kind == RawTriangles || kind == Rectangle; }
};

// The eight (texture serial, sampler index) words of a draw's fixed tiles.
struct TileSetKey {
    std::array<std::uint64_t, 8> words{};
    bool operator==(const TileSetKey&) const = default;
    // FNV-1a of each word, combined in order.
    std::uint64_t hash() const;
};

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
    void submitUploads(RenderWorker* worker, const DrawBuffers& buffers, std::span<const GPUTile> gpuTiles,
                       std::span<const RDPTile> rdpTiles);
    // Records the copies of the workload's uploaders and the own one with their barriers, then
    // the vertex passes when `commonSets` is given.
    void updateGPUBuffers(RenderWorker* worker, std::span<BufferUploader* const> uploaders,
                          const FramebufferRendererCommonSets* commonSets, DrawBuffers& buffers);
    void waitForUploaders();
    void advanceFrame() { ++frameParams_.frameCount; }

    // Prepares the calls of one framebuffer pair (its draws, clears and vertex depth tests)
    // and the next pair record; see framebuffer_pair_preparation.cpp.
    void recordFramebufferPair(const FramebufferPairDrawInput& input);
    // Issues the calls of the `pairOrdinal`-th pair recorded this frame into the worker's
    // command list; see framebuffer_pair_drawing.cpp.
    void drawFramebufferPair(RenderWorker* worker, std::uint32_t pairOrdinal);
    std::uint32_t preparedPairCount() const { return preparedPairCount_; }
    const FramebufferRendererPair& preparedPair(std::uint32_t ordinal) const { return *pairs_[ordinal]; }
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

    // Fixed-tile mode: the tile set each call draws with, and the sets' recorded keys.
    const std::vector<std::uint32_t>& callTileSets() const { return callTileSets_; }
    std::size_t tileSetCount() const { return tileSets_.size(); }
    const TileSetKey& tileSetKey(std::size_t set) const { return tileSetKeys_[set]; }
    tessel::RenderTexture* tileDummy() const { return tileDummy_.get(); }

    std::vector<FramebufferRendererCall> calls;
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
    // Chooses (and where needed writes) the eight tile textures and samplers of every draw.
    void updateTileDescriptorSets(RenderWorker* worker, std::span<const GPUTile> gpuTiles,
                                  std::span<const RDPTile> rdpTiles);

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
    std::unique_ptr<TextureDataDescriptorSet> tmemPoolSet_;
    const tessel::RenderBuffer* tmemPoolBound_ = nullptr;
    struct TileSetKeyHash {
        std::size_t operator()(const TileSetKey& key) const { return static_cast<std::size_t>(key.hash()); }
    };
    std::unordered_map<std::uint32_t, TileBinding> tileCopyBindings_;
    std::unordered_map<TileSetKey, std::uint32_t, TileSetKeyHash> tileSetsByKey_;
    std::vector<std::unique_ptr<TextureSamplersDescriptorSet>> tileSets_;
    std::vector<TileSetKey> tileSetKeys_;
    std::vector<std::uint32_t> callTileSets_;
    std::unique_ptr<tessel::RenderTexture> tileDummy_;
    bool tileDummyReady_ = false;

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

    // Pair preparation and drawing.
    friend class FramebufferPairDrawing;
    FramebufferRendererPair& nextPair(RenderWorker* worker);
    std::vector<std::unique_ptr<FramebufferRendererPair>> pairs_;
    std::uint32_t preparedPairCount_ = 0;
    // Copied from the ubershader set at every pair: the raster layout and the three
    // post-blend noise pipelines.
    const tessel::RenderPipelineLayout* uberLayout_ = nullptr;
    std::array<const tessel::RenderPipeline*, 3> postBlendPipelines_{};
    // The workload's vertex streams: processed RSP vertices, raw rectangle vertices, and the
    // face indices (0) or the indices the vertex depth test generated (1).
    std::array<tessel::RenderVertexBufferView, 3> processedViews_{};
    std::array<tessel::RenderVertexBufferView, 3> rawViews_{};
    std::array<tessel::RenderIndexBufferView, 2> indexViews_{};
    tessel::RenderBuffer* generatedIndices_ = nullptr;
};

}  // namespace Lumora
