/*
 * Finishes a workload once display lists are processed and passes it on for presenting. fullSync
 * flushes pending RAM writes and the open call, closes the last pair, and checks tile records. It
 * computes shader flags and parameters per call and uploads draw data when a device exists. It
 * then renders framebuffers to RAM or prepares pair textures, waits for the uploaders, evicts
 * textures, assigns materials and advances the workload queue. Last it begins the next workload,
 * marks RSP records changed and restores extended defaults. prepareWorkloadForPresent picks the VI
 * framebuffer a workload shows.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state_pair_textures.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/draw_tiles.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/shader_flags.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

constexpr std::uint8_t clampBit = 2;
constexpr std::uint32_t fillCycle = 3;

// An axis counts as clamped when its mode has the clamp bit or its mask is 0.
bool clamped(std::uint8_t cm, std::uint8_t mask) { return (cm & clampBit) != 0 || mask == 0; }

// Texels one axis of a tile samples, from the coordinates its draws used.
std::int64_t sampledExtent(std::int32_t low, std::int32_t high, bool used, std::uint8_t shift, std::uint16_t ul,
                           std::uint16_t lr, std::uint8_t cm, std::uint8_t mask) {
    // Unused axes start from the full 32-bit range, so only clamping and the mask can bound them.
    std::int64_t first = std::numeric_limits<std::int32_t>::min();
    std::int64_t last = std::numeric_limits<std::int32_t>::max();
    if (used) {
        const float factor = tileShiftFactor(shift);
        // ul >> 2 drops the fractional bits of the tile origin before it is subtracted.
        first = static_cast<std::int64_t>(std::trunc(factor * static_cast<float>(low))) - (ul >> 2);
        last = static_cast<std::int64_t>(std::ceil(factor * static_cast<float>(high))) - (ul >> 2);
    }
    if (clamped(cm, mask)) {
        first = std::max<std::int64_t>(first, 0);
        // E.g. uls 0 and lrs 124 cap the extent at (124 + 3) >> 2 = 31.
        last = std::min<std::int64_t>(last, (static_cast<std::int64_t>(lr) - ul + 3) >> 2);
    }
    if (mask == 0) return last;
    const std::int64_t period = std::int64_t{1} << std::min<std::uint8_t>(mask, 15);
    // A wrapping mask bounds the extent by its period, e.g. mask 5 and last 40 give min(32, 40) =
    // 32; a negative first texel wraps, so the full period is used.
    return first < 0 ? period : std::min(period, last);
}

Material defaultMaterial(std::uint32_t omL, std::uint32_t mask) {
    Material m;
    // memcpy stores each float's bit pattern into a 32-bit attribute word.
    const auto set = [&m](std::size_t word, float value) { std::memcpy(&m.attributes[word], &value, sizeof(value)); };
    for (std::size_t w : {3, 5, 13, 14, 17}) set(w, 1.0f);
    for (std::size_t w : {9, 10, 11}) set(w, 0.5f);
    set(12, 5.0f);
    m.attributes[21] = 0xFFFFFFFF;
    // When omL bits 10–11 are both set, words 15 and 16 get 0.02. Otherwise, when omL bits 4–5 are
    // both clear, words 18–20 become 1.0 and word 21 is cleared.
    if (((omL >> 10) & 3) == 3) {
        set(15, 0.02f);
        set(16, 0.02f);
    } else if ((omL & 0x30) == 0) {
        for (std::size_t w : {18, 19, 20}) set(w, 1.0f);
        m.attributes[21] = 0;
    }
    // The mask passed in is kept, so callers can carry an earlier mask across the reset.
    m.mask = mask;
    return m;
}

// Calls f(pair index, projection index, call index, pair, projection, call) for every draw call
// of the workload in order.
template <typename F>
void forEachDrawCall(Workload& workload, F&& f) {
    for (std::uint32_t p = 0; p < workload.framebufferPairCount; ++p) {
        FramebufferPair& pair = workload.framebufferPairs[p];
        for (std::uint32_t j = 0; j < pair.projectionCount; ++j) {
            Projection& projection = pair.projections[j];
            for (std::uint32_t c = 0; c < projection.drawCallCount; ++c) f(p, j, c, pair, projection, projection.drawCalls[c]);
        }
    }
}

}  // namespace

// Adjusts each valid tile record once all calls are recorded: messages appear only in developer
// mode. Only tile copies and raw-TMEM tiles are measured from their texcoord bounds.
void State::checkTiles(Workload& workload) {
    const bool developer = ext_.userConfig != nullptr && ext_.userConfig->developerMode;
    std::vector<DrawTile>& tiles = workload.drawData.callTiles;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        DrawTile& d = tiles[k];
        if (d.valid != 1) continue;
        const TileDescriptor& t = d.tile;
        const auto index = static_cast<std::uint32_t>(k);
        // The message index is the tile's position in the workload's tile list.
        if (developer && clamped(t.cms, t.masks) && t.uls > t.lrs) {
            workload.addTileMessage("Texture tile #" + std::to_string(index) +
                                        ": The tile uses horizontal clamp, but the left coordinate is a higher value than "
                                        "the right coordinate. Only one column of pixels can be used.",
                                    index);
        }
        if (developer && clamped(t.cmt, t.maskt) && t.ult > t.lrt) {
            workload.addTileMessage("Texture tile #" + std::to_string(index) +
                                        ": The tile uses vertical clamp, but the top coordinate is a higher value than the "
                                        "bottom coordinate. Only one row of pixels can be used.",
                                    index);
        }
        if (d.usesTileCopy == 0 && d.rawTMEM == 0) continue;
        const FixedRect& bounds = d.texcoordBounds;
        const std::int64_t width =
            sampledExtent(bounds.ulx, bounds.lrx, bounds.ulx < bounds.lrx, t.shifts, t.uls, t.lrs, t.cms, t.masks);
        const std::int64_t height =
            sampledExtent(bounds.uly, bounds.lry, bounds.uly < bounds.lry, t.shiftt, t.ult, t.lrt, t.cmt, t.maskt);
        if (d.usesTileCopy != 0) {
            // A tile copy is kept only when both measured extents fit inside it; then raw TMEM is
            // cleared and the tile needs no further checks.
            if (width > d.copyWidth || height > d.copyHeight) {
                d.usesTileCopy = 0;
            } else {
                d.rawTMEM = 0;
                continue;
            }
        }
        if (d.rawTMEM == 0) continue;
        // Very large sample sizes are replaced by the measured extents (clamped to 16 bits), and
        // the TMEM limit is tested again with them.
        if (d.sampleWidth > 4096 || d.sampleHeight > 4096) {
            d.sampleWidth = static_cast<std::uint16_t>(std::clamp<std::int64_t>(width, 0, 0xFFFF));
            d.sampleHeight = static_cast<std::uint16_t>(std::clamp<std::int64_t>(height, 0, 0xFFFF));
            const bool fullTMEM = d.tlutMode == 0 && !(t.fmt == 0 && t.siz == 3);
            d.rawTMEM = tileSampleBytes(t, d.sampleWidth, d.sampleHeight) > (fullTMEM ? 4096u : 2048u) ? 1 : 0;
        }
        if (developer && d.rawTMEM == 1) {
            workload.addTileMessage("Texture tile #" + std::to_string(index) +
                                        ": The tile can sample more bytes than what TMEM can hold due to using a big mask "
                                        "or big clamp coordinates. Unable to provide a fast path for texture sampling.",
                                    index);
        }
    }
}

void State::describeDrawCalls(Workload& workload) {
    DrawData& data = workload.drawData;
    const UserConfiguration* user = ext_.userConfig;
    // Settings missing from absent configurations keep ShaderFlagSettings' defaults.
    ShaderFlagSettings settings;
    if (user != nullptr) {
        settings.threePointFiltering = user->threePointFiltering;
        settings.upscale2D = static_cast<std::uint32_t>(user->upscale2D);
    }
    settings.scaleLOD = ext_.enhancementConfig != nullptr && ext_.enhancementConfig->scaleLOD;
    // Specialised shaders draw into render targets of the library's colour format.
    settings.highPrecision = ext_.shaderLibrary != nullptr && ext_.shaderLibrary->usesHDR != 0;
    settings.sampleCountLog2 = sampleCountLog2;
    const bool developer = user != nullptr && user->developerMode;

    // Face and raw index cursors start at their upload ranges; the raw start is the float range
    // start divided by 4.
    auto faceStart = static_cast<std::uint32_t>(data.uploadRanges[DrawData::faceIndicesRange].start);
    auto rawStart = static_cast<std::uint32_t>(data.uploadRanges[DrawData::triPosFloatsRange].start / 4);
    forEachDrawCall(workload, [&](std::uint32_t p, std::uint32_t j, std::uint32_t c, FramebufferPair& pair,
                                  Projection& projection, DrawCall& call) {
        call.interpolationEnabled = 1;
        // Each triangle takes 3 indices: 3D calls advance the face cursor and other calls the raw
        // cursor.
        const auto indices = static_cast<std::uint32_t>(3 * call.triangleCount);
        if (projection.is3D()) {
            call.faceIndicesStart = faceStart;
            faceStart += indices;
        } else {
            call.rawIndexStart = rawStart;
            rawStart += indices;
        }
        // The call's tiles index both lists; one that ends inside its range leaves it untextured.
        const std::uint64_t tilesEnd = std::uint64_t{call.tileIndex} + call.tileCount;
        const bool haveTiles =
            call.tileCount > 0 && tilesEnd <= data.callTiles.size() && tilesEnd <= data.rdpTiles.size();
        const DrawTile* tiles = haveTiles ? &data.callTiles[call.tileIndex] : nullptr;
        const RDPTile* gpuTiles = haveTiles ? &data.rdpTiles[call.tileIndex] : nullptr;
        // Flags are computed from a copy, so zeroing tileCount for out-of-range tiles leaves the
        // recorded call unchanged.
        DrawCall described = call;
        if (!haveTiles) described.tileCount = 0;
        std::uint32_t flags = shaderFlags(described, projection.type == Projection::Rectangle, projection.is3D(),
                                          tiles, gpuTiles, settings);
        for (std::uint32_t t = 0; t < described.tileCount; ++t) {
            // Bit 8 is set when any of the call's tiles still needs raw TMEM after checkTiles.
            if (tiles[t].rawTMEM != 0) flags |= 1u << 8;
            if (tiles[t].readsFramebuffer == 1 && tiles[t].usesTileCopy == 0) pair.needsRAMCopy = 1;
        }
        call.renderParams = {call.ccL, call.ccH, call.omL, call.omH, flags};
        // Calls in the fill cycle type are never submitted to the shader cache.
        if (ext_.rasterShaderCache != nullptr && ((call.omH >> 20) & 3) != fillCycle) {
            ext_.rasterShaderCache->submit({call.ccL, call.ccH, call.omL, call.omH, flags});
        }
        if (developer && blenderPath(call.omL, call.omH).unsupported) {
            workload.addMessage(WorkloadMessage::DrawCall,
                                "Unable to provide a fast rendering path for blender with non-standard behavior. "
                                "The render mode might not be intentional.",
                                p, j, c);
        }

        RDPParams params;
        std::copy_n(call.primColor, 4, params.primColor);
        std::copy_n(call.primLOD, 2, params.primLOD);
        std::copy_n(call.primDepth, 2, params.primDepth);
        std::copy_n(call.envColor, 4, params.envColor);
        std::copy_n(call.fogColor, 4, params.fogColor);
        std::copy_n(call.blendColor, 4, params.blendColor);
        // Only three of the four key centre and key scale values reach the parameters.
        std::copy_n(call.keyCenter, 3, params.keyCenter);
        std::copy_n(call.keyScale, 3, params.keyScale);
        std::copy_n(call.convertK, 6, params.convertK);
        // Threshold alpha compare against the blend alpha, which the shader reads as 0.
        if ((call.omL & 0x3003) == 0x2001) params.blendColor[3] = 0.0f;
        // One parameter record and one render-parameter record are pushed per call in walk order,
        // so their indices follow the same pair, projection and call order.
        data.rdpParams.push_back(params);
        data.renderParams.push_back(call.renderParams);
    });
}

void State::assignMaterials(Workload& workload) {
    forEachDrawCall(workload, [this, &workload](std::uint32_t, std::uint32_t, std::uint32_t, FramebufferPair&,
                                                Projection&, DrawCall& call) {
        // Each call restarts from the default material for its omL, keeping its mask, before
        // presets apply; materials are pushed in the same walk order.
        call.material = defaultMaterial(call.omL, call.material.mask);
        applyDrawCallPresets(workload, call);
        workload.drawData.materials.push_back(call.material);
    });
}

void State::fullSync() {
    // Pending RAM writes go first, and the open call is flushed before closing the pair so it
    // lands in that pair.
    flushPendingRAMWrites(false);
    flush();
    endFramebufferPair(static_cast<std::uint32_t>(FlushReason::ProcessedAllDisplayLists));
    Workload& workload = currentWorkload();
    // Operations still pending had no open pair to receive them; a pair is made from the current
    // colour image when the workload has none.
    if (!pendingOperations.empty() || !pendingDiscards.empty()) {
        if (workload.framebufferPairCount == 0) {
            workload.addFramebufferPair(rdp.colorImage.address, rdp.colorImage.fmt, rdp.colorImage.siz, rdp.colorImage.width,
                                        rdp.depthImageAddress);
        }
        FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
        pair.startOperations.insert(pair.startOperations.end(), pendingOperations.begin(), pendingOperations.end());
        pair.discards.insert(pair.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
        pendingOperations.clear();
        pendingDiscards.clear();
    }
    workload.ditherNoiseStrength = extended.ditherNoiseStrength;
    workload.extendedOffset[0] = extended.offset[0];
    workload.extendedOffset[1] = extended.offset[1];
    workload.extendedOffsetWord = 0;

    // checkTiles must run first, since describeDrawCalls reads the rawTMEM and usesTileCopy values
    // it may clear.
    checkTiles(workload);
    describeDrawCalls(workload);
    DrawData& data = workload.drawData;
    data.gpuTiles.resize(data.callTiles.size());
    data.updateBufferCounts();
    const bool device = hasDevice();
    // An override of -1 follows the emulator configuration's renderToRAM (false without one); 0
    // turns RAM copies off and any other value on.
    const bool copyFrames = extended.ramCopyOverride == -1
                                ? ext_.emulatorConfig != nullptr && ext_.emulatorConfig->renderToRAM
                                : extended.ramCopyOverride != 0;
    // Rendering to RAM needs the State's own renderer, which set-up makes with the device.
    const bool renderToRAM = device && copyFrames && framebufferRenderer != nullptr && commonSets != nullptr &&
                             renderFramebufferManager != nullptr && ext_.rasterShaderCache->getUber() != nullptr;
    if (device) uploadDrawData(workload);
    if (renderToRAM) commonSets->bindWorkload(data, workload.drawBuffers, 0.0f, 1.0f);
    // The cursors are read before updateBufferStarts recomputes the range starts.
    std::uint64_t loadCursor = data.uploadRanges[DrawData::loadOperationsRange].start;
    std::uint64_t tileCursor = data.uploadRanges[DrawData::rdpTilesRange].start;
    data.updateBufferStarts();
    if (device && ext_.rasterShaderCache->getUber() != nullptr) ext_.rasterShaderCache->getUber()->waitForPipelineCreation();

    // When copyFrames is set but renderToRAM is not, neither this path nor the texture path below
    // runs.
    if (renderToRAM) renderFramebuffersToRAM(workload, loadCursor, tileCursor);
    if (device && !copyFrames) {
        for (std::uint32_t p = 0; p < workload.framebufferPairCount; ++p) {
            prepareFramebufferPairTextures(workload, workload.framebufferPairs[p], loadCursor, tileCursor,
                                           *ext_.textureCache);
        }
        copyUploads();
        ext_.textureCache->waitForGPUUploads();
    }
    // The workload goes on from here: the uploaders' threads must be done with its staging
    // buffers and arrays, whether or not this sync recorded copies from them.
    if (device) {
        ext_.drawDataUploaders[0]->waitForIdle();
        ext_.drawDataUploaders[1]->waitForIdle();
        evictTextures();
    }
    if (renderToRAM) {
        // The lock release and renderer advance run only on the render-to-RAM path.
        ext_.textureCache->decrementLock();
        framebufferRenderer->advanceFrame();
    }
    if (copyFrames) {
        // After a RAM copy, RAM hashes are refreshed and RAM is checked before the next display
        // list.
        framebufferManager.updateRAMHashes(rdram_);
        checkRAMBeforeNextList = 1;
    }

    // A frame-rate override of -1 falls back to the rate measured from VI history.
    workload.gameRate = extended.frameRateOverride != -1 ? static_cast<std::uint16_t>(extended.frameRateOverride)
                                                         : viHistory.frameRate();
    if (currentVI.isVisible()) workload.viSize = currentVI.viewRectangle();
    if (displayListTimer.running()) displayListTimer.end();
    displayListTimer.log();
    // The write index is taken before the queue advances, so it names the workload finished here.
    lastWorkloadIndex = ext_.workloadQueue->writeIndex();
    if (ext_.userConfig != nullptr && ext_.userConfig->developerMode) inspect();
    appendLightPresets(workload);
    assignMaterials(workload);

    prepareWorkloadForPresent(workload, false);
    ext_.workloadQueue->advanceToNextWorkload();
    displayListTimer.clear();
    displayListTimer.start();
    presentEarly(workload);
    // The next workload begins with the current frame counter, which only then increments.
    currentWorkload().begin(frameCounter);
    ++frameCounter;

    // The next workload holds none of this one's records: each is pushed again before the
    // first vertex that needs it.
    rsp.projectionChanged = 1;
    rsp.modelViewProjectionChanged = 1;
    rsp.fogChanged = 1;
    rsp.lightsChanged = 1;
    rsp.lookAtChanged = 1;
    // Framebuffer tracking and extended state are reset so nothing from this frame carries into
    // the next workload's display lists.
    framebufferManager.resetForNextFlush();
    framebufferManager.resetTracking();
    disableExtendedOpcode();
    restoreExtendedDefaults();
}

// True only when the device, graphics worker, both uploaders, shader cache and texture cache are
// all set.
bool State::hasDevice() const {
    return ext_.device != nullptr && ext_.framebufferGraphicsWorker != nullptr && ext_.drawDataUploaders[0] != nullptr &&
           ext_.drawDataUploaders[1] != nullptr && ext_.rasterShaderCache != nullptr && ext_.textureCache != nullptr;
}

void State::uploadDrawData(Workload& workload) {
    DrawData& data = workload.drawData;
    DrawBuffers& buffers = workload.drawBuffers;
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    // Draw data goes through uploader 0, output buffers grow to the world index count and the
    // extended index count, and transforms go through uploader 1.
    buffers.uploadDrawData(data, worker, *ext_.drawDataUploaders[0]);
    buffers.growOutputBuffers(*ext_.device, static_cast<std::uint32_t>(data.worldIndices.size()),
                              workload.extendedIndexCount);
    // Making the transform uploader's buffers binds memory that the draw-data uploader's thread
    // may be mapping: the device's memory must not be used by both at once.
    ext_.drawDataUploaders[0]->waitForIdle();
    buffers.uploadTransforms(data, worker, *ext_.drawDataUploaders[1]);
}

void State::copyUploads() {
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    BufferUploader* uploaders[] = {ext_.drawDataUploaders[0], ext_.drawDataUploaders[1]};
    // A single command list holds, for each uploader in turn, the buffer adds, then the
    // dirty-range copies, then the resizable buffers. The uploaders' threads are waited on before
    // the list runs, and the CPU then waits for it to finish.
    worker->commandList->begin();
    for (BufferUploader* uploader : uploaders) uploader->addBuffer(worker);
    for (BufferUploader* uploader : uploaders) uploader->commandListCopyDirtyRanges(worker);
    for (BufferUploader* uploader : uploaders) uploader->addResizableBuffer(worker);
    worker->commandList->end();
    for (BufferUploader* uploader : uploaders) uploader->waitForIdle();
    worker->execute();
    worker->wait();
}

void State::evictTextures() {
    // The hash list is cleared first, so the texture manager only removes hashes evicted by this
    // call, and only when eviction reports any.
    evictedHashes_.clear();
    if (ext_.textureCache->evict(frameCounter, evictedHashes_)) textureManager.removeHashes(evictedHashes_);
}

void State::restoreExtendedDefaults() {
    // Extended values and the RSP and RDP extended state return to their defaults.
    extended = ExtendedValues{};
    rsp.resetExtended();
    rdp.resetExtended();
}

void State::prepareWorkloadForPresent(Workload& workload, bool paused) {
    workload.id = ++lastWorkloadId;
    workload.presentId = lastPresentId;
    stampWorkload(workload);
    // A paused workload repeats the previous frame and skips the VI framebuffer search.
    workload.repeat = paused ? 1 : 0;
    if (paused) return;
    workload.showsVIFramebuffer = 0;
    workload.viFramebufferAddress = 0;
    bool drew = false;
    for (std::uint32_t i = 0; i < workload.framebufferPairCount; ++i) {
        if (!workload.framebufferPairs[i].colorArea.isEmpty()) drew = true;
    }
    bool anyEntry = false;
    std::uint32_t shownIndex = 0;
    // Each VI entry with a non-zero address stamps every drawn pair matching its address, width
    // and siz. Later or equal pair indices replace the shown address, e.g. matches at pairs 0 and
    // 2 show pair 2's address.
    for (VIFramebuffer& entry : viFramebuffers) {
        if (entry.address == 0) continue;
        anyEntry = true;
        for (std::uint32_t i = 0; i < workload.framebufferPairCount; ++i) {
            const FramebufferPair& pair = workload.framebufferPairs[i];
            if (pair.colorArea.isEmpty() || pair.colorAddress != entry.address || pair.colorWidth != entry.viewWidth ||
                pair.colorSiz != entry.siz) {
                continue;
            }
            entry.workloadId = workload.id;
            if (workload.showsVIFramebuffer == 0 || i >= shownIndex) {
                workload.showsVIFramebuffer = 1;
                workload.viFramebufferAddress = pair.colorAddress;
                shownIndex = i;
            }
        }
    }
    // Off-screen means VI entries exist and something was drawn, yet none of the drawing matched a
    // VI framebuffer.
    workload.offScreen = anyEntry && drew && workload.showsVIFramebuffer == 0 ? 1 : 0;
}

}  // namespace Lumora
