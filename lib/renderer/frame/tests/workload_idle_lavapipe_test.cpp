// The "Lumora Idle" thread on lavapipe: no dispatch while idle work is off, about one a
// millisecond once the workload thread has applied settings that turn it on.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "frame_gpu_fixture.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace Lumora {
namespace {

using namespace std::chrono_literals;

class WorkloadIdleTest : public Testing::FrameGpuTest {
protected:
    void TearDown() override {
        queue.reset();
        shared.reset();
        FrameGpuTest::TearDown();
    }

    // Hands one workload to the thread, which applies the shared settings first.
    void applySettings(std::uint64_t id) {
        Workload& workload = queue->currentWorkload();
        workload.id = id;
        queue->advanceToNextWorkload();
        queue->waitForWorkloadId(id);
        queue->waitForIdle();
    }

    std::unique_ptr<SharedQueueResources> shared = std::make_unique<SharedQueueResources>();
    std::unique_ptr<WorkloadQueue> queue = std::make_unique<WorkloadQueue>();
};

TEST_F(WorkloadIdleTest, IdleWorkDispatchesOnlyWhileItIsOn) {
    {
        std::lock_guard lock(shared->configurationMutex);
        shared->userConfig.idleWorkActive = false;
    }
    queue->setFrameRecorder([](const OutputFrame&) {});
    WorkloadQueue::Core core;
    core.device = device.get();
    core.worker = worker.get();
    core.shared = shared.get();
    core.shaderLibrary = library.get();
    queue->setup(core);
    // Before any output frame there is no depth target: only the caches are dropped.
    queue->destroyResources();
    EXPECT_EQ(queue->depthTarget(), nullptr);

    applySettings(1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(queue->idleDispatches(), 0u);

    {
        std::lock_guard lock(shared->configurationMutex);
        shared->userConfig.idleWorkActive = true;
        shared->userConfigChanged = true;
    }
    const auto start = std::chrono::steady_clock::now();
    applySettings(2);
    // The idle thread runs at idle priority: on a busy machine its first dispatches can wait.
    // Each dispatch is followed by a sleep of a millisecond, so however slow the machine, the
    // count never passes the milliseconds gone by.
    std::uint64_t dispatches = 0;
    while ((dispatches = queue->idleDispatches()) < 5u && std::chrono::steady_clock::now() - start < 30s) {
        std::this_thread::sleep_for(10ms);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(dispatches, 5u);
    EXPECT_LE(dispatches, static_cast<std::uint64_t>(elapsed.count()) + 1) << "one dispatch, then a sleep of a millisecond";
    {
        std::lock_guard lock(shared->configurationMutex);
        EXPECT_TRUE(shared->userConfigApplied);
    }

    {
        std::lock_guard lock(shared->configurationMutex);
        shared->userConfig.idleWorkActive = false;
        shared->userConfigChanged = true;
    }
    applySettings(3);
    std::this_thread::sleep_for(20ms);
    const std::uint64_t stopped = queue->idleDispatches();
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(queue->idleDispatches(), stopped + 1) << "off again: the thread sleeps on its condition";
}

}  // namespace
}  // namespace Lumora
