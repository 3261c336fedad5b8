/*
 * Starts a fixed number of threads that name themselves, set their priority, report that they have
 * started and then block until the owning object is destroyed. The constructor waits for each
 * thread to report before it creates the next one. The destructor sets stopping_ under the mutex,
 * wakes every thread and joins them all.
 */
#include "lumora/app/idle_threads.hpp"

#include "lumora/app/thread.hpp"

namespace Lumora {

IdleThreads::IdleThreads(const std::string& name, std::uint32_t count, std::uint32_t priorityCode) {
    threads_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        threads_.emplace_back([this, name, priorityCode] { run(name, priorityCode); });
        std::unique_lock lock(mutex_);
        // Waiting for started_ to reach i + 1 means the next thread is created only after this one
        // has set its name and priority.
        condition_.wait(lock, [&] { return started_ == i + 1; });
    }
}

IdleThreads::~IdleThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    condition_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void IdleThreads::run(const std::string& name, std::uint32_t priorityCode) {
    Thread::setCurrentThreadName(name);
    Thread::setCurrentThreadPriority(priorityCode);
    std::unique_lock lock(mutex_);
    ++started_;
    condition_.notify_all();
    condition_.wait(lock, [this] { return stopping_; });
}

}  // namespace Lumora
