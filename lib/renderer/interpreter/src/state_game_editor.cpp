#include <mutex>

#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

// Hands the inspector's game editor a summary of the workload being filled, when the
// developer inspector is open.
void State::inspect() {
    if (ext_.presentQueue == nullptr) return;
    std::lock_guard lock(ext_.presentQueue->inspectorMutex);
    Inspector* inspector = ext_.presentQueue->inspector.get();
    if (inspector == nullptr) return;
    const Workload& workload = currentWorkload();
    GameEditorView view;
    view.frameNumber = workload.frameNumber;
    view.framebufferPairCount = workload.framebufferPairCount;
    view.drawCallCount = workload.drawCallCount;
    view.messageCount = static_cast<std::uint32_t>(workload.messages.size());
    inspector->showGameEditor(view);
}

}  // namespace Lumora
