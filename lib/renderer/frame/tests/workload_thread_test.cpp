/*
 * Runs the workload thread with no GPU device and records each frame it draws, tagged with its
 * workload id. The fixture fills a ring slot, hands it off and waits for the thread to finish the
 * id, then reads back the frames, cursors and shared interpolation state. A case can stop the
 * thread at a workload's first frame so that later hand-offs arrive while it is busy. This is how
 * the tests check blocking on a full ring and sequences that end early.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace {

using Lumora::InterpolationEntry;
using Lumora::WorkloadQueue;
using namespace std::chrono_literals;

// The shown framebuffer's address, used both when the workload draws it and when the tests look it
// up.
constexpr std::uint32_t shownAddress = 0x100000;

// One frame as the recorder saw it: its workload id, its previous and current weights, its output
// index, whether it went to a render target, and its frame time.
struct RecordedFrame {
    std::uint64_t workloadId = 0;
    float prev = 0.0f;
    float cur = 0.0f;
    std::uint32_t outputIndex = 0;
    bool hasTarget = false;
    float frameTime = 0.0f;
};

// The workload thread with its frames recorded into a list; a case can hold the recorder at
// a workload's first frame until it lets it go.
class WorkloadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared.userConfig.idleWorkActive = false;
        queue = std::make_unique<WorkloadQueue>();
        // The recorder runs on the workload thread. When it sees the held id, it signals held and
        // blocks until release sets holdId back to 0. The lock on mutex also guards frames.
        queue->setFrameRecorder([this](const Lumora::OutputFrame& frame) {
            const Lumora::Workload& workload = queue->workload(frame.currentFrame->workloadIndices.at(0));
            std::unique_lock lock(mutex);
            frames.push_back({workload.id, frame.prevFrameWeight, frame.curFrameWeight, frame.outputIndex,
                              frame.outputTarget != nullptr, frame.frameTime});
            if (workload.id == holdId) {
                held = true;
                condition.notify_all();
                condition.wait(lock, [this] { return holdId == 0; });
            }
        });
        WorkloadQueue::Core core;
        core.shared = &shared;
        queue->setup(core);
    }
    void TearDown() override {
        // Releases any held frame before the queue is destroyed, so the thread is not left blocked
        // on the condition.
        release();
        queue.reset();
    }

    void setRates(std::uint32_t targetRate, std::uint32_t samples = 1) {
        std::lock_guard lock(shared.configurationMutex);
        // A target of 0 selects the Original refresh mode. Any other target is set as a Manual
        // rate.
        shared.userConfig.refreshRate = targetRate == 0 ? Lumora::UserConfiguration::RefreshRate::Original
                                                        : Lumora::UserConfiguration::RefreshRate::Manual;
        shared.userConfig.refreshRateTarget = static_cast<std::int32_t>(targetRate);
        tessel::RenderMultisampling multisampling;
        multisampling.sampleCount = samples;
        // The sample count applies to the render targets the shared manager creates, which decides
        // whether single-sampled frames need a separate interpolation target.
        shared.renderTargetManager.setMultisampling(multisampling);
    }
    // Fills the slot being written as a workload drawing the shown framebuffer, and hands it off.
    void handOff(std::uint64_t id, std::uint32_t gameRate, std::uint64_t presentId = 1, bool drawsShown = true) {
        Lumora::Workload& workload = queue->currentWorkload();
        // Slots are reused as the ring turns, so the slot is reset before this workload's fields
        // are set.
        workload.reset();
        workload.id = id;
        workload.presentId = presentId;
        workload.gameRate = gameRate;
        workload.viSize = {320, 240, 0, 0};
        if (drawsShown) {
            // Only when drawsShown is set does the workload pair the framebuffer at shownAddress,
            // which markShown can mark as presented.
            workload.addFramebufferPair(shownAddress, 0, 2, 320, 0);
            workload.framebufferPairs[0].colorArea = Lumora::FixedRect(0, 0, 320 * 4, 240 * 4);
        }
        queue->advanceToNextWorkload();
    }
    void finish(std::uint64_t id) {
        // Waits until the thread has taken the id, then until it is idle, so its frames are all
        // recorded before the test reads them.
        queue->waitForWorkloadId(id);
        queue->waitForIdle();
    }
    void markShown() {
        std::lock_guard lock(shared.framebufferMutex);
        // Marks the shown framebuffer as presented. Without this, the tests expect no
        // interpolation at all.
        shared.framebufferManager.get(shownAddress, 2, 320, 240).lastPresented = 1;
    }
    std::vector<RecordedFrame> framesOf(std::uint64_t id) {
        std::lock_guard lock(mutex);
        std::vector<RecordedFrame> result;
        for (const RecordedFrame& frame : frames) {
            if (frame.workloadId == id) result.push_back(frame);
        }
        return result;
    }
    void holdAt(std::uint64_t id) {
        std::lock_guard lock(mutex);
        // Resets held too, so waitUntilHeld waits for this id and not for an earlier hold.
        holdId = id;
        held = false;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        condition.wait(lock, [this] { return held; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holdId = 0;
        }
        condition.notify_all();
    }
    InterpolationEntry entry(std::uint32_t index) {
        std::lock_guard lock(shared.interpolationMutex);
        // Copies the entry under its mutex, so the thread can keep writing while the test checks
        // the copy.
        return shared.interpolation[index];
    }

    Lumora::SharedQueueResources shared;
    std::unique_ptr<WorkloadQueue> queue;
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<RecordedFrame> frames;
    std::uint64_t holdId = 0;
    bool held = false;
};

// Workload 1 stalls at its first frame. Workload 2 still fits, but workload 3's slot would be slot
// 3, the last processed slot, so the producer blocks until release.
TEST_F(WorkloadThreadTest, TwoHandOffsPassAStalledThreadAndTheThirdWaitsForIt) {
    holdAt(1);
    handOff(1, 30);
    waitUntilHeld();
    handOff(2, 30);
    std::atomic<bool> third{false};
    std::thread producer([&] {
        handOff(3, 30);
        third = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(third) << "the next slot is still the last processed one";
    EXPECT_EQ(queue->processedCursor(), 3u);
    release();
    producer.join();
    EXPECT_TRUE(third);
    finish(3);
    // Workload 3 sat in slot 2, so that is the processed cursor once it is done.
    EXPECT_EQ(queue->processedCursor(), 2u);
    EXPECT_EQ(queue->lastWorkloadId(), 3u);
}

// Each repeat rewrites the last slot with a new id and hands it off again through markLastWritten.
// It is drawn as one frame with weights of 1 - 0.25 and 0.25, without a render target.
TEST_F(WorkloadThreadTest, ARepeatIsDrawnAtTheInspectorWeightAndKeepsItsSlotProtected) {
    handOff(1, 30);
    finish(1);
    ASSERT_EQ(queue->processedCursor(), 0u);
    for (std::uint64_t id = 2; id <= 3; ++id) {
        Lumora::Workload& last = queue->workload(queue->previousWorkloadIndex());
        last.id = id;
        last.repeat = 1;
        last.inspectorWeight = 0.25f;
        queue->markLastWritten();
        finish(id);
        // A repeat does not advance the processed cursor, so slot 0 stays protected from the
        // producer.
        EXPECT_EQ(queue->processedCursor(), 0u);
        const std::vector<RecordedFrame> repeat = framesOf(id);
        ASSERT_EQ(repeat.size(), 1u);
        EXPECT_FLOAT_EQ(repeat[0].prev, 0.75f);
        EXPECT_FLOAT_EQ(repeat[0].cur, 0.25f);
        EXPECT_FALSE(repeat[0].hasTarget);
    }
}

// The waiter blocks because no id ever reaches 100. Destroying the queue must wake it, or the join
// would hang.
TEST_F(WorkloadThreadTest, AWaitForAnIdNeverReachedEndsWithTheQueue) {
    handOff(1, 30);
    finish(1);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        queue->waitForWorkloadId(100);
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    queue.reset();
    waiter.join();
    EXPECT_TRUE(returned);
}

// With the refresh mode set to Original, each workload is drawn once with weights 0 and 1. The
// matching timer records nothing.
TEST_F(WorkloadThreadTest, WithoutATargetRateEachWorkloadIsOneFrameAndNothingIsMatched) {
    markShown();
    setRates(0);
    handOff(1, 30);
    handOff(2, 0);
    finish(2);
    for (std::uint64_t id : {1u, 2u}) {
        const std::vector<RecordedFrame> recorded = framesOf(id);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_FLOAT_EQ(recorded[0].prev, 0.0f);
        EXPECT_FLOAT_EQ(recorded[0].cur, 1.0f);
        EXPECT_FALSE(recorded[0].hasTarget);
    }
    EXPECT_FLOAT_EQ(framesOf(1)[0].frameTime, 1.0f / 30.0f);
    // Workload 2 has game rate 0, yet its frame time is expected to be 1/30, the same as workload
    // 1's.
    EXPECT_FLOAT_EQ(framesOf(2)[0].frameTime, 1.0f / 30.0f) << "no game rate counts as 30";
    EXPECT_EQ(queue->matchingTimer.historyIndex(), 0u);
}

// 30 on 60 gives two frames. Single-sampled, the first goes to the normal output and only the
// second needs an interpolation target. The entry expects 2 frames in total, with 1 available so
// far.
TEST_F(WorkloadThreadTest, ThirtyOnSixtyDrawsTheSecondFrameIntoAnInterpolationTarget) {
    markShown();
    setRates(60);
    handOff(1, 30);
    finish(1);
    std::vector<RecordedFrame> recorded = framesOf(1);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_FLOAT_EQ(recorded[0].cur, 0.5f);
    EXPECT_FALSE(recorded[0].hasTarget) << "single-sampled: the first frame is drawn like a normal one";
    EXPECT_EQ(recorded[0].outputIndex, 0u);
    EXPECT_FLOAT_EQ(recorded[1].prev, 0.5f);
    EXPECT_FLOAT_EQ(recorded[1].cur, 1.0f);
    EXPECT_TRUE(recorded[1].hasTarget);
    EXPECT_EQ(recorded[1].outputIndex, 1u);
    EXPECT_FLOAT_EQ(recorded[1].frameTime, 1.0f / 60.0f);
    const InterpolationEntry progress = entry(shared.interpolationIndex);
    EXPECT_EQ(progress.totalCount, 2u);
    EXPECT_EQ(progress.availableCount, 1u);
    EXPECT_EQ(progress.state, InterpolationEntry::producing);
    EXPECT_EQ(shared.interpolationTargets.size(), 1u);
    EXPECT_EQ(queue->matchingTimer.historyIndex(), 1u);
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_EQ(shared.targetFrameRate, 60u);
        EXPECT_EQ(shared.targetFrameRateLimit, 0u);
        EXPECT_EQ(shared.sourceFrameRate, 30u);
    }
    {
        std::lock_guard lock(shared.framebufferMutex);
        EXPECT_EQ(shared.presentCandidates, std::vector<std::uint32_t>{shownAddress});
    }

    // With 4 samples, both frames are written into interpolation targets, at output indices 1 and
    // 2, so two targets now exist.
    setRates(60, 4);
    handOff(2, 30);
    finish(2);
    recorded = framesOf(2);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_TRUE(recorded[0].hasTarget) << "multisampled: every frame is resolved into a target";
    EXPECT_EQ(recorded[0].outputIndex, 1u);
    EXPECT_EQ(recorded[1].outputIndex, 2u);
    EXPECT_EQ(shared.interpolationTargets.size(), 2u);
    EXPECT_EQ(shared.interpolationTargets[0]->multisampling.sampleCount, 1u) << "interpolation targets are resolved";
}

// Three separate causes each leave a workload at one frame: no framebuffer shown, a game rate
// already equal to the target, and nothing drawn. None of them creates an interpolation target.
TEST_F(WorkloadThreadTest, WithoutAShownFramebufferOrAboveTheTargetNothingIsInterpolated) {
    setRates(60);
    handOff(1, 30);
    finish(1);
    EXPECT_EQ(framesOf(1).size(), 1u) << "presentation shows none of the workload's framebuffers";
    markShown();
    handOff(2, 60);
    handOff(3, 30, 1, false);
    finish(3);
    EXPECT_EQ(framesOf(2).size(), 1u) << "the game already runs at the target rate";
    EXPECT_EQ(framesOf(3).size(), 1u) << "the workload draws nothing";
    EXPECT_TRUE(shared.interpolationTargets.empty());
}

// Workload 2 is handed off while workload 1's first frame is held. Workload 1 then ends after one
// of its two frames, and the entry it used, the one before the current index, is marked endedShort
// with 1 frame available.
TEST_F(WorkloadThreadTest, AWaitingWorkloadEndsTheSequence) {
    markShown();
    setRates(60, 4);
    holdAt(1);
    handOff(1, 30, 1);
    waitUntilHeld();
    handOff(2, 0, 2);
    release();
    finish(2);
    EXPECT_EQ(framesOf(1).size(), 1u) << "the second frame gives way to the waiting workload";
    const InterpolationEntry ended = entry(shared.interpolationIndex ^ 1);
    EXPECT_EQ(ended.state, InterpolationEntry::endedShort);
    EXPECT_EQ(ended.availableCount, 1u);
    EXPECT_EQ(ended.totalCount, 2u);
}

TEST_F(WorkloadThreadTest, AResizeWaitsForPresentationThenDropsTheTargets) {
    markShown();
    setRates(60, 4);
    handOff(1, 30);
    finish(1);
    ASSERT_EQ(entry(shared.interpolationIndex).availableCount, 2u);
    Lumora::RenderTarget* old = shared.renderTargetManager.get({shownAddress, 320, 2, Lumora::RenderTarget::Color});
    // Changing the width marks the old target, so a fresh one can be told apart after the resize.
    old->width = 77;
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.swapChainSizeChanged = true;
    }
    handOff(2, 30);
    std::this_thread::sleep_for(100ms);
    // The thread will not take workload 2 until both interpolated frames of workload 1 have been
    // counted as presented.
    EXPECT_EQ(queue->lastWorkloadId(), 1u) << "two interpolated frames were not presented yet";
    {
        std::lock_guard lock(shared.interpolationMutex);
        // The test sets the presented count itself and then notifies the condition the thread
        // waits on.
        shared.interpolation[shared.interpolationIndex].presentedCount = 2;
    }
    shared.interpolationCondition.notify_all();
    finish(2);
    EXPECT_EQ(shared.renderTargetManager.get({shownAddress, 320, 2, Lumora::RenderTarget::Color})->width, 0u)
        << "the render targets are made again";
    // The wait took the whole game-frame period, so the second frame is skipped.
    EXPECT_EQ(framesOf(2).size(), 1u);
    // Because workload 2 drew only one frame, its entry is marked endedShort.
    EXPECT_EQ(entry(shared.interpolationIndex).state, InterpolationEntry::endedShort);
}

}  // namespace
