/*
 * Runs game workloads on a worker thread: the producer fills slots of a fixed ring and moves the
 * cursors, and the worker takes a slot, waits for its present id, then records one or more output
 * frames from it. When a target display rate exceeds the game rate, consecutive game frames are
 * matched and intermediate frames are interpolated into render targets held in
 * `SharedQueueResources`, whose interpolation entries are double-buffered by `interpolationIndex`
 * and guarded by `interpolationMutex`. A second thread at idle priority dispatches a small compute
 * job while the user setting allows it. `setup` must run before use; the destructor stops both
 * threads and waits out any callers blocked on workload ids.
 */
#include "lumora/frame/workload_queue.hpp"

#include <algorithm>

#include "lumora/app/timestamp.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/thread.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

WorkloadQueue::WorkloadQueue() {
    // Each slot is reset so that it already holds a first framebuffer pair.
    for (Workload& workload : workloads_) workload.reset();
}

WorkloadQueue::~WorkloadQueue() {
    // `running_` turns false before any thread is woken, so every wait predicate that checks it
    // lets its thread leave.
    running_ = false;
    // Each wake-up passes through the waiter's mutex, so a thread that checked `running_`
    // just before it changed is already waiting when the notification comes.
    { std::lock_guard lock(ringMutex_); }
    ringCondition_.notify_all();
    { std::lock_guard lock(idleMutex_); }
    idleCondition_.notify_all();
    // Interpolation waits in `updateConfiguration` and `processWorkload` also check `running_`, so
    // the worker cannot stay blocked there.
    if (core_.shared != nullptr) {
        { std::lock_guard lock(core_.shared->interpolationMutex); }
        core_.shared->interpolationCondition.notify_all();
    }
    if (workloadThread_.joinable()) workloadThread_.join();
    if (idleThread_.joinable()) idleThread_.join();
    // A waiter released by the stop still has to leave the id lock before it goes.
    std::unique_lock lock(idMutex_);
    idCondition_.notify_all();
    // Waits until each caller of `waitForWorkloadId` has left, so none is still inside `idMutex_`
    // or `idCondition_` when they are destroyed.
    idCondition_.wait(lock, [this] { return idWaiters_ == 0; });
}

// GPU objects are made only with a device and the frame renderer only with a worker and shader
// library; the threads start last, after `core_` is set. Calling it twice would assign to joinable
// `std::thread` objects, which terminates the program.
void WorkloadQueue::setup(const Core& core) {
    core_ = core;
    if (core_.device != nullptr) {
        commonSets_ = std::make_unique<FramebufferRendererCommonSets>(core_.device);
        renderFramebufferManager_ = std::make_unique<RenderFramebufferManager>(core_.device);
        queryPool_ = core_.device->createQueryPool(2);
        texturePool_ = std::make_unique<TexturePool>(core_.device);
        worldPass.createDescriptorSet(core_.device);
    }
    if (core_.worker != nullptr) {
        for (UploadChannel* channel : {&tileChannel, &lookAtChannel, &worldTransformChannel, &viewProjectionChannel}) {
            channel->setup(core_.worker);
        }
    }
    if (core_.worker != nullptr && core_.shaderLibrary != nullptr) {
        framebufferRenderer_ = std::make_unique<FramebufferRenderer>(core_.worker, core_.shaderLibrary);
    }
    running_ = true;
    workloadThread_ = std::thread([this] { threadLoop(); });
    idleThread_ = std::thread([this] { idleThreadLoop(); });
}

void WorkloadQueue::destroyResources() {
    if (renderFramebufferManager_ != nullptr) renderFramebufferManager_->reset();
    depthTarget_.reset();
    if (framebufferRenderer_ != nullptr) framebufferRenderer_->destroyResources();
}

void WorkloadQueue::advanceToNextWorkload() {
    // The writer blocks while the next slot is the one the worker has not yet released, so it
    // never overwrites a workload still in use.
    const std::uint32_t next = (writeCursor_ + 1) % ringSize;
    {
        std::unique_lock lock(ringMutex_);
        ringCondition_.wait(lock, [&] { return processedCursor_ != next; });
        writeCursor_ = next;
    }
    ringCondition_.notify_all();
}

void WorkloadQueue::markLastWritten() {
    {
        std::lock_guard lock(ringMutex_);
        // The read cursor moves to `previous(writeCursor_)`, so the worker's next take starts at
        // that slot.
        readCursor_ = previous(writeCursor_);
    }
    ringCondition_.notify_all();
}

std::uint32_t WorkloadQueue::readCursor() const {
    std::lock_guard lock(ringMutex_);
    return readCursor_;
}

std::uint32_t WorkloadQueue::processedCursor() const {
    std::lock_guard lock(ringMutex_);
    return processedCursor_;
}

std::uint64_t WorkloadQueue::lastWorkloadId() {
    std::lock_guard lock(idMutex_);
    return lastWorkloadId_;
}

// The worker holds `processingMutex_` for each whole workload, so this returns only between
// workloads.
void WorkloadQueue::waitForIdle() { std::lock_guard lock(processingMutex_); }

void WorkloadQueue::waitForWorkloadId(std::uint64_t id) {
    std::unique_lock lock(idMutex_);
    ++idWaiters_;
    // Returns on shutdown as well; notifying again then lets the destructor see `idWaiters_` reach
    // 0.
    idCondition_.wait(lock, [&] { return lastWorkloadId_ >= id || !running_; });
    --idWaiters_;
    if (!running_) idCondition_.notify_all();
}

void WorkloadQueue::publishWorkloadId(std::uint64_t id) {
    {
        std::lock_guard lock(idMutex_);
        lastWorkloadId_ = id;
    }
    idCondition_.notify_all();
}

bool WorkloadQueue::takeWorkload(std::uint32_t& slot) {
    std::unique_lock lock(ringMutex_);
    // The ring is empty when the write and read cursors are equal.
    ringCondition_.wait(lock, [this] { return !running_ || writeCursor_ != readCursor_; });
    if (!running_) return false;
    slot = readCursor_;
    readCursor_ = (slot + 1) % ringSize;
    return true;
}

void WorkloadQueue::threadLoop() {
    Thread::setCurrentThreadName("Lumora Workload");
    Thread::setCurrentThreadPriority(Thread::Priority::AboveNormal);
    std::uint32_t slot = 0;
    while (running_ && takeWorkload(slot)) {
        std::unique_lock processing(processingMutex_);
        Workload& workload = workloads_[slot];
        // A workload is not processed until its present id has been reached, and the stop check
        // after the wait keeps a released worker from processing during shutdown.
        if (core_.presentQueue != nullptr) core_.presentQueue->waitForPresentId(workload.presentId);
        if (!running_) break;
        processWorkload(slot);
        // A repeat workload keeps its slot held, so the producer cannot reuse that slot yet.
        if (!workload.repeat) {
            std::lock_guard lock(ringMutex_);
            processedCursor_ = (processedCursor_ + 1) % ringSize;
        }
        // The producer may be waiting for this slot to be released.
        ringCondition_.notify_all();
    }
}

void WorkloadQueue::idleThreadLoop() {
    Thread::setCurrentThreadName("Lumora Idle");
    Thread::setCurrentThreadPriority(Thread::Priority::Idle);
    while (running_) {
        {
            std::unique_lock lock(idleMutex_);
            idleCondition_.wait(lock, [this] { return idleWorkActive_ || !running_; });
        }
        if (!running_) break;
        // `try_to_lock` skips the dispatch while someone else holds `commandMutex_`, so idle work
        // never waits for it.
        std::unique_lock command(commandMutex_, std::try_to_lock);
        if (command.owns_lock() && core_.worker != nullptr && core_.shaderLibrary != nullptr &&
            core_.shaderLibrary->idle.pipeline != nullptr) {
            tessel::RenderCommandList& list = *core_.worker->commandList;
            list.begin();
            list.setPipeline(core_.shaderLibrary->idle.pipeline.get());
            list.setComputePipelineLayout(core_.shaderLibrary->idle.pipelineLayout.get());
            list.dispatch(1, 1, 1);
            list.end();
            core_.worker->execute();
            core_.worker->wait();
            // The dispatch is waited for before the command lock is released, so the worker's
            // command list is free again when recording resumes.
            idleDispatches_.fetch_add(1);
        }
        if (command.owns_lock()) command.unlock();
        Thread::sleep(1);
    }
}

void WorkloadQueue::updateConfiguration(const std::array<std::uint32_t, 4>& viSize, WorkloadConfiguration& config) {
    SharedQueueResources& shared = *core_.shared;
    std::lock_guard configLock(shared.configurationMutex);
    const bool sizeChanged = shared.swapChainSizeChanged;
    // The size-change flag is read and cleared under the same lock, so a change is handled exactly
    // once.
    shared.swapChainSizeChanged = false;
    const DisplayState display{shared.swapChainWidth, shared.swapChainHeight, shared.displayRefreshRate};
    config = deriveWorkloadConfiguration(viSize, shared.userConfig, shared.emulatorConfig, display);
    shared.resolutionScale[0] = config.resolutionScale[0];
    shared.resolutionScale[1] = config.resolutionScale[1];
    shared.targetFrameRate = config.targetRate;
    shared.targetFrameRateLimit = 0;

    // Before the targets are destroyed, the worker waits until every available frame of the
    // current interpolation entry has been presented, or until shutdown.
    if (sizeChanged || shared.discardFramebuffers) {
        // Presentation first shows what was drawn into the targets about to go.
        {
            std::unique_lock lock(shared.interpolationMutex);
            shared.interpolationCondition.wait(lock, [&] {
                const InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
                return entry.presentedCount >= entry.availableCount || !running_;
            });
            shared.interpolationTargets.clear();
        }
        {
            std::lock_guard lock(shared.renderTargetMutex);
            if (renderFramebufferManager_ != nullptr) renderFramebufferManager_->reset();
            shared.renderTargetManager.destroyAll();
        }
        {
            std::lock_guard lock(shared.framebufferMutex);
            shared.framebufferManager.clearTileCopies();
        }
        shared.discardFramebuffers = false;
    }
    // The idle flag is copied here while `userConfigChanged` is still set; the flag itself is
    // cleared at the end of `processWorkload`.
    if (shared.userConfigChanged) {
        {
            std::lock_guard lock(idleMutex_);
            idleWorkActive_ = shared.userConfig.idleWorkActive;
        }
        idleCondition_.notify_all();
    }
}

std::int32_t WorkloadQueue::selectPresentedFramebuffer(const Workload& workload, RenderTargetKey& selection) {
    SharedQueueResources& shared = *core_.shared;
    std::lock_guard lock(shared.framebufferMutex);
    shared.presentCandidates.clear();
    shared.candidateSet.clear();
    selection = RenderTargetKey();
    // -1 means no pair was chosen, and the selection key stays default.
    std::int32_t selectedPair = -1;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(workload.framebufferPairCount, workload.framebufferPairs.size()));
    // Pairs are walked from last to first, so the latest pair per color address wins and earlier
    // ones with the same address are skipped. Only fast-path pairs become candidates, and only one
    // whose framebuffer has been presented before can be selected.
    for (std::uint32_t p = count; p-- > 0;) {
        const FramebufferPair& pair = workload.framebufferPairs[p];
        if (pair.colorArea.isEmpty() || shared.candidateSet.count(pair.colorAddress) != 0) continue;
        const bool fast = pair.isFastPathCompatible();
        if (fast) shared.presentCandidates.push_back(pair.colorAddress);
        shared.candidateSet.insert(pair.colorAddress);
        if (!fast || selectedPair >= 0) continue;
        const Framebuffer* framebuffer = shared.framebufferManager.find(pair.colorAddress);
        if (framebuffer != nullptr && framebuffer->lastPresented != 0) {
            selection = RenderTargetKey(pair.colorAddress, pair.colorWidth, pair.colorSiz, RenderTarget::Color);
            selectedPair = static_cast<std::int32_t>(p);
        }
    }
    return selectedPair;
}

void WorkloadQueue::processWorkload(std::uint32_t slot) {
    SharedQueueResources& shared = *core_.shared;
    Workload& workload = workloads_[slot];
    const Timestamp start = Timestamp::now();
    workloadTimer.start();
    updateConfiguration(workload.viSize, configuration_);
    const std::uint32_t targetRate = configuration_.targetRate;
    const std::uint32_t gameRate = workload.gameRate;

    // A repeat of the workload the current game frame was built from draws that frame again.
    const GameFrame& built = gameFrames[currentGameFrame];
    // A repeat counts as the same frame when the current game frame is empty or was built only
    // from this slot; then the two game-frame buffers are not swapped.
    const bool sameFrame = workload.repeat != 0 && (built.workloadIndices.empty() ||
                                                    (built.workloadIndices.size() == 1 && built.workloadIndices[0] == slot));
    if (!sameFrame) {
        previousGameFrame = currentGameFrame;
        // The two game frames alternate between 0 and 1, so the old current frame becomes the
        // previous one.
        currentGameFrame = 1 - currentGameFrame;
    }
    gameFrames[currentGameFrame].build(*this, &slot, 1);

    OutputFrame frame;
    frame.currentFrame = &gameFrames[currentGameFrame];
    frame.previousFrame = &gameFrames[previousGameFrame];
    frame.configuration = &configuration_;
    frame.inspectorView = workload.inspectorView;
    frame.selection.pairIndex = selectPresentedFramebuffer(workload, frame.selection.key);

    if (targetRate != 0) {
        // With a target display rate, each game frame is matched against the one before it,
        // so that output frames in between can interpolate. Without the GPU there is nothing
        // to upload velocities to, and nothing to interpolate.
        matchingTimer.clear();
        matchingTimer.start();
        if (core_.matchUploader != nullptr) {
            gameFrames[currentGameFrame].match(core_.worker, *this, gameFrames[previousGameFrame],
                                               *core_.matchUploader, frame.velocitiesUploaded, frame.tilesMoved,
                                               frame.lookAtsMoved);
        }
        matchingTimer.end();
        matchingTimer.log();
    }
    // Interpolation needs a game rate, a target rate above it, a non-repeat workload and a
    // presented framebuffer to write to.
    const bool interpolate = gameRate != 0 && targetRate > gameRate && workload.repeat == 0 &&
                             frame.selection.pairIndex >= 0;
    const std::uint32_t frames = pacing_.beginWorkload(gameRate, targetRate, interpolate);
    if (interpolate) {
        frame.frameTime = 1.0f / static_cast<float>(targetRate);
    } else {
        // Without a game rate the frame time falls back to 1/30 second.
        frame.frameTime = gameRate != 0 ? 1.0f / static_cast<float>(gameRate) : 1.0f / 30.0f;
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.sourceFrameRate = gameRate;
    }

    const std::uint32_t sampleCount = shared.renderTargetManager.multisampling().sampleCount;
    const bool multisampled = sampleCount >= 2;
    bool flipped = false;
    std::uint32_t oldProduced = 0;
    {
        std::unique_lock lock(shared.interpolationMutex);
        // A new present id flips the double-buffered entry; `oldProduced` keeps how many frames
        // the old entry made, for the target reuse check below.
        if (workload.presentId != lastPresentId_) {
            shared.interpolationIndex ^= 1;
            lastPresentId_ = workload.presentId;
            flipped = true;
            oldProduced = shared.interpolation[shared.interpolationIndex ^ 1].availableCount;
        } else if (interpolate) {
            // With the same present id, this waits until presentation of the current entry has not
            // started or has caught up.
            shared.interpolationCondition.wait(lock, [&] {
                const InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
                return entry.presentedCount == 0 || entry.presentedCount >= entry.availableCount || !running_;
            });
        }
        InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
        entry.state = InterpolationEntry::producing;
        entry.presentedCount = 0;
        entry.availableCount = 0;
        entry.totalCount = frames;

        // Without multisampling the first output frame is not drawn into an interpolation target,
        // so 3 frames need 2 targets; with multisampling every frame needs one. Targets are only
        // added, never removed here.
        const std::uint32_t needed = !interpolate ? 0 : multisampled ? frames : frames - 1;
        while (shared.interpolationTargets.size() < needed) {
            shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(
                frame.selection.key.address, RenderTarget::Color, tessel::RenderMultisampling{},
                shared.renderTargetManager.usesHDR()));
        }
    }

    // Game frame period in microseconds: 60 frames per second gives 16666.
    const std::int64_t period = gameRate != 0 ? 1'000'000 / gameRate : 0;
    const std::int64_t begin = start.elapsedMicroseconds();
    const std::int64_t remaining = period - begin;
    // The time left in the period is shared evenly among the output frames.
    const std::int64_t slotTime = remaining / static_cast<std::int64_t>(frames);
    std::int64_t recordingTime = 0;
    std::int64_t recordedFrames = 0;
    std::uint32_t targetedFrames = 0;
    bool skipped = false;
    bool newWaiting = false;
    for (std::uint32_t i = 0; i < frames && !newWaiting; ++i) {
        if (i > 0 && period != 0) {
            const std::int64_t t = start.elapsedMicroseconds() - begin;
            const std::int64_t meanRecording = recordedFrames != 0 ? recordingTime / recordedFrames : 0;
            // A frame is skipped when the loop is behind its slot, or when the mean recording time
            // would overrun the period; it is still consumed so the pacing counters stay in step.
            if (t > static_cast<std::int64_t>(i) * slotTime || meanRecording + t > remaining) {
                pacing_.consume(1);
                skipped = true;
                continue;
            }
        }

        frame.outputTarget = nullptr;
        frame.outputIndex = 0;
        bool targeted = false;
        if (interpolate) {
            const FrameWeights weights = pacing_.nextWeights();
            frame.prevFrameWeight = weights.previous;
            frame.curFrameWeight = weights.current;
            targeted = i > 0 || multisampled;
            if (targeted) {
                std::unique_lock lock(shared.interpolationMutex);
                const auto size = static_cast<std::uint32_t>(shared.interpolationTargets.size());
                // Targets are reused round-robin over the targeted frames of this workload.
                const std::uint32_t targetSlot = targetedFrames % size;
                ++targetedFrames;
                if (flipped && oldProduced > targetSlot) {
                    // The last frame of the previous run that went to this target must have
                    // been shown before the target is drawn again.
                    const std::uint32_t lastUse = targetSlot + (oldProduced - 1 - targetSlot) / size * size;
                    const InterpolationEntry& old = shared.interpolation[shared.interpolationIndex ^ 1];
                    if (old.presentedCount <= lastUse) {
                        // Waiting here makes the next `beginWorkload` drop one frame.
                        pacing_.waitedForPresent = true;
                        shared.interpolationCondition.wait(
                            lock, [&] { return old.presentedCount > lastUse || !running_; });
                    }
                }
                frame.outputTarget = shared.interpolationTargets[targetSlot].get();
                // Output indices start at 1, since 0 means no interpolation target.
                frame.outputIndex = targetSlot + 1;
            }
        } else if (workload.repeat != 0) {
            frame.prevFrameWeight = 1.0f - workload.inspectorWeight;
            frame.curFrameWeight = workload.inspectorWeight;
        } else {
            frame.prevFrameWeight = 0.0f;
            frame.curFrameWeight = 1.0f;
        }

        const std::int64_t t0 = start.elapsedMicroseconds();
        if (frameRecorder_) {
            frameRecorder_(frame);
        } else {
            recordFrame(frame);
        }
        const std::int64_t t1 = start.elapsedMicroseconds();
        // The workload id is published after the first output frame, so waiters do not wait for
        // all interpolated frames.
        if (i == 0) publishWorkloadId(workload.id);

        if (targeted) {
            if (i + 1 < frames) {
                std::lock_guard lock(ringMutex_);
                // A workload waiting in the ring ends this one early, and its entry is marked as
                // ended short.
                newWaiting = writeCursor_ != readCursor_;
            }
            {
                std::lock_guard lock(shared.interpolationMutex);
                InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
                entry.state = newWaiting ? InterpolationEntry::endedShort : InterpolationEntry::producing;
                entry.availableCount += 1;
            }
            // Frames that will not be drawn count as consumed, so the counters stay in step.
            if (newWaiting) pacing_.consume(frames - i - 1);
            shared.interpolationCondition.notify_all();
        }
        recordingTime += t1 - t0;
        ++recordedFrames;
        if (interpolate) pacing_.consume(1);
    }
    // Skipped frames also mark the entry as ended short, so presentation does not wait for frames
    // that will never be made.
    if (skipped && !newWaiting) {
        {
            std::lock_guard lock(shared.interpolationMutex);
            shared.interpolation[shared.interpolationIndex].state = InterpolationEntry::endedShort;
        }
        shared.interpolationCondition.notify_all();
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        // The change is marked applied only after a whole workload has used the new settings.
        if (shared.userConfigChanged) {
            shared.userConfigApplied = true;
            shared.userConfigChanged = false;
        }
    }
    workloadTimer.end();
    workloadTimer.log();
    workloadTimer.clear();
}

}  // namespace Lumora
