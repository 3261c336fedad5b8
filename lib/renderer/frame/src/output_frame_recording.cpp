// Recording one output frame: for every workload of the current game frame, the render targets
// of its framebuffer pairs are found and grown to the user's resolution (pass 1), the pairs'
// draws are prepared in the framebuffer renderer (pass 2), and the RDRAM uploads, copies
// between colour and depth targets, tile copies and draws are recorded, submitted and waited
// for (pass 3). The pair and draw-call limits come from the inspector, and its choices
// outlive the workload they were made for, so both are bounded by what the workload holds.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Every depth framebuffer lookup in preparePairTargets passes this siz, so the depth entry for an
// address does not depend on the pair that reaches it.
constexpr std::uint8_t recordedDepthSiz = 2;
// The format given when saved RDRAM rows of a depth image are uploaded. After a depth draw,
// drawPair stores the same kind as lastWriterKind.
constexpr std::uint32_t depthUploadFormat = Framebuffer::depthWriterKind;
// The VI height that marks an image as tall when the VI showed nothing.
constexpr std::uint32_t tallImageThresholdWithoutVI = 360;

// Turns a rectangle edge into a row count and clamps negative edges to zero: -5 gives 0 and 240
// gives 240.
std::uint32_t rowsFromEdge(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }
// Caps a width or height at RenderTarget::maxDimension, so growing a target to the largest size
// seen never goes past that limit.
std::uint32_t limitDimension(std::uint32_t size) { return std::min(size, RenderTarget::maxDimension); }

// How many pairs to record: all that are in use, or up to the inspector's pair.
std::uint32_t pairLimitOf(const Workload& workload, const InspectorView& view) {
    // framebufferPairCount and the vector size can disagree, so taking the smaller keeps every
    // index valid for both: a count of 5 with 3 stored pairs records 3.
    const std::uint32_t inUse =
        std::min<std::uint32_t>(workload.framebufferPairCount, static_cast<std::uint32_t>(workload.framebufferPairs.size()));
    if (view.viewPairIndex < 0) return inUse;
    // viewPairIndex counts from zero, so index 1 allows pairs 0 and 1, a limit of 2. The result is
    // still bounded by inUse when the inspector's index was chosen for a workload with more pairs.
    return std::min<std::uint32_t>(inUse, static_cast<std::uint32_t>(view.viewPairIndex) + 1);
}

// Brings `target` up to date with the image another kind of target drew last into the
// framebuffer; true when it copied.
bool copyFromLastWriter(RenderWorker* worker, Framebuffer& framebuffer, RenderTarget& target,
                        RenderTargetManager& targets, const ShaderLibrary& library) {
    // The key uses the framebuffer's current renderTargetKind. drawPair sets it after each draw,
    // so the key finds the target of the kind that drew last.
    const RenderTargetKey key(framebuffer.address, framebuffer.width, framebuffer.siz, framebuffer.renderTargetKind);
    RenderTarget* other = targets.get(key);
    // An empty target has nothing to copy, so the modified area is left as it is.
    if (other->isEmpty()) return false;
    const FixedRect& area = framebuffer.modifiedArea;
    // Only the area modified since the last reset is copied, not the whole image.
    target.copyFromTarget(worker, other, area.left(false), area.top(false), area.width(false, true),
                          area.height(false, true), library);
    // The area is reset once it is copied, so the next merge in drawPair starts from empty.
    framebuffer.resetModifiedArea();
    return true;
}

// Draws the framebuffer's rows that the target does not hold yet, as saved for the pair;
// whether anything was saved.
bool uploadMissingRows(RenderWorker* worker, Framebuffer& framebuffer, RenderTarget& target, Workload& workload,
                       TexturePool& pool, std::uint32_t kind, std::uint32_t fmt, std::uint32_t pairIndex,
                       const ShaderLibrary& library) {
    // uploadedRows counts the rows from the top that the target already holds. Once it reaches
    // height, no upload is tried.
    if (framebuffer.uploadedRows >= framebuffer.height) return false;
    const std::uint32_t firstRow = framebuffer.uploadedRows;
    // Example: a height of 240 with 100 rows uploaded gives firstRow 100 and 140 rows.
    const std::uint32_t rows = framebuffer.height - firstRow;
    const TexturePool::Entry* texture = framebuffer.uploadStoredRAM(worker, workload.framebufferStorage, pool, kind,
                                                                    fmt, pairIndex, firstRow, rows, library);
    // The stored rows are drawn into the target starting at firstRow. When no texture comes back,
    // nothing is drawn.
    if (texture != nullptr) target.copyFromRAM(worker, *texture, framebuffer.width, rows, firstRow, library);
    // The rows are marked done even when nothing was uploaded, so they are not tried again until a
    // resize or a clear sets uploadedRows back to zero.
    framebuffer.uploadedRows = framebuffer.height;
    // drawPair uses this result for the depth side to decide whether the pair's depth rectangle
    // counts as written.
    return texture != nullptr;
}

}  // namespace

// Fills the shared member pairTargets_ for one pair and replaces what the previous call left
// there. Each pass calls this again for the same pair and reads pairTargets_ right away, so no
// other pair's call may come in between. When the colour area is empty it returns false and only
// the scale is set. Otherwise it finds the framebuffers and render targets, computes the image,
// scaled and target sizes, and writes scale, downsample multiplier and misalignment into the main
// target.
bool WorkloadQueue::preparePairTargets(const OutputFrame& frame, const Workload& workload, std::uint32_t pairIndex) {
    const WorkloadConfiguration& configuration = *frame.configuration;
    PairTargets& c = pairTargets_;
    // The reset keeps pointers from the previous pair from carrying over when this pair has no
    // colour or no depth side.
    c = PairTargets{};
    std::copy(std::begin(configuration.resolutionScale), std::end(configuration.resolutionScale), c.scale);
    const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    if (pair.colorArea.isEmpty()) return false;

    c.imageWidth = pair.colorWidth;
    // The image height is the lowest row the colour area reaches, or the lowest row the triangles
    // reach if that is lower. Colour bottom 200 and triangle bottom 240 give 240.
    c.imageHeight = rowsFromEdge(pair.colorArea.bottom(true));
    if (!pair.triangleArea.isNull()) c.imageHeight = std::max(c.imageHeight, rowsFromEdge(pair.triangleArea.bottom(true)));

    // Images much taller than the screen (a whole-level map, say) are drawn at half the scale.
    const std::uint32_t viHeight = workload.viSize[1];
    // A VI height of 240 gives a threshold of 240 * 3 / 2 = 360 rows. The 64-bit product cannot
    // overflow.
    const std::uint64_t threshold = viHeight != 0 ? std::uint64_t{viHeight} * 3 / 2 : tallImageThresholdWithoutVI;
    c.downsampleMultiplier = configuration.downsampleMultiplier;
    // Halving applies only at a vertical scale of 2 or more, and the max with 1 keeps scales at or
    // above native: 3 becomes 1.5 and 2 becomes 1. A downsample multiplier of 4 becomes 2, and 1
    // stays 1.
    if (c.imageHeight >= threshold && c.scale[1] >= 2.0f) {
        c.scale[0] = std::max(c.scale[0] / 2.0f, 1.0f);
        c.scale[1] = std::max(c.scale[1] / 2.0f, 1.0f);
        c.downsampleMultiplier = std::max<std::uint32_t>(c.downsampleMultiplier / 2, 1);
    }

    SharedQueueResources& shared = *core_.shared;
    // A colour image that is a depth buffer being cleared has only its depth side.
    const bool clearsDepthImage = (pair.depthCleared & 1) != 0;
    if (pair.depthRead != 0 || pair.depthWrite != 0 || clearsDepthImage) {
        // When the depth image is cleared through the colour side, its framebuffer is looked up by
        // the colour address.
        const std::uint32_t address = clearsDepthImage ? pair.colorAddress : pair.depthAddress;
        c.depthFramebuffer = &shared.framebufferManager.get(address, recordedDepthSiz, c.imageWidth, c.imageHeight);
        c.depthFramebuffer->hasDepthTarget = 1;
    }
    // In that case colorFramebuffer stays null, and main below falls back to the depth target.
    if (!clearsDepthImage) {
        c.colorFramebuffer = &shared.framebufferManager.get(pair.colorAddress, pair.colorSiz, c.imageWidth, c.imageHeight);
    }

    RenderTargetManager& targets = shared.renderTargetManager;
    if (c.colorFramebuffer != nullptr) {
        const Framebuffer& color = *c.colorFramebuffer;
        c.keyPair.colorKey = RenderTargetKey(color.address, color.width, color.siz, RenderTarget::Color);
        c.colorTarget = targets.get(c.keyPair.colorKey);
        // When the colour target is the frame's output target, the key pair carries the frame's
        // output index into the renderFramebufferManager_ lookup made in pass 2.
        if (c.colorTarget == frame.outputTarget) c.keyPair.outputIndex = frame.outputIndex;
    }

    // The scale is aligned to the colour width before the scaled size is computed, and both the
    // depth and main targets then receive the aligned scale.
    RenderTarget::alignResolutionScale(pair.colorWidth, c.scale);
    const RenderTarget::ScaledSize scaled = RenderTarget::computeScaledSize(c.imageWidth, c.imageHeight, c.scale);
    c.scaledWidth = scaled.width;
    c.scaledHeight = scaled.height;
    // Stored signed because main.misalignX and the correction below use it in signed arithmetic.
    c.misalignment = static_cast<std::int32_t>(scaled.misalignment);
    c.targetWidth = c.scaledWidth;
    c.targetHeight = c.scaledHeight;

    if (c.depthFramebuffer != nullptr) {
        const Framebuffer& depth = *c.depthFramebuffer;
        c.keyPair.depthKey = RenderTargetKey(depth.address, depth.width, depth.siz, RenderTarget::Depth);
        c.depthTarget = targets.get(c.keyPair.depthKey);
        std::copy(std::begin(c.scale), std::end(c.scale), c.depthTarget->resolutionScale);
        // Targets only grow here. The target size is the largest of the scaled image and the sizes
        // the depth and colour targets already have, so one pair does not shrink a target that
        // another pair drew into.
        c.targetWidth = std::max(c.targetWidth, c.depthTarget->width);
        c.targetHeight = std::max(c.targetHeight, c.depthTarget->height);
    }
    if (c.colorTarget != nullptr) {
        c.targetWidth = std::max(c.targetWidth, c.colorTarget->width);
        c.targetHeight = std::max(c.targetHeight, c.colorTarget->height);
    }
    c.targetWidth = limitDimension(c.targetWidth);
    c.targetHeight = limitDimension(c.targetHeight);

    RenderTarget& main = c.colorTarget != nullptr ? *c.colorTarget : *c.depthTarget;
    std::copy(std::begin(c.scale), std::end(c.scale), main.resolutionScale);
    main.downsampleMultiplier = c.downsampleMultiplier;
    main.misalignX = c.misalignment;
    // The correction is the rounded scale[1] minus the misalignment: a scale of 3 with
    // misalignment 1 gives 2. No misalignment gives 0.
    main.misalignCorrection = c.misalignment != 0 ? std::lroundf(c.scale[1]) - c.misalignment : 0;
    return true;
}

// Holds renderTargetMutex across every workload of the frame, so other holders of that mutex
// cannot use render targets meanwhile. It interpolates and uploads the shared channels once, then
// records the workloads in list order, with the output override in place for the whole run.
void WorkloadQueue::recordFrame(const OutputFrame& frame) {
    SharedQueueResources& shared = *core_.shared;
    std::lock_guard renderLock(shared.renderTargetMutex);
    // Read once and passed down. Below 2 samples the override is used; at 2 or more, drawPair
    // resolves into the output target instead.
    const std::uint32_t sampleCount = shared.renderTargetManager.multisampling().sampleCount;
    recordTimer.start();

    const UsedChannels channels = interpolateFrame(frame);
    shared.framebufferManager.resetTracking();
    // Single-sampled, the presented framebuffer's pair draws straight into the output target.
    const bool overrides = sampleCount < 2 && frame.outputTarget != nullptr;
    // Set before the first workload and removed after the last, so every lookup of the selected
    // key during the frame sees the output target.
    if (overrides) shared.renderTargetManager.setOverride(frame.selection.key, frame.outputTarget);

    const std::vector<std::uint32_t>& slots = frame.currentFrame->workloadIndices;
    // The list position li is passed, not the slot, because selection.workloadIndex and the
    // first-workload upload wait compare against the position.
    for (std::uint32_t li = 0; li < slots.size(); ++li) recordWorkload(frame, li, sampleCount, channels);

    if (overrides) shared.renderTargetManager.removeOverride(frame.selection.key);
    framebufferRenderer_->advanceFrame();
    recordTimer.end();
    recordTimer.log();
    recordTimer.clear();
}

// Interpolates and uploads the per-frame channels that the frame needs and returns which ones it
// used. recordWorkload later makes the first workload wait for exactly those uploaders. With no
// worker or no view-projection uploader, it returns a default UsedChannels.
WorkloadQueue::UsedChannels WorkloadQueue::interpolateFrame(const OutputFrame& frame) {
    // Whether a workload of the frame shows the inspector's free camera.
    const auto& slots = frame.currentFrame->workloadIndices;
    // Checks every workload of the frame, not only the selected one.
    const bool freeCamera = std::any_of(slots.begin(), slots.end(),
                                        [&](std::uint32_t slot) { return workload(slot).freeCamera.enabled != 0; });
    UsedChannels used;
    if (core_.worker == nullptr || viewProjectionChannel.uploader == nullptr) return used;
    InterpolationContext context;
    context.worker = core_.worker;
    context.queue = this;
    context.current = frame.currentFrame;
    context.previous = frame.previousFrame;
    context.weight = frame.curFrameWeight;
    context.previousWeight = frame.prevFrameWeight;
    context.aspectScale = frame.configuration->aspectScale;
    const bool previousValid = frame.previousFrame->valid != 0;
    // Without interpolation, aspect correction or the free camera the uploaded view-projections
    // already are what the frame shows.
    if (std::fabs(context.aspectScale - 1.0f) > 1e-6f || previousValid || freeCamera) {
        FrameInterpolation::interpolateViewProjections(context);
        viewProjectionChannel.uploadViewProjections(context);
        used.viewProjections = true;
    }
    // Unlike view-projections, world transforms are interpolated only when the previous frame is
    // valid; aspect and free camera do not trigger it.
    if (previousValid) {
        FrameInterpolation::interpolateWorldTransforms(context);
        worldTransformChannel.uploadWorldTransforms(context);
        used.worldTransforms = true;
    }
    // Tiles and look-ats are interpolated only when the frame reports they moved.
    if (frame.tilesMoved) {
        FrameInterpolation::interpolateTiles(context);
        tileChannel.uploadTiles(context);
        used.tiles = true;
    }
    if (frame.lookAtsMoved) {
        FrameInterpolation::interpolateLookAts(context);
        lookAtChannel.uploadLookAts(context);
        used.lookAts = true;
    }
    return used;
}

// Pass 1. For each pair up to the limit, it grows the pair's targets to the computed size,
// collects the recreated targets, and runs the pair's start and end operations. It then brings
// each depth target to its colour partner's size and drops the render framebuffers built on
// recreated targets, before pass 2 asks renderFramebufferManager_ for them again.
void WorkloadQueue::sizePairTargets(const OutputFrame& frame, Workload& workload, std::uint32_t pairLimit) {
    RenderWorker* worker = core_.worker;
    SharedQueueResources& shared = *core_.shared;
    // Cleared for each workload, so only targets recreated for this workload are handled.
    resizedTargets_.clear();
    depthPairs_.clear();
    for (std::uint32_t k = 0; k < pairLimit; ++k) {
        if (!preparePairTargets(frame, workload, k)) continue;
        const PairTargets& c = pairTargets_;
        if (c.colorFramebuffer != nullptr) c.colorFramebuffer->changes.collapse();
        if (c.depthFramebuffer != nullptr) c.depthFramebuffer->changes.collapse();
        // A true result from resize puts the target in resizedTargets_. Resetting uploadedRows
        // makes pass 3 upload the whole framebuffer from RDRAM again.
        if (c.colorTarget != nullptr && c.colorTarget->resize(worker, c.targetWidth, c.targetHeight)) {
            resizedTargets_.insert(c.colorTarget);
            c.colorFramebuffer->uploadedRows = 0;
        }
        if (c.depthFramebuffer != nullptr) {
            if (c.colorTarget != nullptr) depthPairs_.emplace_back(c.colorTarget, c.depthTarget);
            if (c.depthTarget->resize(worker, c.targetWidth, c.targetHeight)) {
                resizedTargets_.insert(c.depthTarget);
                c.depthFramebuffer->uploadedRows = 0;
            }
        } else {
            // Pairs without a depth image share one scratch depth target owned by the queue. It is
            // created at first use, at the first such pair's size and with the manager's
            // multisampling and HDR settings.
            if (depthTarget_ == nullptr) {
                depthTarget_ = std::make_unique<RenderTarget>(0, RenderTarget::Depth,
                                                              shared.renderTargetManager.multisampling(),
                                                              shared.renderTargetManager.usesHDR());
                depthTarget_->setupDepth(worker, c.targetWidth, c.targetHeight);
            }
            // The scratch target belongs to no framebuffer, so there are no uploaded rows to
            // reset.
            if (depthTarget_->resize(worker, c.targetWidth, c.targetHeight)) resizedTargets_.insert(depthTarget_.get());
            if (c.colorTarget != nullptr) depthPairs_.emplace_back(c.colorTarget, depthTarget_.get());
        }
        const FramebufferPair& pair = workload.framebufferPairs[k];
        // Both operation lists run here at the pair's scale, before any draw. Pass 3's
        // createTileCopies walks the same lists again.
        shared.framebufferManager.performOperations(worker, pair.startOperations, c.scale, shared.renderTargetManager,
                                                    resizedTargets_);
        shared.framebufferManager.performOperations(worker, pair.endOperations, c.scale, shared.renderTargetManager,
                                                    resizedTargets_);
    }
    // This runs after every pair, because a colour target may have grown in a later pair; its
    // depth partner is brought to that final size.
    for (const auto& [color, depth] : depthPairs_) {
        if (depth->resize(worker, color->width, color->height)) resizedTargets_.insert(depth);
    }
    // A recreated target's cached framebuffers would still draw into its destroyed texture.
    for (RenderTarget* target : resizedTargets_) renderFramebufferManager_->destroyAllWithRenderTarget(target);
}

// Records one workload. It binds the draw data, sizes the targets, and prepares each pair's draws
// in the renderer under a shared draw budget. It then records uploads, world pass and pair draws
// in one command list, submits, waits, and logs the GPU time between two timestamps.
void WorkloadQueue::recordWorkload(const OutputFrame& frame, std::uint32_t listIndex, std::uint32_t sampleCount,
                                   const UsedChannels& channels) {
    RenderWorker* worker = core_.worker;
    SharedQueueResources& shared = *core_.shared;
    const WorkloadConfiguration& configuration = *frame.configuration;
    Workload& workload = this->workload(frame.currentFrame->workloadIndices[listIndex]);
    DrawData& data = workload.drawData;

    workload.drawBuffers.resetVertexFillMarks();
    commonSets_->bindWorkload(data, workload.drawBuffers, frame.prevFrameWeight, frame.curFrameWeight);
    // The same flag decides both preparing the world pass here and recording it in the command
    // list below.
    const bool worldPassRuns = frame.previousFrame->valid != 0 && worldPass.descriptorSet != nullptr;
    if (worldPassRuns) {
        workload.drawBuffers.resetWorldFillMarks();
        FrameInterpolation::prepareWorldPass(
            worldPass, {worker, &data, &workload.drawBuffers, frame.curFrameWeight, frame.prevFrameWeight});
    }

    const std::uint32_t pairLimit = pairLimitOf(workload, frame.inspectorView);
    sizePairTargets(frame, workload, pairLimit);

    // The limit counts draw calls across all pairs of the workload, so inspector index 9 lets 10
    // calls through in total. 64 bits keep index + 1 from overflowing.
    const std::int64_t drawLimit = frame.inspectorView.viewDrawCallIndex < 0
                                       ? std::int64_t{workload.drawCallCount}
                                       : std::int64_t{frame.inspectorView.viewDrawCallIndex} + 1;
    waitUploaders_.clear();
    // Paired with decrementLock at the end of this method, which runs after the GPU work has been
    // waited for.
    core_.textureCache->incrementLock();
    framebufferRenderer_->updateTextureCache(*core_.textureCache);
    for (std::uint32_t k = 0; k < pairLimit; ++k) {
        // Discards for every pair happen before any pair is prepared.
        shared.framebufferManager.discardFramebuffers(workload.framebufferPairs[k].discards);
    }
    texturePool_->reset();
    shared.framebufferManager.resetOperations();
    framebufferRenderer_->resetFramebuffers(worker, ubershadersVisible.load(), workload.ditherNoiseStrength,
                                            shared.renderTargetManager.multisampling());

    std::int64_t drawnCalls = 0;
    // Pass 2.
    for (std::uint32_t l = 0; l < pairLimit; ++l) {
        const FramebufferPair& pair = workload.framebufferPairs[l];
        // Called again because pass 1 left pairTargets_ holding the last pair's values.
        if (preparePairTargets(frame, workload, l)) {
            const PairTargets& c = pairTargets_;
            RenderTarget* depth = c.depthTarget != nullptr ? c.depthTarget : depthTarget_.get();
            const RenderTarget& main = c.colorTarget != nullptr ? *c.colorTarget : *c.depthTarget;
            FramebufferPairDrawInput input;
            input.worker = worker;
            input.renderFramebuffer = &renderFramebufferManager_->get(c.keyPair, c.colorTarget, depth);
            input.workload = &workload;
            input.pairIndex = l;
            input.imageWidth = c.imageWidth;
            input.imageHeight = c.imageHeight;
            input.scaledWidth = c.scaledWidth;
            input.scaledHeight = c.scaledHeight;
            input.rasterShaderCache = core_.rasterShaderCache;
            std::copy(std::begin(c.scale), std::end(c.scale), input.scale);
            input.viAspect = configuration.viAspect;
            input.targetAspect = configuration.targetAspect;
            input.extendedAspectFraction = configuration.extendedAspectFraction;
            input.misalignment = static_cast<float>(main.misalignX);
            input.scenePreset = &frame.currentFrame->scene;
            input.frameNumber = workload.frameNumber;
            input.frameTime = frame.frameTime;
            input.ubershadersOnly = ubershadersOnly.load();
            input.postBlendNoise = configuration.postBlendNoise;
            input.postBlendNoiseNegative = configuration.postBlendNoiseNegative;
            // The remaining budget clamps at zero. With drawLimit 10 and pairs of 6, 8 and 3
            // calls, the budgets are 6, 4 and 0.
            const std::int64_t left = std::max<std::int64_t>(drawLimit - drawnCalls, 0);
            input.drawBudget = static_cast<std::uint32_t>(std::min<std::int64_t>(pair.drawCallCount, left));
            framebufferRenderer_->recordFramebufferPair(input);
        }
        // Counted even when the pair is skipped, so the budget follows each call's position in the
        // workload, which is what the inspector index refers to.
        drawnCalls += pair.drawCallCount;
    }

    // The renderer uploads the GPU tiles with its own records; they only need their textures.
    if (!data.gpuTiles.empty()) {
        // The count is bounded by the shorter of the two vectors.
        const std::size_t count = std::min(data.callTiles.size(), data.gpuTiles.size());
        framebufferRenderer_->resolveTextureUses(data.callTiles, count, data.gpuTiles, shared.framebufferManager,
                                                 *core_.textureCache, workload.frameNumber);
    }
    // Only the first workload in the list waits on the velocity and channel uploaders. Those
    // uploads happen once per frame, and each workload waits for the GPU before the next one is
    // recorded.
    if (listIndex == 0) {
        if (frame.velocitiesUploaded && core_.matchUploader != nullptr) waitUploaders_.push_back(core_.matchUploader);
        const std::pair<bool, UploadChannel*> uploads[] = {{channels.viewProjections, &viewProjectionChannel},
                                                           {channels.worldTransforms, &worldTransformChannel},
                                                           {channels.tiles, &tileChannel},
                                                           {channels.lookAts, &lookAtChannel}};
        for (const auto& [used, channel] : uploads) {
            if (used) waitUploaders_.push_back(channel->uploader.get());
        }
    }

    {
        // commandMutex_ covers the worker's command list from begin through the GPU wait.
        std::lock_guard commandLock(commandMutex_);
        RenderCommandList& list = *worker->commandList;
        list.begin();
        // Timestamp 0 is written before the uploads and timestamp 1 after the last pair, so the
        // logged time covers all of this workload's GPU work.
        list.resetQueryPool(queryPool_.get(), 0, 2);
        list.writeTimestamp(queryPool_.get(), 0);
        // Uploads and buffer updates are recorded before the world pass and the draws, so both
        // read this workload's data.
        framebufferRenderer_->submitUploads(worker, workload.drawBuffers, data.gpuTiles, data.rdpTiles);
        framebufferRenderer_->updateGPUBuffers(worker, waitUploaders_, commonSets_.get(), workload.drawBuffers);
        if (worldPassRuns) {
            FrameInterpolation::recordWorldPass(worldPass, worker, *core_.shaderLibrary, workload.drawBuffers);
        }
        std::uint32_t drawnCount = 0;
        // Pass 3. drawnCount is shared across the pairs and advances only for pairs that were
        // drawn.
        for (std::uint32_t m = 0; m < pairLimit; ++m) drawPair(frame, workload, listIndex, m, sampleCount, drawnCount);
        list.writeTimestamp(queryPool_.get(), 1);
        list.end();
        // The uploaders are waited for before the list is executed.
        framebufferRenderer_->waitForUploaders();
        worker->execute();
        // The blocking wait lets the timestamps be read right after this block.
        worker->wait();
    }

    queryPool_->queryResults();
    const std::uint64_t* stamps = queryPool_->getResults();
    // The logged value is the difference between the two timestamps divided by one million.
    gpuTimer.logValue(static_cast<double>(stamps[1] - stamps[0]) / 1'000'000.0);
    core_.textureCache->decrementLock();
}

// Pass 3 for one pair. The start operations' tile copies always run, even when the pair is not
// drawn. For a drawn pair, the colour and depth targets are brought up to date, the pair is drawn,
// the targets are moved to shader-read layout, and a resolve into the output target may follow.
// The framebuffers then record the modified area, kind and operation id that later pairs rely on.
// The end operations' tile copies run last.
void WorkloadQueue::drawPair(const OutputFrame& frame, Workload& workload, std::uint32_t listIndex,
                             std::uint32_t pairIndex, std::uint32_t sampleCount, std::uint32_t& drawnCount) {
    RenderWorker* worker = core_.worker;
    SharedQueueResources& shared = *core_.shared;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    const ShaderLibrary& library = *core_.shaderLibrary;
    const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    const bool drawn = preparePairTargets(frame, workload, pairIndex);
    framebuffers.createTileCopies(worker, workload.texturePool, &workload.framebufferStorage, library, nullptr,
                                  pair.startOperations, targets, pairIndex, workload.frameNumber);
    if (drawn) {
        const PairTargets& c = pairTargets_;
        if (c.colorFramebuffer != nullptr) {
            Framebuffer& color = *c.colorFramebuffer;
            // A changed colour image is cleared and uploaded again from row 0 rather than copied
            // from the other target.
            if (pair.colorChanged != 0) {
                color.resetModifiedArea();
                c.colorTarget->clearColorTarget(worker);
                color.uploadedRows = 0;
            } else if (color.isModifiedByOther(RenderTarget::Color)) {
                copyFromLastWriter(worker, color, *c.colorTarget, targets, library);
            }
            uploadMissingRows(worker, color, *c.colorTarget, workload, *texturePool_, RenderTarget::Color, pair.colorFmt,
                              pairIndex, library);
        }
        bool wasColor = false;
        bool ramUploaded = false;
        if (c.depthFramebuffer != nullptr) {
            Framebuffer& depth = *c.depthFramebuffer;
            // Read before the draw, because the code below sets renderTargetKind to DepthTarget.
            wasColor = depth.renderTargetKind == Framebuffer::ColorTarget;
            // With no colour framebuffer, the depth image was reached through the colour side, so
            // the colour flag tells whether it changed.
            const std::uint8_t changed = c.colorFramebuffer != nullptr ? pair.depthChanged : pair.colorChanged;
            if (changed != 0) {
                depth.resetModifiedArea();
                c.depthTarget->clearDepthTarget(worker);
                depth.uploadedRows = 0;
            } else if (depth.isModifiedByOther(RenderTarget::Depth)) {
                copyFromLastWriter(worker, depth, *c.depthTarget, targets, library);
            }
            ramUploaded = uploadMissingRows(worker, depth, *c.depthTarget, workload, *texturePool_, RenderTarget::Depth,
                                            depthUploadFormat, pairIndex, library);
        }

        framebufferRenderer_->drawFramebufferPair(worker, drawnCount);
        RenderTextureBarrier drawnTargets[2];
        std::uint32_t barrierCount = 0;
        // Both drawn targets move to shader-read layout, so the tile copies and later pairs can
        // sample them.
        if (c.colorTarget != nullptr) drawnTargets[barrierCount++] = {c.colorTarget->texture.get(), RenderTextureLayout::SHADER_READ};
        if (c.depthTarget != nullptr) drawnTargets[barrierCount++] = {c.depthTarget->texture.get(), RenderTextureLayout::SHADER_READ};
        worker->commandList->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, drawnTargets, barrierCount);

        const PresentSelection& selection = frame.selection;
        // The resolve happens only for the selected pair at the selected list position, and only
        // when multisampled. The output target is first resized to the colour target.
        if (selection.pairIndex >= 0 && pairIndex == static_cast<std::uint32_t>(selection.pairIndex) &&
            listIndex == selection.workloadIndex && sampleCount >= 2 && frame.outputTarget != nullptr &&
            c.colorTarget != nullptr) {
            frame.outputTarget->resize(worker, c.colorTarget->width, c.colorTarget->height);
            frame.outputTarget->resolveFromTarget(worker, c.colorTarget, library);
        }

        // The colour and depth sides of the pair share one operation id.
        const std::uint64_t id = framebuffers.nextOperationId();
        if (c.colorFramebuffer != nullptr) {
            Framebuffer& color = *c.colorFramebuffer;
            // The area is scaled to target resolution and merged into what is already there.
            // copyFromLastWriter later copies exactly this area.
            color.modifiedArea.merge(pair.colorArea.scaled(c.scale[0], c.scale[1]));
            color.renderTargetKind = Framebuffer::ColorTarget;
            color.lastWriterKind = pair.colorFmt;
            color.lastOperationId = id;
        }
        // Without a colour image the pair cleared the depth image through its colour side.
        const bool depthRectUsed =
            c.colorFramebuffer == nullptr || ramUploaded || wasColor || pair.depthWrite != 0;
        const FixedRect& depthRect = c.colorFramebuffer != nullptr ? pair.depthArea : pair.colorArea;
        if (c.depthFramebuffer != nullptr && depthRectUsed && !depthRect.isNull()) {
            Framebuffer& depth = *c.depthFramebuffer;
            depth.modifiedArea.merge(depthRect.scaled(c.scale[0], c.scale[1]));
            depth.renderTargetKind = Framebuffer::DepthTarget;
            depth.lastWriterKind = Framebuffer::depthWriterKind;
            depth.lastOperationId = id;
        }
        // Advances only for drawn pairs, and drawFramebufferPair receives the new value for the
        // next drawn pair.
        drawnCount += 1;
    }
    // The end tile copies run after the barrier, so they can read what this pair drew.
    framebuffers.createTileCopies(worker, workload.texturePool, &workload.framebufferStorage, library, nullptr,
                                  pair.endOperations, targets, pairIndex, workload.frameNumber);
}

}  // namespace Lumora
