#pragma once
// Which image each display frame of one present shows when frame building drew interpolated
// frames for it: the frames come from the shared interpolation targets in the order they were
// produced, waiting for each until the workload side has recorded it or ended the run short.

#include <atomic>
#include <cstdint>

namespace Lumora {

class RenderTarget;
struct SharedQueueResources;

struct DisplayFrameChoice {
    // The interpolation target to show, or none to keep the present's own image.
    RenderTarget* target = nullptr;
    bool fromInterpolation = false;
    // Display frames of this present, lowered when the run ended short.
    std::uint32_t frameCount = 1;
    // The presented count to publish after the frame, 0 for none.
    std::uint32_t presented = 0;
};

// Display frame `index` of `frameCount`; with single-sampled targets the first display frame
// shows the present's own image and the interpolation targets hold the later ones. Waits on
// the shared interpolation condition; `running` ends the wait.
DisplayFrameChoice chooseDisplayFrame(SharedQueueResources& shared, std::uint32_t index, std::uint32_t frameCount,
                                      bool multisampled, const std::atomic<bool>& running);

}  // namespace Lumora
