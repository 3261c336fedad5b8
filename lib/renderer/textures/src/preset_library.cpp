/*
 * Matches draw calls against draw-call presets and resolves the material presets those presets
 * name. A DrawCallKey packs a call's combiner, other-mode and geometry words with the texture
 * hashes of its first tile uses. The key's hash indexes a per-library cache, so the presets are
 * scanned once per distinct key hash and later lookups return the stored material indices.
 * PresetDrawCall::matches runs only the tests whose attribute bit its mask sets. The inspector
 * seeds a new preset from a key with every mask bit set.
 */
#include "lumora/textures/preset_library.hpp"

#include <algorithm>
#include <array>

#include <imgui.h>
#include <xxhash.h>

#include "lumora/frame/draw_data.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

namespace {

// Bytes hashed per key: 8 per texture slot, 4 for each of the five mode words, and 4 trailing
// bytes that nothing writes and so stay zero.
constexpr std::size_t keyImageSize = DrawCallKey::hashSlots * 8 + 5 * 4 + 4;

template <typename Word>
std::uint8_t* putLittleEndian(std::uint8_t* out, Word word) {
    // Lowest byte first, so 0x11223344 becomes 44 33 22 11; the returned pointer is the next free
    // byte, which lets the writes chain.
    for (std::size_t i = 0; i < sizeof(Word); ++i) *out++ = static_cast<std::uint8_t>(word >> (8 * i));
    return out;
}

constexpr std::uint64_t attributeBit(std::uint32_t attribute) { return std::uint64_t{1} << attribute; }

}  // namespace

DrawCallKey DrawCallKey::fromDrawCall(const DrawCall& call, const DrawData& data) {
    DrawCallKey key;
    key.combineL = call.ccL;
    key.combineH = call.ccH;
    key.otherModeL = call.omL;
    key.otherModeH = call.omH;
    key.geometryMode = call.geometryMode;
    // Uses past the eighth are left out; slots keep their uses' positions.
    const std::uint32_t uses = std::min(call.tileCount, hashSlots);
    for (std::uint32_t i = 0; i < uses; ++i) {
        const std::uint64_t index = std::uint64_t{call.tileIndex} + i;
        if (index >= data.callTiles.size()) break;
        const DrawTile& use = data.callTiles[index];
        // A use with usesTileCopy set leaves its slot 0, and the inclusion test skips zero slots.
        if (use.usesTileCopy == 0) key.tmemHashes[i] = use.texture;
    }
    return key;
}

std::uint64_t DrawCallKey::hash() const {
    // Hashing a packed little-endian image rather than the struct keeps padding and host byte
    // order out of the hash.
    std::array<std::uint8_t, keyImageSize> image{};
    std::uint8_t* out = image.data();
    for (std::uint64_t tmemHash : tmemHashes) out = putLittleEndian(out, tmemHash);
    for (std::uint32_t word : {combineL, combineH, otherModeL, otherModeH, geometryMode}) {
        out = putLittleEndian(out, word);
    }
    return XXH3_64bits(image.data(), image.size());
}

bool DrawCallKey::tmemHashesIncludedIn(const DrawCallKey& other) const {
    for (std::uint64_t tmemHash : tmemHashes) {
        if (tmemHash == 0) continue;
        bool found = false;
        for (std::uint64_t candidate : other.tmemHashes) {
            if (candidate == tmemHash) {
                found = true;
                break;
            }
            // Scanning stops at other's first empty slot, so with this {A, 0, ...} and other {0,
            // A, ...}, A is not found and the result is false.
            if (candidate == 0) break;
        }
        if (!found) return false;
    }
    return true;
}

bool PresetDrawCall::matches(const DrawCallKey& callKey) const {
    const std::uint64_t attributes = mask.attribute;
    if ((attributes & attributeBit(DrawAttribute::Combine)) != 0 && key.combineL != callKey.combineL &&
        key.combineH != callKey.combineH) {
        return false;
    }
    // Testing inclusion both ways means the two keys hold the same nonzero hashes, in any order.
    if ((attributes & attributeBit(DrawAttribute::Texture)) != 0 &&
        !(key.tmemHashesIncludedIn(callKey) && callKey.tmemHashesIncludedIn(key))) {
        return false;
    }
    // Only bits set in the mask are compared: with mask 0xFF00, key 0x1234 and call 0x12FF, the
    // XOR is 0x00CB and the masked result is 0, so the call matches.
    if ((attributes & attributeBit(DrawAttribute::OtherMode)) != 0 &&
        (((callKey.otherModeL ^ key.otherModeL) & mask.otherModeL) != 0 ||
         ((callKey.otherModeH ^ key.otherModeH) & mask.otherModeH) != 0)) {
        return false;
    }
    if ((attributes & attributeBit(DrawAttribute::GeometryMode)) != 0 &&
        ((callKey.geometryMode ^ key.geometryMode) & mask.geometryMode) != 0) {
        return false;
    }
    return true;
}

std::span<const std::uint32_t> PresetLibrary::findDrawCallPreset(const DrawCallKey& key,
                                                                 const MaterialLibrary& materialLibrary) {
    const std::uint64_t keyHash = key.hash();
    // Keys whose hashes are equal share one evaluation and one result.
    bool& evaluated = evaluatedKeys.try_emplace(keyHash, false).first->second;
    if (!evaluated) {
        evaluated = true;
        for (const auto& [name, preset] : presets) {
            if (!preset.enabled || !preset.matches(key)) continue;
            const auto material = materialLibrary.find(preset.materialPresetName);
            if (material == materialLibrary.end()) continue;
            const auto [entry, added] =
                materialIndices.try_emplace(preset.materialPresetName, static_cast<std::uint32_t>(materials.size()));
            if (added) materials.push_back(material->second);
            // Stores indices into materials; each material preset is copied into materials only
            // the first time its name is used.
            keyMaterials[keyHash].push_back(entry->second);
        }
    }
    const auto found = keyMaterials.find(keyHash);
    if (found == keyMaterials.end()) return {};
    return found->second;
}

void PresetLibraryInspector::promptCreateDrawCallPreset(const DrawCallKey& key) {
    newPreset.key = key;
    newPreset.mask.otherModeL = 0xFFFFFFFF;
    newPreset.mask.otherModeH = 0xFFFFFFFF;
    newPreset.mask.geometryMode = 0xFFFFFFFF;
    // Every attribute bit and every mode bit is set, so the new preset starts out matching only
    // calls equal to key.
    newPreset.mask.attribute = ~std::uint64_t{0};
    promptCreate = true;
    // Both calls pass over a name that no window has; without a context there is no window.
    if (ImGui::GetCurrentContext() == nullptr) return;
    ImGui::SetWindowCollapsed(windowTitle, false);
    ImGui::SetWindowFocus(windowTitle);
}

}  // namespace Lumora
