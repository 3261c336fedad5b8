/*
 * Runs a present thread that consumes a ring of presents: advanceToNextPresent moves the write
 * cursor, takeNextSlot moves the read cursor, and the release cursor advances once a slot is
 * finished, with the write cursor never allowed onto the release cursor. For each slot the thread
 * refreshes the swap chain and waits for the slot's workload. It then either drops the slot or
 * draws one or more display frames: the rendered framebuffer or an RDRAM upload, then any
 * interpolated frames, each presented with pacing. Present ids are announced after the first frame
 * so waitForPresentId callers wake, and idleMutex_ is held per slot for waitForIdle.
 */
#include "lumora/app/present_queue.hpp"

#include <algorithm>
#include <set>

#include "lumora/app/application_window.hpp"
#include "lumora/app/frame_pacing.hpp"
#include "lumora/app/interpolated_presentation.hpp"
#include "lumora/app/developer_panel.hpp"
#include "lumora/app/render_hooks.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/thread.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {

using namespace tessel;

namespace {

// The shown framebuffer is uploaded as a colour image of RGBA pixels.
constexpr std::uint32_t colorKind = 1;
constexpr std::uint32_t rgbaFormat = 0;

// Records a single texture barrier to the given layout, with no buffer barriers, at the given
// stages.
void moveTexture(RenderCommandList& list, RenderTexture* texture, RenderTextureLayout layout,
                 RenderBarrierStages stages) {
    const RenderTextureBarrier barrier{texture, layout};
    list.barriers(stages, nullptr, 0, &barrier, 1);
}

}  // namespace

PresentQueue::PresentQueue() = default;

// Stops the thread before freeing anything it uses: running_ is cleared under the ring mutex so
// takeNextSlot cannot miss the wakeup, and the thread is joined before the members it draws with
// are reset.
PresentQueue::~PresentQueue() {
    {
        std::lock_guard lock(ringMutex_);
        running_ = false;
    }
    ringCondition_.notify_all();
    if (thread_.joinable()) thread_.join();
    {
        // Taking and releasing presentIdMutex_ before notifying means a waitForPresentId caller
        // that already tested its predicate is asleep on the condition, so it wakes, sees running_
        // false and returns.
        std::lock_guard lock(presentIdMutex_);
    }
    presentIdCondition_.notify_all();
    inspector.reset();
    viRenderer_.reset();
    releaseSemaphores_.clear();
    acquireSemaphore_.reset();
    swapChainFramebuffers_.clear();
    ramFramebuffer_.changes = FramebufferChanges();
    ramTexturePool_.reset();
    operationsTexturePool.reset();
}

void PresentQueue::setup(const PresentQueueSetup& setup) {
    ext_ = setup;
    viRenderer_ = std::make_unique<VIRenderer>();
    ramTexturePool_ = std::make_unique<TexturePool>(ext_.device);
    operationsTexturePool = std::make_unique<TexturePool>(ext_.device);
    // running_ is set before the thread starts so its first takeNextSlot does not see a stopped
    // queue.
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void PresentQueue::advanceToNextPresent() {
    // The ring is full when the next write slot is the release cursor, and this loop retries under
    // the mutex until the present thread releases that slot; e.g. with ringSize 4, write 3 and
    // release 0, it waits until release moves to 1.
    const std::uint32_t next = (writeCursor_ + 1) % ringSize;
    for (;;) {
        std::lock_guard lock(ringMutex_);
        if (releaseCursor_ != next) break;
    }
    {
        std::lock_guard lock(ringMutex_);
        writeCursor_ = next;
    }
    ringCondition_.notify_all();
}

void PresentQueue::markLastWritten() {
    {
        std::lock_guard lock(ringMutex_);
        // Moves the read cursor to previousPresentIndex(), so the present thread next takes that
        // slot once it differs from the write cursor.
        readCursor_ = previousPresentIndex();
    }
    ringCondition_.notify_all();
}

PresentQueue::Cursors PresentQueue::cursors() {
    std::lock_guard lock(ringMutex_);
    return {readCursor_, writeCursor_, releaseCursor_};
}

// Blocks while run() holds idleMutex_ for a slot, so it returns once the slot being handled is
// finished; it does not wait for slots still queued.
void PresentQueue::waitForIdle() { std::lock_guard lock(idleMutex_); }

void PresentQueue::waitForPresentId(std::uint64_t id) {
    std::unique_lock lock(presentIdMutex_);
    // Also returns when the queue stops, so waiters are not left blocked at shutdown.
    presentIdCondition_.wait(lock, [&] { return presentId_ >= id || !running_; });
}

std::uint64_t PresentQueue::lastAnnouncedPresentId() {
    std::lock_guard lock(presentIdMutex_);
    return presentId_;
}

void PresentQueue::announcePresentId(std::uint64_t id) {
    {
        std::lock_guard lock(presentIdMutex_);
        presentId_ = id;
    }
    presentIdCondition_.notify_all();
}

void PresentQueue::run() {
    Thread::setCurrentThreadName("Lumora Present");
    // The semaphores and capability flags are set up on the present thread before the first slot;
    // swapChainValid_ starts false when the swap chain already needs a resize, which makes
    // updateSwapChain resize it.
    acquireSemaphore_ = ext_.device->createCommandSemaphore();
    ensureReleaseSemaphores();
    const RenderDeviceCapabilities& capabilities = ext_.device->getCapabilities();
    presentWaitSupported_ = capabilities.presentWait;
    displayTimingSupported_ = capabilities.displayTiming;
    swapChainValid_ = !ext_.swapChain->needsResize();

    SlotChoice choice{};
    while (takeNextSlot(choice)) {
        // Held for the whole slot so waitForIdle waits on it.
        std::lock_guard idle(idleMutex_);
        updateSwapChain();
        Present& present = presents_[choice.slot];
        // A present with a newer one queued behind it is dropped instead of drawn, so the display
        // catches up to the latest present.
        const bool drop = choice.newerQueued || ext_.swapChain->isEmpty();
        // Waits for the workload that built this present's data before any of it is read.
        ext_.workloadQueue->waitForWorkloadId(present.workloadId);
        if (!running_) break;
        if (drop) {
            dropPresent(present);
        } else {
            presentSlot(present);
        }
        // A held present keeps its slot and its operations texture: the release cursor does not
        // move, so the producer cannot reuse that slot. Otherwise its operations texture is
        // returned and the slot freed.
        if (!present.held) {
            releaseOperationsTexture(present);
            std::lock_guard lock(ringMutex_);
            releaseCursor_ = (releaseCursor_ + 1) % ringSize;
        }
    }
    exitSwapChain();
}

bool PresentQueue::takeNextSlot(SlotChoice& choice) {
    std::unique_lock lock(ringMutex_);
    // Sleeps until a slot is queued (read differs from write) or the queue stops.
    ringCondition_.wait(lock, [this] { return !running_ || readCursor_ != writeCursor_; });
    if (!running_) return false;
    choice.slot = readCursor_;
    readCursor_ = (readCursor_ + 1) % ringSize;
    // E.g. read 2 and write 4: slot 2 is taken, read becomes 3, and newerQueued is true because
    // slot 3 is waiting.
    choice.newerQueued = writeCursor_ != readCursor_;
    return true;
}

void PresentQueue::updateSwapChain() {
    SharedQueueResources& shared = *ext_.sharedResources;
    if (ext_.swapChain->needsResize() || !swapChainValid_) {
        // Before resizing, an empty list is submitted and waited on, so work submitted earlier on
        // the present worker has finished before the swap chain textures are replaced.
        RenderWorker& worker = *ext_.presentGraphicsWorker;
        worker.commandList->begin();
        worker.commandList->end();
        worker.execute();
        worker.wait();
        swapChainValid_ = ext_.swapChain->resize();
        // The framebuffers wrap the old textures; drawFrame rebuilds them lazily.
        swapChainFramebuffers_.clear();
        if (swapChainValid_) {
            {
                std::lock_guard lock(shared.configurationMutex);
                const std::uint32_t width = ext_.swapChain->getWidth();
                const std::uint32_t height = ext_.swapChain->getHeight();
                // The new size is published only when it changed, setting swapChainSizeChanged for
                // the reader.
                if (width != shared.swapChainWidth || height != shared.swapChainHeight) {
                    shared.swapChainWidth = width;
                    shared.swapChainHeight = height;
                    shared.swapChainSizeChanged = true;
                }
            }
            // A resize can raise the texture count, and one release semaphore per texture must
            // exist.
            ensureReleaseSemaphores();
        }
        detectRefreshRate();
    } else if (ext_.window->checkMoved()) {
        detectRefreshRate();
    }

    if (displayTimingSupported_) {
        std::uint32_t rate = ext_.swapChain->getRefreshRate();
        // A zero rate means the swap chain reports none; mapping it to the maximum lets std::min
        // pick the window's rate.
        if (rate == 0) rate = 0xFFFFFFFF;
        if (rate != lastSwapChainRate_) {
            storeDisplayRefreshRate(std::min(rate, ext_.window->refreshRate()));
            lastSwapChainRate_ = rate;
        }
    }
}

void PresentQueue::detectRefreshRate() {
    ext_.window->detectRefreshRate();
    // The display rate is the lower of the last swap chain rate and the window's detected rate.
    storeDisplayRefreshRate(std::min(lastSwapChainRate_, ext_.window->refreshRate()));
}

void PresentQueue::storeDisplayRefreshRate(std::uint32_t rate) {
    SharedQueueResources& shared = *ext_.sharedResources;
    std::lock_guard lock(shared.configurationMutex);
    shared.displayRefreshRate = rate;
}

void PresentQueue::ensureReleaseSemaphores() {
    // Only grows; release semaphores are indexed by swap chain texture index in drawFrame and
    // presentFrame.
    while (releaseSemaphores_.size() < ext_.swapChain->getTextureCount()) {
        releaseSemaphores_.push_back(ext_.device->createCommandSemaphore());
    }
}

void PresentQueue::dropPresent(const Present& present) {
    SharedQueueResources& shared = *ext_.sharedResources;
    {
        std::lock_guard lock(shared.interpolationMutex);
        InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
        // Marks the whole interpolation run as presented and wakes its waiters, so nothing waits
        // on frames that will not be shown; the present id is still announced.
        entry.presentedCount = entry.totalCount;
    }
    shared.interpolationCondition.notify_all();
    announcePresentId(present.presentId);
}

void PresentQueue::presentSlot(Present& present) {
    SharedQueueResources& shared = *ext_.sharedResources;
    float resolutionScale[2];
    UserConfiguration::Filtering filtering;
    bool removeBlackBorders;
    std::uint32_t targetRate;
    {
        std::lock_guard lock(shared.configurationMutex);
        resolutionScale[0] = shared.resolutionScale[0];
        resolutionScale[1] = shared.resolutionScale[1];
        removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
        filtering = shared.userConfig.filtering;
        targetRate = pacedFrameRate(shared.targetFrameRate, shared.targetFrameRateLimit);
    }

    runFramebufferOperations(present, resolutionScale);
    // The image frame building drew for the shown framebuffer, else its bytes from RDRAM. A VI
    // that shows nothing gives a black frame. The render-target mutex, when taken, keeps the
    // workload thread from replacing the target until this frame is drawn.
    std::unique_lock<std::mutex> holdsTarget;
    RenderTarget* target = nullptr;
    std::uint32_t frameCount = 1;
    if (present.vi.isVisible()) {
        // A non-zero showRAMOnly skips the rendered framebuffer. If no rendered target is usable,
        // frameCount goes back to 1, because the RDRAM image has no interpolated run.
        if (showRAMOnly.load() == 0) target = showRendered(present, holdsTarget, frameCount);
        if (target == nullptr) {
            frameCount = 1;
            target = showFromRAM(present, holdsTarget);
        }
    }
    std::uint32_t sourceFrameRate;
    {
        std::lock_guard lock(shared.configurationMutex);
        sourceFrameRate = shared.sourceFrameRate;
    }
    const bool multisampled = shared.renderTargetManager.multisampling().sampleCount >= 2;
    // frameCount can shrink inside the loop: when chooseDisplayFrame ends the run at frame i, that
    // frame is not drawn, its presented count is still stored, and the loop stops; e.g. frameCount
    // 3 ending at index 2 draws frames 0 and 1.
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const DisplayFrameChoice choice = chooseDisplayFrame(shared, i, frameCount, multisampled, running_);
        frameCount = choice.frameCount;
        RenderTarget* shown = choice.fromInterpolation ? choice.target : target;
        // Each frame uses the resolution scale of the target it shows, falling back to the
        // configured scale for a black frame.
        float scale[2] = {resolutionScale[0], resolutionScale[1]};
        if (shown != nullptr) {
            scale[0] = shown->resolutionScale[0];
            scale[1] = shown->resolutionScale[1];
        }
        std::uint32_t textureIndex = 0;
        const bool drawn = i < frameCount && swapChainValid_ &&
                           drawFrame(present, shown, scale, filtering, removeBlackBorders, textureIndex);
        // Only frame 0 reads the shared render target, so its mutex is released after that frame
        // is drawn and the workload thread can go on producing the interpolated frames waited for
        // next.
        if (i == 0 && holdsTarget.owns_lock()) holdsTarget.unlock();
        if (choice.presented != 0) {
            {
                std::lock_guard lock(shared.interpolationMutex);
                shared.interpolation[shared.interpolationIndex].presentedCount = choice.presented;
            }
            shared.interpolationCondition.notify_all();
        }
        // The id is announced once, after the first frame is drawn but before it is presented.
        if (i == 0) announcePresentId(present.presentId);
        if (drawn) presentFrame(textureIndex, targetRate, sourceFrameRate);
    }
}

void PresentQueue::runFramebufferOperations(const Present& present, const float resolutionScale[2]) {
    // Nothing is done without operations or a pool. The texture pool mutex is taken before the
    // framebuffer mutex.
    if (present.framebufferOperations.empty() || operationsTexturePool == nullptr) return;
    SharedQueueResources& shared = *ext_.sharedResources;
    const float scale[4] = {resolutionScale[0], resolutionScale[1], 0.0f, 0.0f};
    std::set<RenderTarget*> resizedTargets;
    std::lock_guard poolLock(texturePoolMutex);
    std::lock_guard framebufferLock(shared.framebufferMutex);
    RenderWorkerExecution execution(ext_.presentGraphicsWorker);
    shared.framebufferManager.performOperationsWithTileCopies(
        ext_.presentGraphicsWorker, *operationsTexturePool, *ext_.shaderLibrary, nullptr, present.framebufferOperations,
        shared.renderTargetManager, scale, 0, resizedTargets);
}

void PresentQueue::pushHistory(const Present& present, std::uint32_t width) {
    // Held presents, and repeats of the current VI with the same width, add no history entry.
    if (!present.held && (viHistory_.current().vi != present.vi || viHistory_.current().viewWidth != width)) {
        viHistory_.push(present.vi, width);
    }
}

RenderTarget* PresentQueue::showRendered(Present& present, std::unique_lock<std::mutex>& holdsTarget,
                                         std::uint32_t& frameCount) {
    SharedQueueResources& shared = *ext_.sharedResources;
    std::uint32_t presentationMode = 0;
    {
        std::lock_guard lock(shared.configurationMutex);
        presentationMode = static_cast<std::uint32_t>(shared.enhancementConfig.presentationMode);
    }
    const VI& vi = present.vi;
    std::lock_guard framebufferLock(shared.framebufferMutex);
    FramebufferManager& framebuffers = shared.framebufferManager;
    // Looks up the framebuffer at the VI's address, then at the address derived from the VI; with
    // neither, nullptr sends the caller to the RDRAM path. A forced framebuffer replaces the
    // candidate only after that check.
    Framebuffer* candidate = framebuffers.find(vi.fbAddress());
    if (candidate == nullptr) candidate = framebuffers.find(framebuffers.findFramebufferAddressForVI(vi));
    if (candidate == nullptr) return nullptr;
    if (present.hasForcedFramebuffer) {
        candidate = framebuffers.find(present.forcedFramebufferAddress);
        if (candidate == nullptr) return nullptr;
    }

    // Skipping the game's buffering shows the newest image any recent VI record would show.
    const bool skipBuffering =
        presentationMode == static_cast<std::uint32_t>(EnhancementConfiguration::PresentationMode::SkipBuffering) &&
        !present.hasForcedFramebuffer;
    bool selected = false;
    // Every listed framebuffer's lastPresented is reset to 0, and only the first selected one gets
    // 1. With skipBuffering, the first listed framebuffer that a history entry maps to with the
    // same width, colour size and geometry replaces the candidate; otherwise selection happens at
    // the candidate itself. A candidate not in the list leaves selected false.
    for (const std::uint32_t address : shared.presentCandidates) {
        Framebuffer* listed = framebuffers.find(address);
        if (listed == nullptr) continue;
        listed->lastPresented = 0;
        if (selected) continue;
        if (skipBuffering) {
            for (const VIHistory::Entry& entry : viHistory_.entries()) {
                if (entry.viewWidth != 0 && framebuffers.findFramebufferAddressForVI(entry.vi) == listed->address &&
                    entry.viewWidth == listed->width && entry.vi.fbSiz() == listed->siz && entry.vi.sameGeometry(vi)) {
                    candidate = listed;
                    selected = true;
                    break;
                }
            }
        }
        if (listed == candidate) selected = true;
        if (selected) candidate->lastPresented = 1;
    }
    // The framebuffer frame building chose to interpolate shows the run it produced. Its first
    // display frame comes from an interpolation target when those are multisampled; the
    // shared target is then not read, and holding its mutex would stall the workload thread
    // that draws the frames waited for.
    frameCount = 1;
    if (selected) {
        std::lock_guard lock(shared.interpolationMutex);
        // An unselected framebuffer keeps frameCount 1, and a total count of 0 still gives one
        // frame.
        frameCount = std::max<std::uint32_t>(shared.interpolation[shared.interpolationIndex].totalCount, 1);
    }
    const bool interpolatedFirst = frameCount >= 2 && shared.renderTargetManager.multisampling().sampleCount >= 2;
    // Without interpolatedFirst, frame 0 reads the shared target, so its mutex is held through
    // holdsTarget until presentSlot unlocks it.
    if (!interpolatedFirst) holdsTarget = std::unique_lock(shared.renderTargetMutex);
    RenderTarget* target =
        shared.renderTargetManager.get({candidate->address, candidate->width, candidate->siz, RenderTarget::Color});
    // An empty colour target releases the lock and falls back to RDRAM.
    if (target->isEmpty() && !interpolatedFirst) {
        holdsTarget = {};
        return nullptr;
    }
    // When another kind of target changed the framebuffer, its modified area is copied into the
    // colour target, which is then moved to shader-read for drawing.
    if (!interpolatedFirst && candidate->isModifiedByOther(RenderTarget::Color)) {
        RenderTarget* other = shared.renderTargetManager.get(
            {candidate->address, candidate->width, candidate->siz, candidate->renderTargetKind});
        if (!other->isEmpty()) {
            const FixedRect& area = candidate->modifiedArea;
            RenderWorkerExecution execution(ext_.presentGraphicsWorker);
            target->copyFromTarget(ext_.presentGraphicsWorker, other, area.left(false), area.top(false),
                                   area.width(false, true), area.height(false, true), *ext_.shaderLibrary);
            moveTexture(*ext_.presentGraphicsWorker->commandList, target->texture.get(),
                        RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
        }
    }
    pushHistory(present, candidate->width);
    return target;
}

RenderTarget* PresentQueue::showFromRAM(Present& present, std::unique_lock<std::mutex>& holdsTarget) {
    const VI& vi = present.vi;
    const auto view = vi.viewRectangle();
    // A view with zero width or height gives no target, so the frame is drawn black.
    if (view[0] == 0 || view[1] == 0) return nullptr;
    ramFramebuffer_.address = vi.fbAddress();
    // The width is the low 12 bits of vi.width; the height is the view height.
    ramFramebuffer_.width = vi.width & 0xFFF;
    ramFramebuffer_.height = static_cast<std::uint32_t>(view[1]);
    ramFramebuffer_.siz = static_cast<std::uint8_t>(vi.fbSiz());
    // Blank and reserved colour types show no pixels.
    const std::uint32_t rows = vi.fbSiz() >= 2 ? ramFramebuffer_.height : 0;

    SharedQueueResources& shared = *ext_.sharedResources;
    RenderWorker* worker = ext_.presentGraphicsWorker;
    // Held until presentSlot has drawn frame 0 from this target.
    holdsTarget = std::unique_lock(shared.renderTargetMutex);
    RenderTarget* target = shared.renderTargetManager.get(
        {ramFramebuffer_.address, ramFramebuffer_.width, vi.fbSiz(), RenderTarget::Color}, true);
    // The target is sized to the view and drawn at scale 1 with no downsampling.
    target->resize(worker, static_cast<std::uint32_t>(view[0]), static_cast<std::uint32_t>(view[1]));
    target->resolutionScale[0] = 1.0f;
    target->resolutionScale[1] = 1.0f;
    target->downsampleMultiplier = 1;
    ramFramebuffer_.changes.collapse();
    {
        RenderWorkerExecution execution(worker);
        // Cleared first, so columns beyond the copied width and rows not uploaded stay cleared.
        // The copy covers the lesser of the framebuffer width and the view width.
        target->clearColorTarget(worker);
        const TexturePool::Entry* texture =
            ramFramebuffer_.uploadConsoleRAM(worker, *ramTexturePool_, colorKind, rgbaFormat, present.ramBytes.data(),
                                             present.ramBytes.size(), rows, *ext_.shaderLibrary);
        if (texture) {
            target->copyFromRAM(worker, texture->textureA.get(),
                                std::min<std::uint32_t>(ramFramebuffer_.width, view[0]), rows);
        }
        moveTexture(*worker->commandList, target->getResolvedTexture(), RenderTextureLayout::SHADER_READ,
                    RenderBarrierStage::GRAPHICS);
    }
    // Reset once the upload and copy are recorded, so each RDRAM frame starts from an empty pool.
    ramTexturePool_->reset();
    pushHistory(present, ramFramebuffer_.width);
    return target;
}

void PresentQueue::releaseOperationsTexture(Present& present) {
    if (present.framebufferOperations.empty() || operationsTexturePool == nullptr) return;
    // Only the first operation's texture is released, and only when it is a WriteChanges. Clearing
    // the list makes a second call do nothing.
    const FramebufferOperation& first = present.framebufferOperations.front();
    std::lock_guard lock(texturePoolMutex);
    if (first.kind == FramebufferOperation::WriteChanges) operationsTexturePool->release(first.writeChangesFields.textureId);
    present.framebufferOperations.clear();
}

bool PresentQueue::drawFrame(const Present& present, RenderTarget* target, const float resolutionScale[2],
                             UserConfiguration::Filtering filtering, bool removeBlackBorders,
                             std::uint32_t& textureIndex) {
    RenderSwapChain& swapChain = *ext_.swapChain;
    RenderWorker& worker = *ext_.presentGraphicsWorker;
    // Framebuffers are made once per swap chain texture and rebuilt after updateSwapChain clears
    // them.
    if (swapChainFramebuffers_.empty()) {
        for (std::uint32_t i = 0; i < swapChain.getTextureCount(); ++i) {
            RenderTexture* colors[] = {swapChain.getTexture(i)};
            RenderFramebufferDesc desc;
            desc.colorAttachments = colors;
            desc.colorAttachmentsCount = 1;
            swapChainFramebuffers_.push_back(ext_.device->createFramebuffer(desc));
        }
    }

    // A failed acquire marks the swap chain invalid so the next updateSwapChain resizes it, and
    // nothing is drawn or presented.
    swapChainValid_ = swapChain.acquireTexture(acquireSemaphore_.get(), &textureIndex);
    if (!swapChainValid_) return false;
    RenderTexture* texture = swapChain.getTexture(textureIndex);
    tessel::RenderFramebuffer* framebuffer = swapChainFramebuffers_[textureIndex].get();
    RenderCommandList& list = *worker.commandList;
    list.begin();
    moveTexture(list, texture, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    list.setFramebuffer(framebuffer);
    // Cleared to opaque black, which is the whole image when there is no target or it is empty.
    list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    if (target != nullptr && !target->isEmpty()) {
        VIRenderer::RenderParams params;
        params.device = ext_.device;
        params.commandList = &list;
        params.texture = target->getResolvedTexture();
        params.swapChain = &swapChain;
        params.shaderLibrary = ext_.shaderLibrary;
        params.resolutionScale[0] = resolutionScale[0];
        params.resolutionScale[1] = resolutionScale[1];
        // Multipliers of 0 and 1 both give downsampling 1.
        params.downsampling = target->downsampleMultiplier >= 2 ? target->downsampleMultiplier : 1;
        params.textureWidth = target->width;
        params.textureHeight = target->height;
        params.filtering = filtering;
        params.vi = present.vi;
        params.removeBlackBorders = removeBlackBorders;
        viRenderer_->render(params);
    }
    if (RenderHookDraw hook = getRenderHookDraw()) hook(&list, framebuffer);
    {
        // The inspector draws last, over the frame and the hook. The submission waits on the
        // acquire semaphore and signals this texture's release semaphore, which presentFrame waits
        // on.
        std::lock_guard lock(inspectorMutex);
        if (inspector != nullptr) inspector->draw(&list);
        moveTexture(list, texture, RenderTextureLayout::PRESENT, RenderBarrierStage::NONE);
        list.end();
        worker.execute(acquireSemaphore_.get(), releaseSemaphores_[textureIndex].get());
        worker.wait();
    }
    return true;
}

void PresentQueue::presentFrame(std::uint32_t textureIndex, std::uint32_t targetRate, std::uint32_t sourceFrameRate) {
    RenderSwapChain& swapChain = *ext_.swapChain;
    // Sleeps until the paced deadline derived from the last present time and the target and source
    // rates, when there is one.
    if (const auto deadline = nextPresentDeadline(lastPresentTime_, targetRate, sourceFrameRate)) {
        thread_local PreciseSleeper sleeper;
        sleeper.sleepUntil(*deadline);
    }
    if (presentWaitSupported_) swapChain.wait();
    // Taken before presenting; it is the base of the next deadline.
    lastPresentTime_ = steadyNowNs();
    RenderCommandSemaphore* waits[] = {releaseSemaphores_[textureIndex].get()};
    // A failed present marks the swap chain for a resize at the next slot.
    swapChainValid_ = swapChain.present(textureIndex, waits, 1);
    presentTimer.markFrame();
}

void PresentQueue::exitSwapChain() {
    std::uint32_t textureIndex = 0;
    // Runs once after the thread leaves its loop. It is skipped when the swap chain is empty or no
    // texture can be acquired; otherwise the acquired texture is moved to colour-write by a list
    // that waits on the acquire semaphore, and the thread waits for it.
    if (ext_.swapChain->isEmpty() || !ext_.swapChain->acquireTexture(acquireSemaphore_.get(), &textureIndex)) return;
    RenderWorker& worker = *ext_.presentGraphicsWorker;
    worker.commandList->begin();
    moveTexture(*worker.commandList, ext_.swapChain->getTexture(textureIndex), RenderTextureLayout::COLOR_WRITE,
                RenderBarrierStage::NONE);
    worker.commandList->end();
    worker.execute(acquireSemaphore_.get());
    worker.wait();
}

}  // namespace Lumora
