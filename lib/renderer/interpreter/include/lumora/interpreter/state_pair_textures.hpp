/*
 * Walks a pair's projections and their draw calls in order, sharing two cursors with the caller.
 * loadCursor indexes the workload's load operations and tileCursor its call tiles. Both only move
 * forward, so each load is replayed and each tile handled once, even across repeated calls that
 * pass the same cursors. Every load up to a call's end is replayed before its tiles are handled,
 * so TMEM holds what that call saw. Each valid tile's texture field is overwritten with the hash
 * or tile-copy id it resolves to. Reinterpretations are shared through the framebuffer manager's
 * digest map, and only a miss queues a new operation on the pair.
 */
#pragma once
// Registers the textures of one framebuffer pair's draw calls: TMEM is rebuilt by replaying the
// recorded loads in order, each tile's texels are hashed and handed to the texture cache, and
// tiles read from framebuffer copies in another format get their reinterpretation. `Cache` is
// the texture cache, or anything with the calls the texture manager makes on it.

#include <algorithm>
#include <cstring>

#include <xxhash.h>

#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

// What a reinterpretation of a tile copy depends on; hashed as one 40-byte block.
struct ReinterpretationKey {
    std::uint64_t texture = 0;
    std::uint64_t paletteHash = 0;
    std::uint8_t copySiz = 0;
    std::uint8_t copyFmt = 0;
    std::uint8_t ulScaleS = 0;
    std::uint8_t ulScaleT = 0;
    std::uint32_t texelShift[2] = {};
    std::uint32_t texelMask[2] = {};
    // Brings the layout to 40 bytes with no compiler-inserted padding, so every byte that hash()
    // reads is a zero-initialized field rather than indeterminate padding.
    std::uint32_t padding = 0;

    std::uint64_t hash() const { return XXH3_64bits(this, sizeof(*this)); }
};
// Fails the build if a field change alters the hashed size; adding a field means adjusting the
// padding.
static_assert(sizeof(ReinterpretationKey) == 40);

// The TMEM range holding a tile's palette: sixteen colours of 16 bits at 2048 + 128 × palette
// for 4-bit tiles, the whole upper half otherwise. The range ends at the end of TMEM.
inline std::pair<std::uint16_t, std::uint16_t> paletteRange(const TileDescriptor& tile) {
    constexpr std::uint32_t upperHalf = 2048;
    constexpr std::uint32_t tmemEnd = 4096;
    // Tiles other than 4-bit take the upper half: start 2048, size 2048.
    if (tile.siz != 0) return {upperHalf, upperHalf};
    // Masking the palette to 0..15 keeps the start between 2048 and 3968, so tmemEnd - start is at
    // least 128 and never wraps. Palette 3 gives start 2432 and size 256. Palette 15 gives start
    // 3968 and size 128, cut off at the end of TMEM.
    const std::uint32_t start = upperHalf + 128u * (tile.palette & 15u);
    return {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(std::min(256u, tmemEnd - start))};
}

template <typename Cache>
void State::prepareFramebufferPairTextures(Workload& workload, FramebufferPair& pair, std::uint64_t& loadCursor,
                                           std::uint64_t& tileCursor, Cache& cache) {
    DrawData& data = workload.drawData;
    const std::uint64_t frame = workload.frameNumber;
    // Off when no enhancement configuration is attached.
    const bool fixULS = ext_.enhancementConfig != nullptr && ext_.enhancementConfig->reinterpretationFixULS;
    for (std::uint32_t j = 0; j < pair.projectionCount; ++j) {
        const Projection& projection = pair.projections[j];
        for (std::uint32_t c = 0; c < projection.drawCallCount; ++c) {
            const DrawCall& call = projection.drawCalls[c];
            // The sum is taken in 64 bits and clamped to the recorded operations, so a range
            // running past the end replays only what exists. A range the cursor has already passed
            // replays nothing.
            const std::uint64_t loadEnd = std::min<std::uint64_t>(std::uint64_t{call.loadIndex} + call.loadCount,
                                                                  data.loadOperations.size());
            // Loads are replayed into the RDP in recorded order, since later loads overwrite TMEM
            // written by earlier ones.
            for (; loadCursor < loadEnd; ++loadCursor) rdp.replayLoad(data.loadOperations[loadCursor]);
            const std::uint64_t tileEnd = std::min<std::uint64_t>(std::uint64_t{call.tileIndex} + call.tileCount,
                                                                  data.callTiles.size());
            // The same forward-only cursor over the call tiles, clamped the same way.
            for (; tileCursor < tileEnd; ++tileCursor) {
                DrawTile& d = data.callTiles[tileCursor];
                // Tiles not marked valid are skipped, but the cursor still consumes them.
                if (d.valid != 1) continue;
                if (d.usesTileCopy == 0) {
                    // A known hash only marks the cached texture as used in this frame at this
                    // sample size; nothing is uploaded.
                    if (d.texture != 0) {
                        textureManager.useTextureByHash(cache, frame, d.sampleWidth, d.sampleHeight, d.texture);
                    } else if (d.rawTMEM == 1) {
                        d.texture = textureManager.uploadRDRAM(*this, d.tile, cache, frame, 0, TextureManager::tmemSize,
                                                               d.sampleWidth, d.sampleHeight, d.tlutMode);
                    } else {
                        d.texture = textureManager.uploadTMEM(*this, d.tile, cache, frame, d.sampleWidth, d.sampleHeight,
                                                              d.tlutMode);
                    }
                    continue;
                }
                // For a tile-copy tile, texture already holds the source copy id; without
                // reinterpretation it is left as is.
                if (d.reinterpret != 1) continue;
                ReinterpretationKey key;
                key.texture = d.texture;
                key.copySiz = d.copySiz;
                key.copyFmt = d.copyFmt;
                // Defaults are unit UL scales, all-ones masks and zero shifts; only the shift case
                // below changes the S lane.
                key.ulScaleS = 1;
                key.ulScaleT = 1;
                key.texelMask[0] = 0xFFFFFFFF;
                key.texelMask[1] = 0xFFFFFFFF;
                // The rectangle's S step, read as an unsigned 16-bit s5.10 value.
                const auto f = static_cast<std::uint16_t>(call.rectDsdx);
                // Applies when the tile's texels are smaller than the copy's and the step is a
                // whole number of at least 2 texels per pixel: low 10 bits zero and a value of
                // 2048 or more.
                if (d.tile.siz < d.copySiz && (f & 0x3FF) == 0 && f > 2047) {
                    const std::uint32_t n = f >> 10;
                    // n is the step in texels; it must be a power of two, and uls must have its
                    // two low bits clear.
                    if ((n & (n - 1)) == 0 && (d.tile.uls & 3) == 0) {
                        // Example: uls 20 and step 0x1000 give n 4, column 5, shift 1 and mask
                        // 0xFFFFFFFC, which clears the low two bits of a texel index.
                        const std::uint32_t column = d.tile.uls / 4u;
                        key.texelShift[0] = column % n;
                        key.texelMask[0] = 0u - n;
                        // The shift count is positive because tile.siz < copySiz here. With
                        // copySiz 2 and siz 0 the bound is 4, so column 3 clears ulScaleS while
                        // column 5 keeps it.
                        if (fixULS && (1u << (d.copySiz - d.tile.siz)) >= column) key.ulScaleS = 0;
                    }
                }
                // Tiles with a TLUT mode add the hash of their palette range, so the same copy
                // read through different palettes gets distinct reinterpretations.
                if (d.tlutMode != 0) {
                    const auto [start, size] = paletteRange(d.tile);
                    key.paletteHash =
                        textureManager.uploadRDRAM(*this, TileDescriptor{}, cache, frame, start, size, 0, 0, 0);
                }
                // Identical keys map to one reinterpreted copy for as long as the manager's map
                // keeps the digest.
                const std::uint64_t digest = key.hash();
                auto found = framebufferManager.reinterpretations().find(digest);
                if (found != framebufferManager.reinterpretations().end()) {
                    d.texture = found->second;
                    continue;
                }
                // The destination copy is reserved at the source copy's size.
                const std::uint64_t id = framebufferManager.reserveTileCopy(d.copyWidth, d.copyHeight);
                FramebufferOperation::ReinterpretTileFields fields;
                fields.srcTileCopyId = d.texture;
                fields.srcSiz = d.copySiz;
                fields.srcFmt = d.copyFmt;
                fields.dstTileCopyId = id;
                fields.dstSiz = d.tile.siz;
                fields.dstFmt = d.tile.fmt;
                fields.ulScaleS = key.ulScaleS;
                fields.ulScaleT = key.ulScaleT;
                std::copy_n(key.texelShift, 2, fields.texelShift);
                std::copy_n(key.texelMask, 2, fields.texelMask);
                fields.tlutHash = key.paletteHash;
                fields.tlutFormat = d.tlutMode;
                // The operation goes onto the pair's start operations; the tile's texture then
                // names the destination copy.
                pair.startOperations.push_back(FramebufferOperation::reinterpretTile(fields));
                // Recording the digest lets later tiles with the same key take the hit path above.
                framebufferManager.reinterpretations()[digest] = id;
                d.texture = id;
            }
        }
    }
}

}  // namespace Lumora
