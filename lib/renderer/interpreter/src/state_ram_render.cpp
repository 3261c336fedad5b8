// The State's own rendering of a full sync's framebuffer pairs: on the framebuffer worker, at
// the console's resolution, into render targets of its own, with what each pair drew copied
// back into RDRAM so that the game's CPU code and the texture loads of later pairs find it
// there. The work is cut into batches before each pair whose textures need what earlier pairs
// drew. Addresses, widths and row counts come from display lists, so RDRAM is read and
// written only through the checked view.

#include <algorithm>
#include <span>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/interpreter/state_pair_textures.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

// Everything here is drawn at the console's own resolution.
constexpr float unitScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
// The siz every depth framebuffer is looked up with, whatever siz the pair reports.
constexpr std::uint8_t depthImageSiz = 2;
// The format passed for every depth upload and depth copy back to RDRAM.
constexpr std::uint32_t depthFormat = Framebuffer::depthWriterKind;

// Clamps negative edges to 0. For example, −3 becomes 0 and 7 stays 7.
std::uint32_t nonNegative(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

// Pixels per row copied for an area: the whole width, or up to the area's right edge when it
// covers fewer than two rows.
std::uint32_t areaCopyWidth(const FixedRect& area, std::uint32_t width) {
    // For example, with width 320, an area ending at row 5 copies 320 pixels, while one ending at
    // row 1 with right edge 100 copies 100.
    if (area.bottom(true) >= 2) return width;
    return std::min(nonNegative(area.right(true)), width);
}

}  // namespace

// Fills pair_ for one pair and returns false for an empty colour area. In that case pair_ is left
// as it was and must not be used.
bool State::resolvePairFramebuffers(std::uint32_t pairIndex) {
    const FramebufferPair& pair = currentWorkload().framebufferPairs[pairIndex];
    if (pair.colorArea.isEmpty()) return false;
    PairContext& c = pair_;
    // Reset first, so a pair without depth leaves the depth pointers null and the depth copy width
    // 0.
    c = PairContext{};
    // Rows 0 up to the area's bottom make up the image, even when the area starts lower down.
    c.imageHeight = nonNegative(pair.colorArea.bottom(true));
    c.copyWidth = areaCopyWidth(pair.colorArea, pair.colorWidth);
    // The framebuffer is looked up with the image's full width, whatever part of a row is copied.
    c.colorFramebuffer = &framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, c.imageHeight);
    // A pair that neither reads nor writes depth has no depth image, whatever its depth address.
    if (pair.depthRead != 0 || pair.depthWrite == 1) {
        // With an empty depth area, the depth framebuffer is still resolved and drawn with, but
        // depthCopyWidth stays 0, so nothing is copied back.
        if (!pair.depthArea.isEmpty()) c.depthCopyWidth = areaCopyWidth(pair.depthArea, pair.colorWidth);
        c.depthFramebuffer = &framebufferManager.get(pair.depthAddress, depthImageSiz, pair.colorWidth, c.imageHeight);
        c.depthFramebuffer->hasDepthTarget = 1;
    }
    // The copy starts at the area's top and runs to the image's last row.
    c.colorFirstRow = nonNegative(pair.colorArea.top(false));
    c.colorEndRow = c.imageHeight;
    if (c.depthCopyWidth != 0) {
        c.depthFirstRow = nonNegative(pair.depthArea.top(false));
        c.depthEndRow = nonNegative(pair.depthArea.bottom(true));
    }
    return true;
}

// Adds the render targets to pair_. Sizes only grow: a 320-wide framebuffer on a 640-wide target
// keeps 640, capped by maxDimension.
bool State::resolvePairRenderTargets(std::uint32_t pairIndex) {
    if (!resolvePairFramebuffers(pairIndex)) return false;
    PairContext& c = pair_;
    const Framebuffer& color = *c.colorFramebuffer;
    c.keyPair = RenderFramebufferKey{};
    c.keyPair.colorKey = RenderTargetKey(color.address, color.width, color.siz, RenderTarget::Color);
    c.colorTarget = renderTargetManager.get(c.keyPair.colorKey);
    // No target grows past the largest size the device makes.
    const auto limit = [](std::uint32_t size) { return std::min(size, RenderTarget::maxDimension); };
    // The result is the size the targets are resized to, not the framebuffer's own size.
    c.targetWidth = limit(std::max(color.width, c.colorTarget->width));
    c.targetHeight = limit(std::max(c.imageHeight, c.colorTarget->height));
    if (c.depthFramebuffer != nullptr) {
        const Framebuffer& depth = *c.depthFramebuffer;
        c.keyPair.depthKey = RenderTargetKey(depth.address, depth.width, depth.siz, RenderTarget::Depth);
        c.depthTarget = renderTargetManager.get(c.keyPair.depthKey);
        c.targetWidth = limit(std::max(c.targetWidth, c.depthTarget->width));
        c.targetHeight = limit(std::max(c.targetHeight, c.depthTarget->height));
    }
    return true;
}

// With matchDepthToColor, each recorded depth target takes its colour partner's size, since
// targets are drawn as pairs.
void State::resizePendingTargets(bool matchDepthToColor) {
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    if (matchDepthToColor) {
        for (const auto& [color, depth] : depthPairs_) {
            if (depth->resize(worker, color->width, color->height)) resizedTargets_.insert(depth);
        }
    }
    // A recreated target's cached framebuffers would still draw into its destroyed texture.
    for (RenderTarget* target : resizedTargets_) renderFramebufferManager->destroyAllWithRenderTarget(target);
    // Cleared so that a later call does not destroy the same framebuffers again.
    resizedTargets_.clear();
}

// First pass: sizes every pair's targets. Second pass: records the pairs in batches, ending one
// before each pair that needs a RAM copy. Both cursors are read and advanced for the caller.
void State::renderFramebuffersToRAM(Workload& workload, std::uint64_t& loadCursor, std::uint64_t& tileCursor) {
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    // The per-sync lists and batch state start empty on each call.
    resizedTargets_.clear();
    depthPairs_.clear();
    batches_ = RAMBatches{};
    // Both cursors start where the caller's tile upload stopped, so only tiles added during this
    // sync are resolved.
    batches_.tileUploadCursor = tileCursor;
    batches_.tileCursor = tileCursor;

    for (std::uint32_t k = 0; k < workload.framebufferPairCount; ++k) {
        if (!resolvePairRenderTargets(k)) continue;
        PairContext& c = pair_;
        // The framebuffers' change records are collapsed before any batch is recorded.
        c.colorFramebuffer->changes.collapse();
        if (c.depthFramebuffer != nullptr) c.depthFramebuffer->changes.collapse();
        if (c.colorTarget->resize(worker, c.targetWidth, c.targetHeight)) {
            resizedTargets_.insert(c.colorTarget);
            // A recreated texture holds no rows, so all of RDRAM's rows are uploaded again.
            c.colorFramebuffer->uploadedRows = 0;
        }
        if (c.depthFramebuffer == nullptr) {
            // One dummy depth target, created on first need, is shared by every pair without
            // depth. It is resized to fit the largest such pair.
            if (dummyDepthTarget == nullptr) {
                dummyDepthTarget = std::make_unique<RenderTarget>(0, RenderTarget::Depth, renderTargetManager.multisampling(),
                                                                  renderTargetManager.usesHDR());
                dummyDepthTarget->setupDepth(worker, c.targetWidth, c.targetHeight);
            }
            if (dummyDepthTarget->resize(worker, c.targetWidth, c.targetHeight)) resizedTargets_.insert(dummyDepthTarget.get());
            depthPairs_.emplace_back(c.colorTarget, dummyDepthTarget.get());
        } else {
            depthPairs_.emplace_back(c.colorTarget, c.depthTarget);
            if (c.depthTarget->resize(worker, c.targetWidth, c.targetHeight)) {
                resizedTargets_.insert(c.depthTarget);
                c.depthFramebuffer->uploadedRows = 0;
            }
        }
    }
    // Depth sizes are matched to colour before any command list is recorded.
    resizePendingTargets(true);

    // Textures the cache evicts meanwhile stay alive while these lists may use them; the full
    // sync releases the lock.
    ext_.textureCache->incrementLock();
    beginRAMBatch(workload);
    const bool copyWithGPU = ext_.emulatorConfig != nullptr && ext_.emulatorConfig->copyWithGPU;
    for (std::uint32_t k = 0; k < workload.framebufferPairCount; ++k) {
        FramebufferPair& pair = workload.framebufferPairs[k];
        // With no GPU copies, the first pair has no earlier pair in this sync to read from, so it
        // never starts a batch.
        if (k == 0 && !copyWithGPU) pair.needsRAMCopy = 0;
        // Without GPU copies every later pair reads what the earlier ones drew from RDRAM.
        if (k > 0 && !copyWithGPU) pair.needsRAMCopy = 1;
        // Pairs before k are rendered and written to RDRAM before pair k's textures are prepared,
        // so the textures can read them.
        if (pair.needsRAMCopy == 1) {
            renderFramebufferPairs(k);
            beginRAMBatch(workload);
        }
        // Textures for this pair go into the currently open batch, advancing the load cursor and
        // the tile cursor.
        prepareFramebufferPairTextures(workload, pair, loadCursor, batches_.tileCursor, *ext_.textureCache);
    }
    // Renders the remaining pairs. When notifyFullSync is set, this is the only batch that may be
    // deferred.
    renderFramebufferPairs(workload.framebufferPairCount);
    tileCursor = batches_.tileCursor;
}

// Starts an empty command list and resets the texture pool, framebuffer operations and renderer
// state for one batch.
void State::beginRAMBatch(Workload& workload) {
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    texturePool.reset();
    worker->commandList->begin();
    framebufferManager.resetOperations();
    framebufferRenderer->resetFramebuffers(worker, false, workload.ditherNoiseStrength,
                                           renderTargetManager.multisampling());
    // Pairs drawn in this batch. drawPairForRAM uses it as each draw's index.
    batches_.drawnCount = 0;
}

// Renders pairs from renderedCount up to end. The steps are: framebuffer operations, recording,
// texture and tile resolution, uploads, draws, execution, then writes to RDRAM.
void State::renderFramebufferPairs(std::uint32_t end) {
    Workload& workload = currentWorkload();
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    DrawData& data = workload.drawData;
    const std::uint32_t first = batches_.renderedCount;
    // Only the batch after the last pair's textures may be left running into the next list.
    const bool deferred = ext_.emulatorConfig != nullptr && ext_.emulatorConfig->notifyFullSync &&
                          end == workload.framebufferPairCount;

    for (std::uint32_t k = first; k < end; ++k) {
        const FramebufferPair& pair = workload.framebufferPairs[k];
        // These operations may resize targets. They are all run before any recording, so recorded
        // framebuffers use final sizes.
        framebufferManager.performOperations(worker, pair.startOperations, unitScale, renderTargetManager, resizedTargets_);
        framebufferManager.performOperations(worker, pair.endOperations, unitScale, renderTargetManager, resizedTargets_);
    }
    // Depth is rematched only when something was resized, and stale cached framebuffers are
    // destroyed.
    resizePendingTargets(!resizedTargets_.empty());

    for (std::uint32_t k = first; k < end; ++k) {
        if (!resolvePairRenderTargets(k)) continue;
        const PairContext& c = pair_;
        // Pairs without depth draw with the shared dummy depth target.
        RenderTarget* depth = c.depthTarget != nullptr ? c.depthTarget : dummyDepthTarget.get();
        FramebufferPairDrawInput input;
        input.worker = worker;
        input.renderFramebuffer = &renderFramebufferManager->get(c.keyPair, c.colorTarget, depth);
        input.workload = &workload;
        input.pairIndex = k;
        // Scaled and image sizes are equal because everything here is drawn at unit scale.
        input.imageWidth = workload.framebufferPairs[k].colorWidth;
        input.imageHeight = c.imageHeight;
        input.scaledWidth = workload.framebufferPairs[k].colorWidth;
        input.scaledHeight = c.imageHeight;
        input.rasterShaderCache = ext_.rasterShaderCache;
        input.frameNumber = workload.frameNumber;
        input.postBlendNoise = ext_.emulatorConfig != nullptr && ext_.emulatorConfig->postBlendNoise;
        input.postBlendNoiseNegative = ext_.emulatorConfig != nullptr && ext_.emulatorConfig->postBlendNoiseNegative;
        framebufferRenderer->recordFramebufferPair(input);
    }

    // Pending GPU uploads finish before the renderer reads the texture cache.
    ext_.textureCache->waitForGPUUploads();
    framebufferRenderer->updateTextureCache(*ext_.textureCache);

    waitUploaders_.clear();
    // The renderer uploads the GPU tiles itself with its own records; new tiles only need
    // their textures resolved.
    const std::uint64_t tileEnd = std::min<std::uint64_t>(batches_.tileCursor, data.callTiles.size());
    if (batches_.tileUploadCursor < tileEnd) {
        const std::size_t start = static_cast<std::size_t>(batches_.tileUploadCursor);
        const std::size_t count = static_cast<std::size_t>(tileEnd - batches_.tileUploadCursor);
        framebufferRenderer->resolveTextureUses(std::span<const DrawTile>(data.callTiles).subspan(start, count), count,
                                                std::span<GPUTile>(data.gpuTiles).subspan(start, count),
                                                framebufferManager, *ext_.textureCache, workload.frameNumber);
        batches_.tileUploadCursor = tileEnd;
    }
    const FramebufferRendererCommonSets* sets = nullptr;
    // The draw data uploaders and common sets are attached only to the first batch of a sync.
    // Later batches pass null sets.
    if (!batches_.uploadersAdded) {
        waitUploaders_.push_back(ext_.drawDataUploaders[0]);
        waitUploaders_.push_back(ext_.drawDataUploaders[1]);
        sets = commonSets.get();
        batches_.uploadersAdded = true;
    }
    framebufferRenderer->submitUploads(worker, workload.drawBuffers, data.gpuTiles, data.rdpTiles);
    framebufferRenderer->updateGPUBuffers(worker, waitUploaders_, sets, workload.drawBuffers);

    // Draws the batch's pairs in order. Each pair's start and end tile copies are recorded around
    // its draw.
    for (std::uint32_t k = first; k < end; ++k) drawPairForRAM(workload, k);

    worker->commandList->end();
    framebufferRenderer->waitForUploaders();
    // The draw data's copies were recorded from the uploaders' staging buffers: they must be
    // written before the list runs.
    for (BufferUploader* uploader : waitUploaders_) uploader->waitForIdle();
    worker->execute();
    // A deferred batch is executed without waiting. Its RDRAM writes are queued instead of done
    // now.
    if (!deferred) worker->wait();

    for (std::uint32_t k = first; k < end; ++k) {
        // pair_ holds one pair at a time, so each pair is resolved again before it is written.
        if (resolvePairFramebuffers(k)) writePairToRAM(deferred);
    }
    // The next batch starts after these pairs.
    batches_.renderedCount = end;
}

// Uploads the RDRAM rows the target has not received yet, from uploadedRows up to the
// framebuffer's height. Returns true only when a texture was uploaded and copied into the target.
bool State::uploadFramebufferRows(Workload& workload, std::uint32_t pairIndex, Framebuffer& framebuffer,
                                  RenderTarget& target, std::uint32_t kind, std::uint32_t fmt) {
    if (framebuffer.uploadedRows >= framebuffer.height) return false;
    const ShaderLibrary& library = *ext_.shaderLibrary;
    const std::uint64_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
    const std::uint32_t firstRow = framebuffer.uploadedRows;
    // For example, height 240 with 100 rows uploaded gives 140 rows, starting at address + 100 ×
    // rowBytes.
    const std::uint32_t rows = framebuffer.height - firstRow;
    const std::uint64_t address = framebuffer.address + rowBytes * firstRow;
    // The storage keeps only the bytes that lie inside RDRAM; the rest reads zero.
    const std::uint64_t length = rdram_.insideLength(address, rowBytes * rows);
    TexturePool::Entry* texture = nullptr;
    // An address beyond 32 bits is neither stored nor uploaded.
    if (address <= 0xFFFFFFFFu) {
        workload.framebufferStorage.store(pairIndex, static_cast<std::uint32_t>(address), rdram_,
                                          static_cast<std::uint32_t>(length));
        texture = framebuffer.uploadStoredRAM(ext_.framebufferGraphicsWorker, workload.framebufferStorage, texturePool,
                                              kind, fmt, pairIndex, firstRow, rows, library);
    }
    if (texture != nullptr) {
        target.copyFromRAM(ext_.framebufferGraphicsWorker, *texture, framebuffer.width, rows, firstRow, library);
    }
    // Set even when nothing was uploaded, so the same rows are not attempted again.
    framebuffer.uploadedRows = framebuffer.height;
    return texture != nullptr;
}

// Records one pair: start tile copies, bringing both targets up to date, the draw, marking
// modified areas, copies back to RDRAM, then end tile copies.
void State::drawPairForRAM(Workload& workload, std::uint32_t pairIndex) {
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    const ShaderLibrary& library = *ext_.shaderLibrary;
    FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    framebufferManager.createTileCopies(worker, workload.texturePool, &workload.framebufferStorage, library, nullptr,
                                        pair.startOperations, renderTargetManager, pairIndex, workload.frameNumber);
    if (resolvePairRenderTargets(pairIndex)) {
        const PairContext& c = pair_;
        // Brings one target up to date: from the other kind of target that drew the image last,
        // else cleared, then the rows RDRAM holds that the target does not have yet.
        const auto prepareTarget = [&](Framebuffer& framebuffer, RenderTarget& target, std::uint32_t kind,
                                       std::uint8_t changed, std::uint32_t fmt) {
            bool copied = false;
            // A pair that reports its image changed discards the modified area. The clear below
            // then forces a full re-upload.
            if (changed == 1) {
                framebuffer.resetModifiedArea();
            } else if (framebuffer.isModifiedByOther(kind)) {
                const RenderTargetKey key(framebuffer.address, framebuffer.width, framebuffer.siz,
                                          framebuffer.renderTargetKind);
                RenderTarget* other = renderTargetManager.get(key);
                // An empty other target has nothing to copy. The code falls through to the
                // clear-and-upload path.
                if (!other->isEmpty()) {
                    const FixedRect& area = framebuffer.modifiedArea;
                    target.copyFromTarget(worker, other, area.left(false), area.top(false), area.width(false, true),
                                          area.height(false, true), library);
                    framebuffer.resetModifiedArea();
                    copied = true;
                }
            }
            // Without a copy or any uploaded rows, the target is cleared before all rows are
            // uploaded into it.
            if ((!copied && framebuffer.uploadedRows == 0) || changed == 1) {
                if (kind == RenderTarget::Color) {
                    target.clearColorTarget(worker);
                } else {
                    target.clearDepthTarget(worker);
                }
                framebuffer.uploadedRows = 0;
            }
            return uploadFramebufferRows(workload, pairIndex, framebuffer, target, kind, fmt);
        };
        Framebuffer& color = *c.colorFramebuffer;
        prepareTarget(color, *c.colorTarget, RenderTarget::Color, pair.colorChanged, pair.colorFmt);
        bool wasColor = false;
        bool depthUploaded = false;
        if (c.depthFramebuffer != nullptr) {
            // Read before prepareTarget, because that call may reset the modified area.
            wasColor = c.depthFramebuffer->renderTargetKind == RenderTarget::Color;
            depthUploaded =
                prepareTarget(*c.depthFramebuffer, *c.depthTarget, RenderTarget::Depth, pair.depthChanged, depthFormat);
        }
        framebufferRenderer->drawFramebufferPair(worker, batches_.drawnCount);
        batches_.drawnCount += 1;
        framebufferManager.nextOperationId();

        color.modifiedArea.merge(pair.colorArea);
        color.renderTargetKind = Framebuffer::ColorTarget;
        // Depth is marked as drawn only when it will be copied back and it was just filled or
        // written by this pair.
        if (c.depthFramebuffer != nullptr && c.depthCopyWidth != 0 && (wasColor || depthUploaded || pair.depthWrite == 1)) {
            c.depthFramebuffer->modifiedArea.merge(pair.depthArea);
            c.depthFramebuffer->renderTargetKind = Framebuffer::DepthTarget;
        }
        // Each copy takes the next value of ramCopyCount as its index.
        color.copyRenderTargetToRAM(worker, *c.colorTarget, c.copyWidth, c.colorFirstRow, c.colorEndRow, pair.colorFmt,
                                    ramCopyCount++, library);
        if (c.depthCopyWidth != 0) {
            c.depthFramebuffer->copyRenderTargetToRAM(worker, *c.depthTarget, c.depthCopyWidth, c.depthFirstRow,
                                                      c.depthEndRow, depthFormat, ramCopyCount++, library);
        }
    }
    framebufferManager.createTileCopies(worker, workload.texturePool, &workload.framebufferStorage, library, nullptr,
                                        pair.endOperations, renderTargetManager, pairIndex, workload.frameNumber);
}

// Writes the copied rows of the pair resolved last into pair_. Writes are made now, or queued with
// a snapshot when the batch was deferred.
void State::writePairToRAM(bool deferred) {
    const PairContext& c = pair_;
    const auto write = [&](Framebuffer& framebuffer, std::uint32_t width, std::uint32_t firstRow, std::uint32_t endRow) {
        // The end row is clamped to the framebuffer's height. For example, an end of 250 on a
        // 240-row framebuffer becomes 240.
        endRow = std::min(framebuffer.height, endRow);
        if (deferred) {
            pendingRAMWrites.push_back({framebuffer.address, width, firstRow, endRow});
            snapshotFramebufferRAM(framebuffer, width, endRow);
        } else {
            framebuffer.writeChangesToRAM(rdram_, width, firstRow, endRow);
        }
    };
    write(*c.colorFramebuffer, c.copyWidth, c.colorFirstRow, c.colorEndRow);
    if (c.depthCopyWidth != 0) write(*c.depthFramebuffer, c.depthCopyWidth, c.depthFirstRow, c.depthEndRow);
}

}  // namespace Lumora
