/*
 * Picks what one display frame of an interpolated run shows, waiting under the shared
 * interpolation mutex until the workload side has produced that frame or has stopped. It returns
 * the interpolation target and the presented count to publish, or shortens frameCount to index
 * when the run ended early, which ends the caller's loop.
 */
#include "lumora/app/interpolated_presentation.hpp"

#include <mutex>

#include "lumora/app/shared_queue_resources.hpp"

namespace Lumora {

DisplayFrameChoice chooseDisplayFrame(SharedQueueResources& shared, std::uint32_t index, std::uint32_t frameCount,
                                      bool multisampled, const std::atomic<bool>& running) {
    DisplayFrameChoice choice;
    choice.frameCount = frameCount;
    std::unique_lock lock(shared.interpolationMutex);
    InterpolationEntry& entry = shared.interpolation[shared.interpolationIndex];
    if (frameCount < 2) {
        choice.presented = entry.totalCount;
        return choice;
    }
    if (!multisampled && index == 0) return choice;

    // Without multisampling, display frame 0 is the caller's own target; e.g. index 2 waits for
    // availableCount > 1 and shows target 1 % targets.
    const std::uint32_t produced = multisampled ? index : index - 1;
    shared.interpolationCondition.wait(lock, [&] {
        return entry.availableCount > produced ||
               (entry.availableCount == produced && entry.state != InterpolationEntry::producing) || !running.load();
    });
    const auto targets = static_cast<std::uint32_t>(shared.interpolationTargets.size());
    if (entry.availableCount > produced && targets != 0) {
        choice.presented = entry.presentedCount + 1;
        choice.target = shared.interpolationTargets[produced % targets].get();
        choice.fromInterpolation = true;
    } else {
        // The run ended before this frame (or the queue is stopping): nothing more to show.
        choice.presented = entry.totalCount;
        choice.frameCount = index;
    }
    return choice;
}

}  // namespace Lumora
