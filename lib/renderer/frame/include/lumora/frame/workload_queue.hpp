#pragma once
// Carries finished workloads from the State to the GPU on "Lumora Workload", with
// "Lumora Idle" for work between frames. No workload is built yet, so both threads wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lumora/app/idle_threads.hpp"

namespace Lumora {

class WorkloadQueue {
public:
    ~WorkloadQueue();

    // Starts the two threads.
    void setup();
    // Returns once the workload thread is between workloads.
    void waitForIdle();
    // Blocks until the workload of the id has been processed or the queue stops.
    void waitForWorkloadId(std::uint64_t id);
    // Holds none yet: nothing is cached for presentation.
    void destroyResources() {}

    std::atomic<std::uint8_t> developerSwitch{0};

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t processedWorkloadId_ = 0;
    bool running_ = false;
    std::unique_ptr<IdleThreads> workloadThread_;
    std::unique_ptr<IdleThreads> idleThread_;
};

}  // namespace Lumora
