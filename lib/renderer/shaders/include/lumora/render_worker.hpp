#pragma once
// A named GPU worker: its own command queue, one command list and a fence to wait on.

#include <memory>
#include <string>

#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderWorker {
public:
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;
    RenderWorker(tessel::RenderDevice* device, const std::string& name, tessel::RenderCommandListType type);

    // Submits the closed command list after `waitSemaphore` and signals `signalSemaphore`
    // (either may be null) and the fence.
    void execute(tessel::RenderCommandSemaphore* waitSemaphore = nullptr,
                 tessel::RenderCommandSemaphore* signalSemaphore = nullptr);
    // Blocks until the last execution has completed.
    void wait();

    tessel::RenderDevice* const device;
    const std::string name;
    std::unique_ptr<tessel::RenderCommandQueue> commandQueue;
    std::unique_ptr<tessel::RenderCommandList> commandList;
    std::unique_ptr<tessel::RenderCommandFence> commandFence;
};

// Begins the worker's list on creation; ends, executes and waits on destruction.
class RenderWorkerExecution {
public:
    explicit RenderWorkerExecution(RenderWorker* worker);
    ~RenderWorkerExecution();
    RenderWorkerExecution(const RenderWorkerExecution&) = delete;
    RenderWorkerExecution& operator=(const RenderWorkerExecution&) = delete;

    tessel::RenderCommandList* commandList() const { return worker_->commandList.get(); }

private:
    RenderWorker* worker_;
};

}  // namespace Lumora
