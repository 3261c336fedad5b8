#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace Lumora {

// Recording an output frame on the GPU comes with the framebuffer pairs' passes; until then
// a frame only holds the render targets' lock, as recording will, so presentation never
// reads a target mid-frame.
void WorkloadQueue::recordFrame(const OutputFrame&) {
    std::lock_guard lock(core_.shared->renderTargetMutex);
    recordTimer.start();
    recordTimer.end();
    recordTimer.log();
    recordTimer.clear();
}

}  // namespace Lumora
