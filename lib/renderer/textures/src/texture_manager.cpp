/*
 * Computes the 64-bit hashes that identify textures from the emulated TMEM. hashRange feeds a
 * clamped TMEM range into XXH3 together with the requested start and size, and hashDecoded passes
 * the state's whole TMEM image to hashTMEM at the current hash version. removeHashes drops entries
 * from the manager's hash set. dumping is true whenever the state has a texture dump folder set.
 */
#include "lumora/textures/texture_manager.hpp"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>

#include "lumora/interpreter/state.hpp"
#include "lumora/textures/tmem_hash.hpp"

namespace Lumora {

void TextureManager::removeHashes(const std::vector<std::uint64_t>& hashes) {
    // Erasing a hash that is not in the set does nothing.
    for (const std::uint64_t hash : hashes) hashSet.erase(hash);
}

std::uint64_t TextureManager::hashRange(std::span<const std::uint8_t, tmemSize> tmem, std::uint16_t tmemStart,
                                        std::uint16_t tmemRangeSize) {
    // A range reaching past the image (the palette range of the last 4-bit palette does) is cut
    // at its end; the start and size that follow keep such ranges apart.
    const std::size_t start = std::min<std::size_t>(tmemStart, tmem.size());
    // Hashes min(size, image size − start) bytes; for a 4096-byte image, start 4000 and size 200
    // hash 96 bytes.
    const std::size_t inside = std::min<std::size_t>(tmemRangeSize, tmem.size() - start);
    // The unclamped start and size in little-endian byte order, so two ranges cut to the same
    // bytes still hash differently.
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(tmemStart & 0xFF), static_cast<std::uint8_t>(tmemStart >> 8),
        static_cast<std::uint8_t>(tmemRangeSize & 0xFF), static_cast<std::uint8_t>(tmemRangeSize >> 8)};
    XXH3_state_t hashState;
    // The state lives on the stack and is initialised before it is reset.
    XXH3_INITSTATE(&hashState);
    XXH3_64bits_reset(&hashState);
    // Skipped when the range is empty, so only the trailer is hashed.
    if (inside != 0) XXH3_64bits_update(&hashState, tmem.data() + start, inside);
    XXH3_64bits_update(&hashState, trailer, sizeof(trailer));
    return XXH3_64bits_digest(&hashState);
}

std::span<const std::uint8_t, TextureManager::tmemSize> TextureManager::tmemImage(const State& state) {
    // A fixed-size view over the first tmemSize bytes of the state's TMEM.
    return std::span<const std::uint8_t, tmemSize>(state.rdp.tmem.data(), tmemSize);
}

bool TextureManager::dumping(const State& state) { return !state.textureDumpFolder.empty(); }

std::uint64_t TextureManager::hashDecoded(const State& state, const TileDescriptor& tile, std::uint16_t width,
                                          std::uint16_t height, std::uint32_t tlut) {
    // Always hashes at currentTMEMHashVersion.
    return hashTMEM(tmemImage(state), tile, width, height, tlut, currentTMEMHashVersion);
}

}  // namespace Lumora
