// The screen update: every VI tick decides whether the shown image changed and, when it did,
// publishes a present request with the shown framebuffer's RDRAM bytes. The VI registers and
// the framebuffers come from the game, so RDRAM is read only through the checked view.

#include <algorithm>
#include <bit>
#include <mutex>
#include <set>
#include <vector>

#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

// The screen update reloads framebuffers at the console's resolution.
constexpr float screenUpdateScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};

}  // namespace

// Copies the debugger's inspection view, weight and free-camera settings into the workload, with
// the camera switch stored as 0 or 1.
void State::stampWorkload(Workload& workload) const {
    workload.inspectorView = debugger.view;
    workload.inspectorWeight = debugger.interpolationWeight;
    // Frame building reads only the camera's switch, its target group and its two matrices.
    const DebuggerCamera& camera = debugger.camera;
    workload.freeCamera.enabled = camera.enabled ? 1 : 0;
    workload.freeCamera.groupIndex = camera.targetIndex;
    workload.freeCamera.view = camera.view;
    workload.freeCamera.projection = camera.projection;
}

void State::stampPresent(Present& present) const {
    present.forcedFramebufferAddress = debugger.viewedFramebufferAddress;
    present.hasForcedFramebuffer = debugger.view.viewPairIndex >= 0;
}

// While paused, republishes the previous workload and present under fresh ids. It first waits for
// the last ids and for both queues to go idle, since both previous slots are rewritten in place;
// without either queue it does nothing.
void State::repeatLastFrame() {
    if (ext_.workloadQueue == nullptr || ext_.presentQueue == nullptr) return;
    WorkloadQueue& workloads = *ext_.workloadQueue;
    PresentQueue& presents = *ext_.presentQueue;
    workloads.waitForWorkloadId(lastWorkloadId);
    presents.waitForPresentId(lastPresentId);
    workloads.waitForIdle();
    presents.waitForIdle();

    Workload& workload = workloads.workload(workloads.previousWorkloadIndex());
    // The workload takes the present id before the repeated present takes the next one, while the
    // present takes the workload's new id.
    workload.id = ++lastWorkloadId;
    workload.presentId = lastPresentId;
    stampWorkload(workload);
    workload.repeat = 1;
    Present& present = presents.slot(presents.previousPresentIndex());
    present.presentId = ++lastPresentId;
    present.workloadId = lastWorkloadId;
    stampPresent(present);
    present.held = true;
    workloads.markLastWritten();
    presents.markLastWritten();
}

// Uploads a shown framebuffer whose RDRAM bytes differ from its stored hash, recording the
// operations in the present. The blocking flush writes any pending read-backs first, waiting on
// the worker if needed; it returns false without a worker, shader library or operations texture
// pool.
bool State::reloadShownFramebuffer(Framebuffer& framebuffer, std::uint64_t hash, Present& present) {
    flushPendingRAMWrites(false);
    RenderWorker* worker = ext_.framebufferGraphicsWorker;
    PresentQueue& presents = *ext_.presentQueue;
    if (worker == nullptr || ext_.shaderLibrary == nullptr || presents.operationsTexturePool == nullptr) return false;
    std::vector<std::uint32_t> discards;
    std::set<RenderTarget*> resizedTargets;
    Framebuffer* framebuffers[] = {&framebuffer};
    {
        std::lock_guard lock(presents.texturePoolMutex);
        RenderWorkerExecution execution(worker);
        framebufferManager.uploadChangedFramebuffers(worker, framebuffers, 1, *presents.operationsTexturePool, rdram_,
                                                     false, present.framebufferOperations, discards,
                                                     *ext_.shaderLibrary);
        framebufferManager.performOperationsWithTileCopies(worker, *presents.operationsTexturePool, *ext_.shaderLibrary,
                                                           nullptr, present.framebufferOperations, renderTargetManager,
                                                           screenUpdateScale, frameCounter, resizedTargets);
    }
    // Success means the first operation writes changes; the stored hash then takes the caller's
    // value so the same bytes are not reloaded on the next tick. Otherwise the present keeps no
    // operations.
    if (!present.framebufferOperations.empty() &&
        present.framebufferOperations.front().kind == FramebufferOperation::WriteChanges) {
        framebuffer.ramHash = hash;
        return true;
    }
    present.framebufferOperations.clear();
    return false;
}

// A paused debugger repeats the last frame and returns unless it is no longer paused afterwards.
// Otherwise VI changes are recorded, a rewritten shown framebuffer is reloaded, the shown rows are
// copied, and a present is published only if something differed.
void State::updateScreen(const VI& vi, bool force) {
    flushPendingRAMWrites(true);
    PresentQueue& presents = *ext_.presentQueue;
    if (!force && debuggerPaused) {
        if (ext_.userConfig != nullptr && ext_.userConfig->developerMode) inspect();
        repeatLastFrame();
        if (debuggerPaused) return;
    }
    currentVI = vi;

    Present& present = presents.writeSlot();
    present.ramBytes.clear();
    present.framebufferOperations.clear();
    // In present-early mode with bit 0 of the RAM-only flag clear, an unforced tick stops after
    // the VI bookkeeping; presentEarly publishes instead, calling back with force set.
    const bool presentOnSync = ext_.enhancementConfig != nullptr &&
                               ext_.enhancementConfig->presentationMode == EnhancementConfiguration::PresentationMode::PresentEarly &&
                               (presents.showRAMOnly.load() & 1) == 0;
    const std::uint32_t viewWidth = vi.viewRectangle()[0];
    const std::uint32_t viewHeight = vi.viewRectangle()[1];
    const std::uint32_t siz = vi.fbSiz();
    const bool visible = vi.isVisible();

    bool changed = false;
    if (!force) {
        changed = vi.differs(lastPresentedVI);
        lastPresentedVI = vi;
        // The interval counts the unchanged ticks plus this one: two unchanged ticks then a change
        // give 3. A new (address, width, siz) triple goes into the next ring slot in turn, the
        // index wrapping at the ring's size.
        if (visible && changed) {
            frameTimer.markFrame();
            viHistory.push(vi, viewWidth);
            viHistory.pushFrameInterval(viTickCount + 1);
            viTickCount = 0;
            const std::uint32_t address = framebufferManager.findFramebufferAddressForVI(vi);
            bool known = false;
            for (const VIFramebuffer& entry : viFramebuffers) {
                known = known || (entry.address == address && entry.viewWidth == viewWidth && entry.siz == siz);
            }
            if (!known) {
                viFramebuffers[viFramebufferIndex] = {address, viewWidth, static_cast<std::uint8_t>(siz), 0};
                viFramebufferIndex = (viFramebufferIndex + 1) % viFramebuffers.size();
            }
        } else if (visible) {
            ++viTickCount;
        }
        if (presentOnSync) return;
    }

    syncTimer.start();
    bool rewritten = false;
    if (visible) {
        Framebuffer* shown = framebufferManager.find(framebufferManager.findFramebufferAddressForVI(vi));
        // Checked only when known with the VI's width and siz; a hash unlike the stored one means
        // its RDRAM bytes changed since that hash was stored.
        if (shown != nullptr && shown->width == viewWidth && shown->siz == siz) {
            const std::uint64_t hash = rdram_.hashStoredBytes(shown->address, shown->drawnBytes);
            if (hash != shown->ramHash) rewritten = reloadShownFramebuffer(*shown, hash, present);
        }
    }

    bool ramChanged = false;
    // For a width register of 320, siz 2 gives 320 << 2 >> 1 = 640 bytes per row and siz 3 gives
    // 1280.
    if (visible && siz >= 2) {
        // Rows of the framebuffer's stride, as presentation reads them back; only the part
        // inside RDRAM is copied.
        const std::uint64_t rowBytes = (std::uint64_t{vi.width & 0xFFF} << siz) >> 1;
        const std::uint32_t address = vi.fbAddress();
        present.ramBytes.resize(rdram_.insideLength(address, rowBytes * viewHeight));
        rdram_.copyConsoleBytes(address, present.ramBytes.data(), present.ramBytes.size());
        // Comparing the rows' hash with the previous tick's tells whether the shown bytes changed.
        const std::uint64_t hash = rdram_.hashStoredBytes(address, rowBytes * viewHeight);
        ramChanged = hash != lastPresentedRAMHash;
        lastPresentedRAMHash = hash;
    }

    // Without force or any difference, the write slot is not advanced and this tick publishes
    // nothing.
    if (force || changed || rewritten || ramChanged) {
        present.vi = vi;
        present.presentId = ++lastPresentId;
        present.workloadId = lastWorkloadId;
        stampPresent(present);
        present.held = false;
        presents.advanceToNextPresent();
        // The CPU drew a new frame into the framebuffer already shown.
        if (ramChanged && !force && !changed && !rewritten) {
            // This tick was already counted by the unchanged-VI branch, so no extra one is added.
            viHistory.pushFrameInterval(viTickCount);
            viTickCount = 0;
        }
    }
    syncTimer.end();
    syncTimer.log();
    syncTimer.clear();
}

// In present-early mode, publishes a workload's framebuffer at once: pairs are visited from the
// last down, each colour address once, and the first VI history entry that would show one forces a
// screen update with that VI.
void State::presentEarly(const Workload& workload) {
    if (ext_.enhancementConfig == nullptr ||
        ext_.enhancementConfig->presentationMode != EnhancementConfiguration::PresentationMode::PresentEarly ||
        ext_.presentQueue == nullptr || (ext_.presentQueue->showRAMOnly.load() & 1) != 0) {
        return;
    }
    std::vector<std::uint32_t> seen;
    // The post-decrement test visits count - 1 down to 0 and skips the loop for a count of zero.
    for (std::uint32_t i = workload.framebufferPairCount; i-- > 0;) {
        const FramebufferPair& pair = workload.framebufferPairs[i];
        if (std::find(seen.begin(), seen.end(), pair.colorAddress) != seen.end()) continue;
        seen.push_back(pair.colorAddress);
        if (!pair.isFastPathCompatible()) continue;
        for (const VIHistory::Entry& entry : viHistory.entries()) {
            if (entry.viewWidth != 0 && framebufferManager.findFramebufferAddressForVI(entry.vi) == pair.colorAddress &&
                entry.viewWidth == pair.colorWidth && entry.vi.fbSiz() == pair.colorSiz) {
                updateScreen(entry.vi, true);
                return;
            }
        }
    }
}

// Resets or destroys everything built for the old sample count before the new multisampling is
// set; the requested count is 1 without a user configuration, and nothing happens without a
// device.
void State::updateMultisampling() {
    if (ext_.device == nullptr) return;
    const std::uint32_t samples = ext_.userConfig != nullptr ? ext_.userConfig->msaaSampleCount() : 1;
    const tessel::RenderMultisampling multisampling =
        RasterShader::generateMultisampling(samples, ext_.device->getCapabilities().sampleLocations);
    if (renderFramebufferManager != nullptr) renderFramebufferManager->reset();
    renderTargetManager.destroyAll();
    renderTargetManager.setMultisampling(multisampling);
    if (dummyDepthTarget != nullptr) dummyDepthTarget->releaseTextures();
    dummyDepthTarget.reset();
    if (framebufferRenderer != nullptr) framebufferRenderer->destroyResources();
    const std::uint32_t count = renderTargetManager.multisampling().sampleCount;
    // The log comes from the count the manager kept: 4 gives 2, while a count that is not a power
    // of two or exceeds 8 leaves the previous value.
    if (std::has_single_bit(count) && count <= 8) sampleCountLog2 = static_cast<std::uint32_t>(std::countr_zero(count));
}

}  // namespace Lumora
