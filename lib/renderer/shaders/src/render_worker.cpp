#include "lumora/render_worker.hpp"

namespace Lumora {

RenderWorker::RenderWorker(tessel::RenderDevice* device, const std::string& name, tessel::RenderCommandListType type)
    : device(device),
      name(name),
      commandQueue(device->createCommandQueue(type)),
      commandList(commandQueue->createCommandList()),
      commandFence(device->createCommandFence()) {}

void RenderWorker::execute(tessel::RenderCommandSemaphore* waitSemaphore,
                           tessel::RenderCommandSemaphore* signalSemaphore) {
    tessel::RenderCommandList* lists[] = {commandList.get()};
    tessel::RenderCommandSemaphore* waits[] = {waitSemaphore};
    tessel::RenderCommandSemaphore* signals[] = {signalSemaphore};
    commandQueue->executeCommandLists(lists, 1, waits, waitSemaphore != nullptr ? 1 : 0, signals,
                                      signalSemaphore != nullptr ? 1 : 0, commandFence.get());
}

void RenderWorker::wait() { commandQueue->waitForCommandFence(commandFence.get()); }

RenderWorkerExecution::RenderWorkerExecution(RenderWorker* worker) : worker_(worker) { worker_->commandList->begin(); }

RenderWorkerExecution::~RenderWorkerExecution() {
    worker_->commandList->end();
    worker_->execute();
    worker_->wait();
}

}  // namespace Lumora
