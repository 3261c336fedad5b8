/*
 * Gathers RDP and RSP state into the pending draw call and records that call in the current
 * workload. changedAttributes holds one bit per DrawAttribute. applyChangedAttributes copies only
 * the marked state into drawCall, and rebuilds tile records when combiner, texture or other-mode
 * state changed. submitIfChanged flushes when any bit is set. flush adds the call to the last
 * projection of the current framebuffer pair and resets its per-call fields. rebuildTiles and
 * buildTile append tile records to the workload's draw data and look up framebuffers a tile may
 * read. beginHashGroup and endHashGroup flush at each group boundary.
 */
#include <algorithm>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/combiner.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/draw_tiles.hpp"
#include "lumora/interpreter/shader_flags.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t tlutBits = 0xC000;
constexpr std::uint32_t pointLightingBit = 0x00400000;

bool isRGBA32(const TileDescriptor& tile) { return tile.siz == 3 && tile.fmt == 0; }

template <typename T, std::size_t N>
void copyInto(const std::array<T, N>& source, T* destination, std::size_t count) {
    std::copy_n(source.begin(), std::min(count, N), destination);
}

}  // namespace

bool State::submitIfChanged() {
    // Returns true after calling flush even when flush records nothing because the call has no
    // triangles.
    if (changedAttributes == 0) return false;
    flush();
    return true;
}

void State::flush() {
    // Calls without triangles are never recorded, so their state simply carries over to the next
    // call.
    if (drawCall.triangleCount == 0) return;
    Workload& workload = currentWorkload();
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];

    // The RSP masks are taken at flush time, so later RSP changes do not reach calls already
    // recorded.
    drawCall.microcodeFlag = rsp.noNearClipping;
    drawCall.cullMask = rsp.cullBothMask;
    drawCall.smoothShadingMask = rsp.shadingSmoothMask;
    drawCall.attributesChanged = changedAttributes;
    // The workload counter post-increments, giving each recorded call a distinct index in
    // recording order.
    drawCall.callIndex = static_cast<std::int32_t>(workload.drawCallCount++);
    pair.addGroupToLastProjection(drawCall);
    Projection& projection = pair.projections[pair.projectionCount - 1];

    // Only inside a hash group: the first call records where it landed (pair, last projection,
    // last call slot), and each call bumps the count.
    if (hashGroup.hash != 0) {
        if (hashGroup.callCount == 0) {
            hashGroup.framebufferPairIndex = static_cast<std::int32_t>(workload.framebufferPairCount) - 1;
            hashGroup.projectionIndex = pair.projectionCount - 1;
            hashGroup.callIndex = static_cast<std::int32_t>(projection.drawCallCount) - 1;
        }
        ++hashGroup.callCount;
    }
    if (collectLights != 0) collectDrawLights(projection);

    // Rect mode 2 stops index counting and mode 1 starts it, neither adding indices. Otherwise,
    // while counting is on, each triangle adds 3 indices; e.g. 10 triangles add 30.
    if (rsp.vertexRectMode == 2) {
        extended.indexCounting = 0;
    } else if (rsp.vertexRectMode == 1) {
        extended.indexCounting = 1;
    } else if (extended.indexCounting == 1) {
        workload.extendedIndexCount += 3 * static_cast<std::uint32_t>(drawCall.triangleCount);
    }

    // Resetting loadCount here lets the next rebuildTiles count only loads added after this call.
    drawCall.triangleCount = 0;
    drawCall.minWorldMatrix = 0xFFFF;
    drawCall.maxWorldMatrix = 0;
    drawCall.rectDsdx = 0;
    drawCall.rectDtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
}

void State::collectDrawLights(Projection& projection) const {
    // Point lights are skipped only when point-lighting bit 0 is set and the top geometry mode has
    // pointLightingBit.
    const bool skipPointLights =
        (rsp.pointLighting & 1) != 0 && (rsp.geometryModeStack[rsp.geometryModeStackSize - 1] & pointLightingBit) != 0;
    // The light count comes from a display list; the ambient light needs the slot after it.
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(rsp.lightCount, 0, RSP::lightSlots - 1));
    for (std::size_t i = 0; i < count; ++i) projection.lightEstimate.addDirectional(rsp.lights[i], skipPointLights);
    projection.lightEstimate.addAmbient(rsp.lights[count]);
}

void State::applyChangedAttributes() {
    const auto changed = [this](std::uint32_t bit) { return (changedAttributes >> bit & 1u) != 0; };
    if (changed(DrawAttribute::Combine)) {
        const std::uint64_t combine = rdp.combineStack.current();
        // Only the low 24 bits of the lower combine word are kept.
        drawCall.ccL = static_cast<std::uint32_t>(combine) & 0xFFFFFF;
        drawCall.ccH = static_cast<std::uint32_t>(combine >> 32);
    }
    if (changed(DrawAttribute::OtherMode)) {
        drawCall.omL = rdp.otherModeLow;
        drawCall.omH = rdp.otherModeHigh;
    }
    if (changed(DrawAttribute::GeometryMode)) drawCall.geometryMode = rsp.geometryModeStack[rsp.geometryModeStackSize - 1];
    if (changed(DrawAttribute::PrimColor)) {
        copyInto(rdp.primStack.current().color, drawCall.primColor, 4);
        copyInto(rdp.primStack.current().lod, drawCall.primLOD, 2);
    }
    if (changed(DrawAttribute::PrimDepth)) copyInto(rdp.primDepthStack.current(), drawCall.primDepth, 2);
    if (changed(DrawAttribute::EnvColor)) copyInto(rdp.envStack.current(), drawCall.envColor, 4);
    if (changed(DrawAttribute::FogColor)) copyInto(rdp.fogStack.current(), drawCall.fogColor, 4);
    if (changed(DrawAttribute::FillColor)) drawCall.fillColor = rdp.fillStack.current();
    if (changed(DrawAttribute::BlendColor)) copyInto(rdp.blendStack.current(), drawCall.blendColor, 4);
    if (changed(DrawAttribute::Convert)) copyInto(rdp.convertK, drawCall.convertK, 6);
    if (changed(DrawAttribute::Key)) {
        copyInto(rdp.keyCenter, drawCall.keyCenter, 4);
        copyInto(rdp.keyScale, drawCall.keyScale, 4);
    }
    if (changed(DrawAttribute::Scissor)) {
        const ScissorEntry& scissor = rdp.scissorStack.current();
        drawCall.scissor = scissor.rect;
        drawCall.scissorMode = scissor.mode;
        drawCall.scissorLeftOrigin = scissor.leftOrigin;
        drawCall.scissorRightOrigin = scissor.rightOrigin;
    }
    // Must come after the combine and other-mode copies above, since rebuildTiles reads
    // drawCall.ccL, ccH, omL and omH.
    if (changed(DrawAttribute::Combine) || changed(DrawAttribute::Texture) || changed(DrawAttribute::OtherMode)) {
        rebuildTiles(currentWorkload());
    }
    // Light collection is enabled only while the RSP has at least one light.
    if (changed(DrawAttribute::Lights)) collectLights = rsp.lightCount > 0 ? 1 : 0;
    if (changed(DrawAttribute::Extended)) {
        drawCall.vertexRectMode = rsp.vertexRectMode;
        drawCall.extendedVertex = rsp.vertexRectIndex;
    }
    if (changed(DrawAttribute::ExtendedRDPFlags)) drawCall.extendedRDPFlags = rdp.extendedFlags;
    // Clearing the bits makes the next call copy only state changed after this point.
    changedAttributes = 0;
}

void State::rebuildTiles(Workload& workload) {
    std::uint32_t count = 0;
    // With texture LOD the tile count comes from lodTileCount. Otherwise it is 2 when the combiner
    // uses texel 1, 1 when it uses only texel 0, and 0 when it uses neither.
    if ((drawCall.omH & otherModeTextureLODBit) != 0) {
        count = drawCall.lodTileCount;
    } else {
        const CombinerWords combiner{drawCall.ccL, drawCall.ccH};
        const std::uint64_t otherMode = drawCall.omL | (std::uint64_t{drawCall.omH} << 32);
        if (combinerUsesTexel(combiner, otherMode, 1, false)) {
            count = 2;
        } else if (combinerUsesTexel(combiner, otherMode, 0, false)) {
            count = 1;
        }
    }
    DrawData& data = workload.drawData;
    // The call's tiles start at the old end of the shared lists, and both lists grow together so
    // one index addresses both.
    drawCall.tileIndex = static_cast<std::uint32_t>(data.rdpTiles.size());
    drawCall.tileCount = count;
    data.rdpTiles.resize(drawCall.tileIndex + count);
    data.callTiles.resize(drawCall.tileIndex + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // RDP tile numbers wrap at 8, e.g. firstTile 7 with two tiles builds tiles 7 and 0.
        buildTile(workload, drawCall.tileIndex + i, static_cast<std::uint8_t>((drawCall.firstTile + i) & 7));
    }

    const auto loads = static_cast<std::uint32_t>(data.loadOperations.size());
    // Adds loads appended since the last rebuild. E.g. rebuiltLoadCount 4, 6 loads now and
    // loadCount 0 give loadCount 2 and loadIndex 4. A later rebuild at 7 loads gives 3 and 4.
    drawCall.loadCount += loads - workload.rebuiltLoadCount;
    drawCall.loadIndex = loads - drawCall.loadCount;
    workload.rebuiltLoadCount = loads;
}

void State::buildTile(Workload& workload, std::uint32_t slot, std::uint8_t rdpTile) {
    const TileDescriptor& tile = rdp.tiles[rdpTile];
    DrawTile& drawTile = workload.drawData.callTiles[slot];
    RDPTile& gpuTile = workload.drawData.rdpTiles[slot];
    // A tile with zero line length is marked invalid and every other field of its slot is left as
    // it was.
    if (tile.line == 0) {
        drawTile.valid = 0;
        return;
    }
    const bool rgba32 = isRGBA32(tile);
    drawTile.valid = 1;
    drawTile.tile = tile;
    drawTile.reinterpret = 0;
    drawTile.copySiz = 0;
    drawTile.copyFmt = 0;
    drawTile.tlutMode = drawCall.omH & tlutBits;
    drawTile.texcoordBounds.reset();
    drawTile.rowTexels = static_cast<std::uint16_t>(tile.line << ((rgba32 ? 5 : 4) - (tile.siz & 3)));
    drawTile.sampleWidth = tileSampleSize(tile.cms, tile.masks, tile.uls, tile.lrs);
    drawTile.sampleHeight = tileSampleSize(tile.cmt, tile.maskt, tile.ult, tile.lrt);
    const bool fullTMEM = drawTile.tlutMode == 0 && !rgba32;
    const std::uint32_t need = tileSampleBytes(tile, drawTile.sampleWidth, drawTile.sampleHeight);
    // The byte limit is 4096 for tiles without TLUT that are not RGBA32 and 2048 otherwise;
    // needing more marks the tile as raw TMEM.
    drawTile.rawTMEM = need > (fullTMEM ? 4096u : 2048u) ? 1 : 0;
    gpuTile = makeRDPTile(tile, drawCall.textureEnabled != 0);

    // The search range runs from first for need/8 words. If that passes base (256 for RGBA32, 512
    // otherwise), the search starts at 0 and ends at base.
    const std::uint32_t base = rgba32 ? 256 : 512;
    const std::uint32_t first = fullTMEM ? tile.tmem : tile.tmem & 0xFF;
    const std::uint32_t end = first + (need >> 3);
    const FramebufferLoadResult source =
        framebufferManager.findFramebufferForLoad(end <= base ? first : 0, std::min(end, base), drawTile.rowTexels,
                                                  tile.siz, tile.fmt, drawTile.tlutMode != 0, tile.palette);
    drawTile.readsFramebuffer = source.readsFramebuffer;
    // emulatorConfig must be set here. The GPU copy path returns early, so it never sets the
    // pair's RAM-copy flag and uses native sampler 0.
    if (ext_.emulatorConfig->copyWithGPU && source.copyWidth != 0) {
        drawTile.usesTileCopy = 1;
        drawTile.texture = source.tileCopyId;
        drawTile.copyWidth = static_cast<std::uint16_t>(source.copyWidth);
        drawTile.copyHeight = static_cast<std::uint16_t>(source.copyHeight);
        // A copy is reinterpreted whenever a TLUT mode is active or the framebuffer search asks
        // for it.
        drawTile.reinterpret = drawTile.tlutMode != 0 || source.reinterpret != 0 ? 1 : 0;
        drawTile.copySiz = source.copySiz;
        drawTile.copyFmt = source.copyFmt;
        gpuTile.nativeSampler = 0;
        return;
    }
    drawTile.usesTileCopy = 0;
    drawTile.texture = rdp.tileReplacementHashes[rdpTile];
    // Reading a framebuffer without a tile copy needs the current pair copied to RAM.
    if (drawTile.readsFramebuffer != 0) {
        workload.framebufferPairs[workload.currentFramebufferPairIndex()].needsRAMCopy = 1;
    }
    gpuTile.nativeSampler = nativeSampler(tile);
}

void State::beginHashGroup(std::uint64_t hash) {
    // Repeating the current hash does nothing; a new hash first flushes the pending call so it
    // counts toward the previous group.
    if (hash == hashGroup.hash) return;
    flush();
    hashGroup.callCount = 0;
    hashGroup.hash = hash;
}

void State::endHashGroup() {
    // The flush runs before the push so a last pending call is counted; groups that recorded no
    // calls are dropped.
    if (hashGroup.hash == 0) return;
    flush();
    if (hashGroup.callCount != 0) currentWorkload().hashGroups.push_back(hashGroup);
    hashGroup.hash = 0;
}

}  // namespace Lumora
