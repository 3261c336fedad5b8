#pragma once
// The cached textures by hash: one slot per texture, its replacement and its recency. Per-slot
// data lives in parallel lists so that frame building copies each in one step. Every
// operation runs under the owning cache's mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumora/textures/replacement_map.hpp"
#include "lumora/textures/texture.hpp"

namespace Lumora {

struct TextureMap {
    TextureMap() = default;
    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    struct LruNode {
        std::uint32_t slot;
        std::uint64_t lastUse;
    };

    struct Use {
        std::uint32_t slot = 0;
        std::array<float, 2> scale{1.0f, 1.0f};
        std::array<float, 3> dimensions{};
        bool hasReplacement = false;
        bool hasMipmaps = false;
        bool shiftedByHalf = false;
    };

    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(hashes.size()); }
    // The slot of a live texture.
    bool find(std::uint64_t hash, std::uint32_t& slot) const;
    // Enters the texture under its hash in a free slot, the last freed first.
    void add(std::uint64_t hash, std::uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // Shows `replacement` in the slot of the hash. A slot holds a reference on every pool
    // texture it shows, so the pool never evicts a texture a slot still shows.
    void applyReplacement(std::uint64_t hash, Texture* replacement, bool shiftHalf);
    // The slot, scale and dimensions to draw the hash with; moves it to the front of the
    // recency list. False, with slot 0 and `use`'s other fields as given, for an unknown hash.
    bool use(std::uint64_t hash, std::uint64_t frame, Use& use);
    // Evicts every texture whose last use is old enough for its age, from the least recently
    // used towards the front, stopping at the first one used in `currentFrame`.
    bool evict(std::uint64_t currentFrame, std::vector<std::uint64_t>& evictedHashes);
    // Destroys the textures awaiting release.
    void releaseEvicted() { evictedTextures.clear(); }

    std::unordered_map<std::uint64_t, std::uint32_t, FNV1aHash> hashMap;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::array<float, 3>> textureDimensions;
    std::vector<Texture*> replacements;
    std::vector<std::array<float, 3>> replacementDimensions;
    std::vector<std::uint32_t> replacementShiftHalf;
    std::vector<std::uint32_t> replacementReferenced;
    std::vector<std::array<float, 2>> textureScales;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> freeIndices;
    std::vector<std::uint32_t> versions;
    std::vector<std::uint64_t> creationFrames;
    std::uint32_t generation = 0;
    std::list<LruNode> lru;
    std::vector<std::list<LruNode>::iterator> lruIterators;
    EvictedTextureList evictedTextures;
    ReplacementMap replacementMap;
    // Read under the cache's mutex; the F4 key flips it without one.
    std::atomic<bool> replacementsEnabled{true};

private:
    static bool bit(const std::vector<std::uint32_t>& bits, std::uint32_t slot);
    static void setBit(std::vector<std::uint32_t>& bits, std::uint32_t slot, bool value);
    void releaseReplacement(std::uint32_t slot);
};

}  // namespace Lumora
