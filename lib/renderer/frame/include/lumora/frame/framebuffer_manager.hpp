#pragma once
// The bookkeeping of framebuffers in RDRAM: which ranges the GPU has drawn, which TMEM words
// hold bytes loaded from them, the tile copies that stand in for such loads, and RDRAM
// hashes that reveal CPU writes. One thread uses a manager at a time.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "lumora/frame/framebuffer.hpp"
#include "lumora/frame/framebuffer_operation.hpp"

namespace tessel {
class RenderFramebuffer;
class RenderTexture;
}  // namespace tessel

namespace Lumora {

class FramebufferStorage;
class RDRAMView;
class RenderTarget;
class RenderTargetManager;
class RenderWorker;
class ShaderLibrary;
class TexturePool;
struct FbReinterpretCB;
struct FramebufferReinterpretDescriptorSet;
struct VI;

// TMEM words [start, end) whose bytes came from a tracked framebuffer; the upper half of
// TMEM starts at word 256.
struct TMEMRegion {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    TileCopyKey key;
    std::uint64_t tileCopyId = 0;
    // The load's RDRAM range overlapped the framebuffer's tracked rows.
    std::uint8_t marked = 0;
};

// A GPU copy of a framebuffer rectangle that texture loads from the framebuffer sample.
struct TileCopy {
    std::uint64_t id = 0;
    std::unique_ptr<tessel::RenderTexture> texture;
    std::uint32_t allocWidth = 0;  // multiples of 32
    std::uint32_t allocHeight = 0;
    std::uint32_t address = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t generation = 0;
    std::uint8_t ulScaleS = 1;
    std::uint8_t ulScaleT = 1;
    std::uint32_t texelShift[2] = {};
    std::uint32_t texelMask[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    std::uint32_t originLeft = 0;
    std::uint32_t originTop = 0;
    std::uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    std::uint8_t colorTargetGrown = 0;
    std::uint8_t depthTargetGrown = 0;
    std::uint8_t textureIsNew = 0;
    std::uint8_t invalid = 0;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;

    TileCopy();
    ~TileCopy();
    TileCopy(TileCopy&&) noexcept;
    TileCopy& operator=(TileCopy&&) noexcept;
};

struct FramebufferLoadResult {
    std::uint64_t tileCopyId = 0;
    std::uint32_t copyWidth = 0;
    std::uint32_t copyHeight = 0;
    std::uint32_t rowTexels = 0;
    std::uint8_t copySiz = 0;
    std::uint8_t copyFmt = 0;
    std::uint8_t reinterpret = 0;
    std::uint8_t readsFramebuffer = 0;
};

class FramebufferManager {
public:
    // Keys hashed with FNV-1a over the four address bytes, least significant first.
    struct AddressHash {
        std::size_t operator()(std::uint32_t address) const;
    };
    using FramebufferMap = std::unordered_map<std::uint32_t, Framebuffer, AddressHash>;

    FramebufferManager();
    ~FramebufferManager();

    // Gets or creates the framebuffer at address. Its height only grows while its width and
    // pixel size stay the same.
    Framebuffer& get(std::uint32_t address, std::uint8_t siz, std::uint32_t width, std::uint32_t height);
    Framebuffer* find(std::uint32_t address);
    // The VI's start address, or its origin when a framebuffer of the VI's width and pixel
    // size is tracked there and none at the start address.
    std::uint32_t findFramebufferAddressForVI(const VI& vi) const;
    // The overlapping framebuffer drawn last; null when none overlaps.
    Framebuffer* findMostRecentOverlapping(std::uint32_t start, std::uint32_t end);
    // Marks every other framebuffer overlapping [start, end) invalidated.
    void invalidateOverlapping(const Framebuffer& drawn, std::uint32_t start, std::uint32_t end);
    // Addresses that are not tracked are ignored.
    void discardFramebuffers(const std::vector<std::uint32_t>& addresses);
    std::uint64_t nextOperationId() { return ++operationCounter_; }
    void resetTracking();
    void resetForNextFlush();
    std::uint64_t generation() const { return generation_; }

    // Records the TMEM words [tmem AND mask, + size) (and their upper-half twins for 32-bit
    // RGBA) as loaded from the framebuffer; `recorded`, when given, receives the regions.
    void recordTMEMRegion(std::uint32_t fbAddress, std::uint32_t tmem, std::uint32_t size, std::uint32_t mask,
                          bool rgba32, bool marked, std::vector<TMEMRegion*>* recorded = nullptr);
    // Trims the regions a load into [tmem AND mask, + size) overwrites, wrapping at mask + 1.
    void eraseTMEMRange(std::uint32_t tmem, std::uint32_t size, std::uint32_t mask);
    void clearMarks();
    FramebufferLoadResult findFramebufferForLoad(std::uint32_t first, std::uint32_t end, std::uint32_t rowTexels,
                                                 std::uint8_t siz, std::uint8_t fmt, bool tlut,
                                                 std::uint8_t palette) const;

    // The rectangle of the framebuffer that the RDRAM range [start, end) covers; none when
    // it covers no whole pixel of it.
    std::optional<TileCopyKey> computeTileRegion(const Framebuffer& f, std::uint32_t start, std::uint32_t end,
                                                 std::uint32_t rowTexels, std::uint32_t rows) const;
    // A tile copy of at least width × height, reused from an earlier generation when one fits.
    std::uint64_t reserveTileCopy(std::uint32_t width, std::uint32_t height);
    void clearTileCopies();

    // Saves the drawn bytes of every framebuffer for the pair `id`.
    void storeRAM(FramebufferStorage& storage, const RDRAMView& rdram, std::uint32_t id) const;
    // The framebuffers whose drawn bytes no longer hash as stored; with `store`, the new
    // hashes are kept.
    void checkRAMHashes(const RDRAMView& rdram, std::vector<Framebuffer*>& changed, bool store);
    void updateRAMHashes(const RDRAMView& rdram);
    // Uploads each framebuffer's rows from RDRAM and finds what the CPU changed since its GPU
    // image. A framebuffer whose changes reach a quarter of its drawn bytes is listed in
    // `discards` (with `allowDiscard`); the others get an operation that draws the changed
    // pixels into their render targets.
    void uploadChangedFramebuffers(RenderWorker* worker, Framebuffer* const* framebuffers, std::size_t count,
                                   TexturePool& pool, const RDRAMView& rdram, bool allowDiscard,
                                   std::vector<FramebufferOperation>& operations, std::vector<std::uint32_t>& discards,
                                   const ShaderLibrary& library);

    // Framebuffer operations on the GPU. Before the pairs of a workload: `resetOperations`.
    // Per pair, the prepare pass on its start and end operations sizes the tile copies and
    // grows render targets (collected in `resizedTargets`); later the record pass records the
    // start operations before the pair's draws and the end operations after them.
    void resetOperations() { reinterpretSetCount_ = 0; }
    void performOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                           const float scale[4], RenderTargetManager& targets,
                           std::set<RenderTarget*>& resizedTargets);
    // `palettes` may be null: no palette is held. A render target that the prepare pass grew
    // is cleared and refilled with the framebuffer's bytes that `storage` kept for the pair
    // `pairIndex` (or an earlier one); with no storage, or nothing kept, it stays cleared.
    // The render targets that took the CPU's changes are left readable by shaders, as every
    // drawn target is, since presentation samples the shown one as it finds it.
    void createTileCopies(RenderWorker* worker, TexturePool& texturePool, const FramebufferStorage* storage,
                          const ShaderLibrary& library, PaletteTextures* palettes,
                          const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                          std::uint32_t pairIndex, std::uint64_t frameNumber);
    // Both passes at once, for the screen update, which has no pair's stored bytes.
    void performOperationsWithTileCopies(RenderWorker* worker, TexturePool& texturePool, const ShaderLibrary& library,
                                         PaletteTextures* palettes,
                                         const std::vector<FramebufferOperation>& operations,
                                         RenderTargetManager& targets, const float scale[4],
                                         std::uint64_t frameNumber, std::set<RenderTarget*>& resizedTargets);
    // The push constants of a reinterpretation into `destination`.
    FbReinterpretCB reinterpretConstants(const FramebufferOperation::ReinterpretTileFields& fields,
                                         const TileCopy& destination, std::uint8_t usesHDR) const;
    std::uint32_t reinterpretSetCount() const { return reinterpretSetCount_; }
    const std::vector<std::unique_ptr<FramebufferReinterpretDescriptorSet>>& reinterpretSets() const {
        return reinterpretSets_;
    }
    tessel::RenderTexture* emptyTLUT() const { return emptyTLUT_.get(); }

    FramebufferMap& framebuffers() { return framebuffers_; }
    const std::list<TMEMRegion>& tmemRegions() const { return tmemRegions_; }
    const std::unordered_map<std::uint64_t, TileCopy>& tileCopies() const { return tileCopies_; }
    // Digest of a reinterpretation's parameters to the tile copy holding its result.
    std::unordered_map<std::uint64_t, std::uint64_t>& reinterpretations() { return reinterpretations_; }

private:
    void eraseRange(std::uint64_t start, std::uint64_t end);
    bool isNamedByRegion(std::uint64_t tileCopyId) const;
    void prepareTileCopy(RenderWorker* worker, const FramebufferOperation& operation, const float scale[4],
                         RenderTargetManager& targets, std::set<RenderTarget*>& resizedTargets);
    void prepareReinterpretation(RenderWorker* worker, const FramebufferOperation& operation, bool usesHDR);
    // Makes the copy's texture (at its size raised to multiples of 32) when it has none or a
    // smaller one.
    void allocateTileCopyTexture(RenderWorker* worker, TileCopy& copy, bool usesHDR);
    struct RecordLists;
    void recordTileCopy(RenderWorker* worker, const FramebufferOperation& operation, const ShaderLibrary& library,
                        RenderTargetManager& targets, TexturePool& texturePool, const FramebufferStorage* storage,
                        std::uint32_t pairIndex, RecordLists& lists);
    void recordReinterpretation(RenderWorker* worker, const FramebufferOperation& operation,
                                const ShaderLibrary& library, PaletteTextures* palettes, std::uint64_t frameNumber,
                                RecordLists& lists);
    void writeChanges(RenderWorker* worker, const FramebufferOperation& operation, TexturePool& texturePool,
                      const ShaderLibrary& library, RenderTargetManager& targets, RecordLists& lists);
    tessel::RenderTexture* ensureEmptyTLUT(RenderWorker* worker);

    FramebufferMap framebuffers_;
    std::unordered_map<std::uint64_t, TileCopy> tileCopies_;
    std::uint64_t nextTileCopyId_ = 0;
    std::unordered_map<std::uint64_t, std::uint64_t> reinterpretations_;
    std::list<TMEMRegion> tmemRegions_;
    std::uint64_t generation_ = 0;
    std::uint64_t operationCounter_ = 0;
    std::vector<std::unique_ptr<FramebufferReinterpretDescriptorSet>> reinterpretSets_;
    std::uint32_t reinterpretSetCount_ = 0;
    std::unique_ptr<tessel::RenderTexture> emptyTLUT_;
};

}  // namespace Lumora
