/*
 * Keeps cached textures in numbered slots. Vectors run in parallel and are indexed by slot, a hash
 * map finds the slot for a hash, freed slots are listed for reuse, and per-slot flags are packed
 * 32 to a word. add places a texture at the front of an LRU list and use moves it back to the
 * front; evict walks from the back and frees slots left unused for longer than a threshold based
 * on their age. applyReplacement attaches a replacement texture and holds a reference to it in the
 * replacement map. Every change bumps the slot's version and the map's generation so that holders
 * of slot data can detect it.
 */
#include "lumora/textures/texture_map.hpp"

#include <algorithm>

namespace Lumora {
namespace {

// The keep threshold, in frames, is clamped between these two bounds.
constexpr std::uint64_t minimumKeepFrames = 8;
constexpr std::uint64_t maximumKeepFrames = 128;

}  // namespace

bool TextureMap::bit(const std::vector<std::uint32_t>& bits, std::uint32_t slot) {
    // Slot s lives at bit s % 32 of word s / 32.
    return ((bits[slot / 32] >> (slot % 32)) & 1) != 0;
}

void TextureMap::setBit(std::vector<std::uint32_t>& bits, std::uint32_t slot, bool value) {
    const std::uint32_t mask = 1u << (slot % 32);
    if (value) {
        bits[slot / 32] |= mask;
    } else {
        bits[slot / 32] &= ~mask;
    }
}

bool TextureMap::find(std::uint64_t hash, std::uint32_t& slot) const {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) return false;
    slot = found->second;
    return true;
}

void TextureMap::add(std::uint64_t hash, std::uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    std::uint32_t slot;
    if (freeIndices.empty()) {
        // New slots go at the end; the bit vectors grow by one word every 32 slots, so slot 32
        // adds word 1.
        slot = slotCount();
        textures.emplace_back();
        textureDimensions.push_back({});
        replacements.push_back(nullptr);
        replacementDimensions.push_back({});
        if (slot % 32 == 0) {
            replacementShiftHalf.push_back(0);
            replacementReferenced.push_back(0);
        }
        textureScales.push_back({1.0f, 1.0f});
        hashes.push_back(0);
        versions.push_back(0);
        creationFrames.push_back(0);
        // lru.end() marks a slot that is not in the LRU list.
        lruIterators.push_back(lru.end());
    } else {
        slot = freeIndices.back();
        freeIndices.pop_back();
    }
    hashMap[hash] = slot;
    textureDimensions[slot] = {static_cast<float>(texture->width), static_cast<float>(texture->height), 1.0f};
    textures[slot] = std::move(texture);
    replacements[slot] = nullptr;
    setBit(replacementShiftHalf, slot, false);
    setBit(replacementReferenced, slot, false);
    textureScales[slot] = {1.0f, 1.0f};
    hashes[slot] = hash;
    // Bumped on reuse too, so holders of the slot's old version see the change.
    versions[slot] += 1;
    creationFrames[slot] = creationFrame;
    generation += 1;
    // The front of the list holds the most recently used slot; the creation frame counts as its
    // first use.
    lruIterators[slot] = lru.insert(lru.begin(), LruNode{slot, creationFrame});
}

void TextureMap::releaseReplacement(std::uint32_t slot) {
    // A reference is released only if one was taken.
    if (bit(replacementReferenced, slot) && replacements[slot] != nullptr) {
        replacementMap.releaseReference(replacements[slot]);
    }
    setBit(replacementReferenced, slot, false);
}

void TextureMap::applyReplacement(std::uint64_t hash, Texture* replacement, bool shiftHalf) {
    std::uint32_t slot;
    if (!find(hash, slot)) return;
    // For the same replacement, only the shift bit changes; no reference is taken and the version
    // stays.
    if (replacements[slot] == replacement) {
        setBit(replacementShiftHalf, slot, shiftHalf);
        return;
    }
    releaseReplacement(slot);
    const Texture& own = *textures[slot];
    replacements[slot] = replacement;
    setBit(replacementShiftHalf, slot, shiftHalf);
    // Scale is replacement size over original size; a 256×128 replacement for a 64×32 texture
    // gives 4 and 4.
    textureScales[slot] = {static_cast<float>(replacement->width) / static_cast<float>(own.width),
                           static_cast<float>(replacement->height) / static_cast<float>(own.height)};
    replacementDimensions[slot] = {static_cast<float>(replacement->width), static_cast<float>(replacement->height),
                                   static_cast<float>(replacement->mipmaps)};
    versions[slot] += 1;
    generation += 1;
    // Pinned textures ignore the reference; every evictable one stays loaded while shown.
    replacementMap.addReference(replacement);
    setBit(replacementReferenced, slot, true);
}

bool TextureMap::use(std::uint64_t hash, std::uint64_t frame, Use& out) {
    out.scale = {1.0f, 1.0f};
    out.hasMipmaps = false;
    out.shiftedByHalf = false;
    std::uint32_t slot;
    if (!find(hash, slot)) {
        out.slot = 0;
        return false;
    }
    out.slot = slot;
    // With replacements disabled, the original dimensions are reported even when a replacement is
    // attached.
    const Texture* replacement = replacementsEnabled.load(std::memory_order_relaxed) ? replacements[slot] : nullptr;
    out.hasReplacement = replacement != nullptr;
    if (replacement != nullptr) {
        out.scale = textureScales[slot];
        out.dimensions = replacementDimensions[slot];
        // Mipmaps count only with at least two levels.
        out.hasMipmaps = replacement->mipmaps >= 2;
        out.shiftedByHalf = bit(replacementShiftHalf, slot);
    } else {
        out.dimensions = textureDimensions[slot];
    }
    std::uint64_t lastUse = frame;
    if (lruIterators[slot] != lru.end()) {
        // The larger value keeps a later last-use frame that is already recorded.
        lastUse = std::max(frame, lruIterators[slot]->lastUse);
        lru.erase(lruIterators[slot]);
    }
    lruIterators[slot] = lru.insert(lru.begin(), LruNode{slot, lastUse});
    return true;
}

// Walks from the back of the list, the least recently used end, towards the front.
bool TextureMap::evict(std::uint64_t currentFrame, std::vector<std::uint64_t>& evictedHashes) {
    evictedHashes.clear();
    auto node = lru.end();
    while (node != lru.begin()) {
        --node;
        const std::uint32_t slot = node->slot;
        const std::uint64_t lastUse = node->lastUse;
        // Age runs from creation to last use. For example, a texture last used 50 frames after it
        // was created is kept until it has gone 50 frames unused; an age of 3 gives 8 frames and
        // an age of 500 gives 128.
        const std::uint64_t age = lastUse - creationFrames[slot];
        const std::uint64_t threshold = std::clamp(age, minimumKeepFrames, maximumKeepFrames);
        if (currentFrame - lastUse >= threshold) {
            evictedTextures.push_back(std::move(textures[slot]));
            textureScales[slot] = {1.0f, 1.0f};
            hashMap.erase(hashes[slot]);
            evictedHashes.push_back(hashes[slot]);
            hashes[slot] = 0;
            creationFrames[slot] = 0;
            freeIndices.push_back(slot);
            lruIterators[slot] = lru.end();
            // Released before the pointer is cleared, because releaseReplacement reads it.
            releaseReplacement(slot);
            replacements[slot] = nullptr;
            setBit(replacementShiftHalf, slot, false);
            // The next node towards the front is the one after this in the list.
            node = lru.erase(node);
        } else if (lastUse == currentFrame) {
            // Reaching a node used in the current frame ends the walk.
            break;
        }
    }
    return !evictedHashes.empty();
}

}  // namespace Lumora
