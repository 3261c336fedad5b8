#pragma once
// Gives every texture use of a frame its hash and keeps the texture cache supplied: a new hash
// is queued for upload with a copy of TMEM, a known one is only marked used. While the State's
// dump folder is set, each hash's dump files (TMEM, the RDRAM bytes of its load and palette,
// and the records that describe them) are written once.
//
// The operations run on the thread that interprets display lists and take no lock. `Cache` is
// the texture cache, or anything with its queueGPUUploadTMEM and useTextureIndex.

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

class State;

class TextureManager {
public:
    static constexpr std::uint32_t tmemSize = 4096;
    static constexpr std::uint32_t dumpVersion = 5;

    // The hash of what the tile samples from TMEM (the TMEM hash at the cache's version); a new
    // hash queues the whole TMEM image for decoding. Dumps for any width and height.
    template <typename Cache>
    std::uint64_t uploadTMEM(const State& state, const TileDescriptor& tile, Cache& textureCache,
                             std::uint64_t submissionFrame, std::uint16_t width, std::uint16_t height,
                             std::uint32_t tlut) {
        const std::uint64_t hash = hashDecoded(state, tile, width, height, tlut);
        if (!hashSet.contains(hash)) {
            hashSet.insert(hash);
            textureCache.queueGPUUploadTMEM(hash, submissionFrame, tmemOf(state), tmemSize, width, height, tlut,
                                            tile, true);
        } else {
            std::uint32_t slot = 0;
            textureCache.useTextureIndex(hash, submissionFrame, slot);
        }
        if (dumping(state)) dumpTexture(hash, state, tile, width, height, tlut);
        return hash;
    }

    // The hash of a raw TMEM range with its start and size; a new hash queues the whole TMEM
    // image undecoded, without palette or tile. Dumps only sizes of 1 to 4,096 texels a side.
    template <typename Cache>
    std::uint64_t uploadRDRAM(const State& state, const TileDescriptor& tile, Cache& textureCache,
                              std::uint64_t submissionFrame, std::uint16_t tmemStart, std::uint16_t tmemRangeSize,
                              std::uint16_t width, std::uint16_t height, std::uint32_t tlut) {
        const std::uint64_t hash = hashRange(tmemImage(state), tmemStart, tmemRangeSize);
        if (!hashSet.contains(hash)) {
            hashSet.insert(hash);
            textureCache.queueGPUUploadTMEM(hash, submissionFrame, tmemOf(state), tmemSize, width, height, 0,
                                            TileDescriptor{}, false);
        } else {
            std::uint32_t slot = 0;
            textureCache.useTextureIndex(hash, submissionFrame, slot);
        }
        const bool dumpable = width >= 1 && width <= 4096 && height >= 1 && height <= 4096;
        if (dumpable && dumping(state)) dumpTexture(hash, state, tile, width, height, tlut);
        return hash;
    }

    // A use whose hash the caller already holds; an unknown hash is queued without texels.
    // Never dumps.
    template <typename Cache>
    void useTextureByHash(Cache& textureCache, std::uint64_t submissionFrame, std::uint16_t width,
                          std::uint16_t height, std::uint64_t hash) {
        if (!hashSet.contains(hash)) {
            hashSet.insert(hash);
            textureCache.queueGPUUploadTMEM(hash, submissionFrame, nullptr, 0, width, height, 0, TileDescriptor{},
                                            false);
        } else {
            std::uint32_t slot = 0;
            textureCache.useTextureIndex(hash, submissionFrame, slot);
        }
    }

    // Forgets the hashes the cache evicted, so that their next use queues them again. Dumped
    // hashes stay dumped.
    void removeHashes(const std::vector<std::uint64_t>& hashes);

    // Writes the hash's dump files into the State's dump folder unless it was dumped since
    // dumping was last switched on. Files that cannot be opened are skipped.
    void dumpTexture(std::uint64_t hash, const State& state, const TileDescriptor& tile, std::uint16_t width,
                     std::uint16_t height, std::uint32_t tlut);
    // Dumping switched on: every hash may be dumped again.
    void clearDumpedHashes() { dumpedHashSet.clear(); }

    // XXH3-64 (seed 0) of the range's bytes, then its start and size as little-endian halves.
    // The part of a range past the end of the image is not hashed; its start and size are.
    static std::uint64_t hashRange(std::span<const std::uint8_t, tmemSize> tmem, std::uint16_t tmemStart,
                                   std::uint16_t tmemRangeSize);

    std::set<std::uint64_t> hashSet;
    std::set<std::uint64_t> dumpedHashSet;

private:
    static std::span<const std::uint8_t, tmemSize> tmemImage(const State& state);
    static const std::uint8_t* tmemOf(const State& state) { return tmemImage(state).data(); }
    static bool dumping(const State& state);
    static std::uint64_t hashDecoded(const State& state, const TileDescriptor& tile, std::uint16_t width,
                                     std::uint16_t height, std::uint32_t tlut);
};

}  // namespace Lumora
