#include "lumora/frame/workload_queue.hpp"

#include "lumora/app/thread.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

WorkloadQueue::WorkloadQueue() = default;

WorkloadQueue::~WorkloadQueue() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    condition_.notify_all();
    workloadThread_.reset();
    idleThread_.reset();
}

void WorkloadQueue::setup(const Core& core) {
    core_ = core;
    commonSets_ = std::make_unique<FramebufferRendererCommonSets>(core_.device);
    framebufferRenderer_ = std::make_unique<FramebufferRenderer>(core_.worker, core_.shaderLibrary);
    renderFramebufferManager_ = std::make_unique<RenderFramebufferManager>(core_.device);
    queryPool_ = core_.device->createQueryPool(2);
    texturePool_ = std::make_unique<TexturePool>(core_.device);
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    workloadThread_ = std::make_unique<IdleThreads>("Lumora Workload", 1, Thread::Priority::AboveNormal);
    idleThread_ = std::make_unique<IdleThreads>("Lumora Idle", 1, Thread::Priority::Idle);
}

void WorkloadQueue::destroyResources() {
    if (renderFramebufferManager_ != nullptr) renderFramebufferManager_->reset();
    depthTarget_.reset();
    if (framebufferRenderer_ != nullptr) framebufferRenderer_->destroyResources();
}

void WorkloadQueue::advanceToNextWorkload() {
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

void WorkloadQueue::waitForIdle() { std::lock_guard lock(mutex_); }

void WorkloadQueue::waitForWorkloadId(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return processedWorkloadId_ >= id || !running_; });
}

}  // namespace Lumora
