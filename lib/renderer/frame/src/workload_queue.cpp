#include "lumora/frame/workload_queue.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

WorkloadQueue::~WorkloadQueue() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    condition_.notify_all();
    workloadThread_.reset();
    idleThread_.reset();
}

void WorkloadQueue::setup() {
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    workloadThread_ = std::make_unique<IdleThreads>("Lumora Workload", 1, Thread::Priority::AboveNormal);
    idleThread_ = std::make_unique<IdleThreads>("Lumora Idle", 1, Thread::Priority::Idle);
}

void WorkloadQueue::waitForIdle() { std::lock_guard lock(mutex_); }

void WorkloadQueue::waitForWorkloadId(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return processedWorkloadId_ >= id || !running_; });
}

}  // namespace Lumora
