#pragma once
// Carries finished workloads from the State to the GPU on "Lumora Workload", with
// "Lumora Idle" for work between frames. The State fills the slot at the write cursor of a
// ring of four and hands it off; nothing consumes the ring yet, so both threads wait.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lumora/app/idle_threads.hpp"
#include "lumora/frame/workload.hpp"

namespace Lumora {

class WorkloadQueue {
public:
    static constexpr std::uint32_t ringSize = 4;

    ~WorkloadQueue();

    // Starts the two threads.
    void setup();
    // Returns once the workload thread is between workloads.
    void waitForIdle();
    // Blocks until the workload of the id has been processed or the queue stops.
    void waitForWorkloadId(std::uint64_t id);
    // Holds none yet: nothing is cached for presentation.
    void destroyResources() {}

    // The slot the State is filling.
    Workload& currentWorkload() { return workloads_[writeCursor_]; }
    Workload& workload(std::uint32_t index) { return workloads_[index % ringSize]; }
    // Hands the current slot to the workload thread and moves to the next one; waits while
    // the next slot holds the last processed workload, which a repeat or presentation may
    // still read.
    void advanceToNextWorkload();
    std::uint32_t writeIndex() const { return writeCursor_; }
    // The slot handed off last. Only the producer moves the write cursor.
    std::uint32_t previousWorkloadIndex() const { return previous(writeCursor_); }
    // Makes the workload thread take the last handed-off slot once more (a repeat).
    void markLastWritten();
    std::uint32_t readCursor() const;
    std::uint32_t processedCursor() const;

    std::atomic<std::uint8_t> developerSwitch{0};

private:
    static std::uint32_t previous(std::uint32_t index) { return (index + ringSize - 1) % ringSize; }

    std::array<Workload, ringSize> workloads_;
    std::uint32_t readCursor_ = 0;
    std::uint32_t writeCursor_ = 0;
    std::uint32_t processedCursor_ = ringSize - 1;
    mutable std::mutex ringMutex_;
    std::condition_variable ringCondition_;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t processedWorkloadId_ = 0;
    bool running_ = false;
    std::unique_ptr<IdleThreads> workloadThread_;
    std::unique_ptr<IdleThreads> idleThread_;
};

}  // namespace Lumora
