// The creation lists of the ubershader pipelines and the threads that work through them.

#include "lumora/pipeline_creation_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Lumora {
namespace {

// Turns each record back into its uber index with uberPipelineIndex over its depthTest, depthWrite
// and coverageWrap, keeping list order and record order, so whole creation lists can be compared
// as rows of indices.
std::vector<std::vector<std::uint32_t>> indicesOf(const CreationLists& lists) {
    std::vector<std::vector<std::uint32_t>> indices;
    for (const auto& list : lists) {
        auto& row = indices.emplace_back();
        for (const PipelineCreation& c : list) row.push_back(uberPipelineIndex(c.depthTest, c.depthWrite, c.coverageWrap));
    }
    return indices;
}

// The rows show the eight records dealt in turn. With three lists, index i goes to list i % 3,
// giving {0, 3, 6}, {1, 4, 7}, {2, 5}. One list holds all eight in index order, and a request for
// 14 yields eight lists of one record each.
TEST(UberCreationLists, RecordsAreDealtOutInTurnToAtMostEightLists) {
    using Lists = std::vector<std::vector<std::uint32_t>>;
    EXPECT_EQ(indicesOf(uberCreationLists({}, 1)), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(indicesOf(uberCreationLists({}, 3)), (Lists{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(indicesOf(uberCreationLists({}, 14)), (Lists{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}));
}

// Only the three states that make up the index may differ between records; every other field set
// on the base must come through unchanged on all eight.
TEST(UberCreationLists, EachRecordKeepsTheBaseAndCarriesTheStatesOfItsIndex) {
    PipelineCreation base;
    base.alphaBlend = true;
    base.depthClipDisabled = true;
    base.usesHDR = true;
    base.multisampling.sampleCount = 4;
    const CreationLists lists = uberCreationLists(base, 1);
    ASSERT_EQ(lists[0].size(), 8u);
    // Record 5 of the single list is expected to have depth test on, depth write off and coverage
    // wrap on, and the check below ties that to uberPipelineIndex(true, false, true) being 5.
    const PipelineCreation& five = lists[0][5];
    EXPECT_TRUE(five.depthTest);
    EXPECT_FALSE(five.depthWrite);
    EXPECT_TRUE(five.coverageWrap);
    EXPECT_EQ(uberPipelineIndex(true, false, true), 5u);
    EXPECT_EQ(uberPipelineIndex(false, false, false), 0u);
    for (const PipelineCreation& c : lists[0]) {
        EXPECT_TRUE(c.alphaBlend);
        EXPECT_TRUE(c.depthClipDisabled);
        EXPECT_TRUE(c.usesHDR);
        // The base never sets culling, and every record is expected to leave it off.
        EXPECT_FALSE(c.culling);
        EXPECT_EQ(c.multisampling.sampleCount, 4u);
    }
}

// A pipeline that only carries the uber index it was made for, so the test can check that each
// created pipeline was stored at that index.
class MarkedPipeline : public tessel::RenderPipeline {
public:
    explicit MarkedPipeline(std::uint32_t index) : index(index) {}
    void setName(const std::string&) override {}
    tessel::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
    std::uint32_t index;
};

// Records, per creation, whether pipeline 0 was finished when it began. Pipeline 0 takes a
// while, so that a thread that does not wait for it would begin first.
struct CreationLog {
    // The begin record is written under the mutex before any work, so it shows whether pipeline 0
    // had already set firstDone. Pipeline 0 sets firstDone only after its 50 ms sleep, again under
    // the mutex, so any creation that started without waiting for it logs true.
    std::unique_ptr<tessel::RenderPipeline> create(const PipelineCreation& c) {
        const std::uint32_t index = uberPipelineIndex(c.depthTest, c.depthWrite, c.coverageWrap);
        {
            std::lock_guard lock(mutex);
            begunBeforeFirst[index] = !firstDone;
            threadOf[index] = std::this_thread::get_id();
        }
        if (index == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(mutex);
            firstDone = true;
        }
        return std::make_unique<MarkedPipeline>(index);
    }
    // Guards firstDone and both arrays, which creations on different threads write.
    std::mutex mutex;
    bool firstDone = false;
    // Indexed by uber index 0 to 7. Entry 0 logs true, because pipeline 0 begins before it sets
    // firstDone, so the test skips it.
    std::array<bool, 8> begunBeforeFirst{};
    std::array<std::thread::id, 8> threadOf{};
};

TEST(PipelineCreationThreads, PipelineZeroIsCreatedBeforeAnyOtherAndEveryPipelineLandsAtItsIndex) {
    for (const std::uint32_t requested : {1u, 3u, 14u}) {
        SCOPED_TRACE(requested);
        CreationLog log;
        UberPipelines pipelines;
        std::size_t threads = 0;
        {
            // The creation object lives only in this scope. threadCount is read inside it, and the
            // checks below run after it is destroyed, relying on every creation having ended by
            // then.
            PipelineCreationThreads creation(uberCreationLists({}, requested), pipelines,
                                             [&](const PipelineCreation& c) { return log.create(c); });
            threads = creation.threadCount();
        }
        // A request for 1 gives one thread, 3 gives three, and 14 is capped at eight.
        EXPECT_EQ(threads, std::min(requested, 8u));
        for (std::uint32_t index = 0; index < 8; ++index) {
            ASSERT_NE(pipelines[index], nullptr) << index;
            EXPECT_EQ(static_cast<MarkedPipeline&>(*pipelines[index]).index, index);
            // Every pipeline but 0 must have begun after pipeline 0 finished, whatever the number
            // of threads.
            if (index != 0) EXPECT_FALSE(log.begunBeforeFirst[index]) << index;
            // List k's records are created on thread k.
            EXPECT_EQ(log.threadOf[index], log.threadOf[index % threads]) << index;
        }
        // With eight threads each list holds one record, so pipeline 0's thread must create none
        // of the others. With fewer threads, the check above already pins each index to its list's
        // thread.
        if (threads == 8) {
            for (std::uint32_t index = 1; index < 8; ++index) EXPECT_NE(log.threadOf[index], log.threadOf[0]);
        }
    }
}

// The factory fails pipeline 0 by returning null, yet all eight creations must still run. Threads
// held back until pipeline 0 is done must therefore also go on after it fails; slot 0 stays null
// while slot 7 is filled.
TEST(PipelineCreationThreads, WaitingThreadsGoOnWhenTheDeviceGivesNoFirstPipeline) {
    UberPipelines pipelines;
    std::atomic<int> created{0};
    {
        PipelineCreationThreads creation(uberCreationLists({}, 8), pipelines,
                                         [&](const PipelineCreation& c) -> std::unique_ptr<tessel::RenderPipeline> {
                                             // Counts every call, including the failed one for
                                             // pipeline 0.
                                             ++created;
                                             if (uberPipelineIndex(c.depthTest, c.depthWrite, c.coverageWrap) == 0) {
                                                 return nullptr;
                                             }
                                             return std::make_unique<MarkedPipeline>(1);
                                         });
    }
    EXPECT_EQ(created.load(), 8);
    EXPECT_EQ(pipelines[0], nullptr);
    EXPECT_NE(pipelines[7], nullptr);
}

// A set stopped while its first pipeline is being created finishes that one and creates no
// other, with one thread or several: the threads waiting for pipeline 0 still end.
TEST(PipelineCreationThreads, StoppedThreadsFinishTheirCurrentPipelineAndCreateNoMore) {
    for (const std::uint32_t requested : {1u, 3u}) {
        SCOPED_TRACE(requested);
        UberPipelines pipelines;
        std::mutex mutex;
        std::condition_variable changed;
        bool firstBegun = false, released = false;
        std::atomic<int> created{0};
        {
            PipelineCreationThreads creation(uberCreationLists({}, requested), pipelines,
                                             [&](const PipelineCreation& c) -> std::unique_ptr<tessel::RenderPipeline> {
                                                 // Every creation blocks here until released; the
                                                 // first one to begin wakes the main thread through
                                                 // firstBegun.
                                                 ++created;
                                                 std::unique_lock lock(mutex);
                                                 firstBegun = true;
                                                 changed.notify_all();
                                                 changed.wait(lock, [&] { return released; });
                                                 return std::make_unique<MarkedPipeline>(
                                                     uberPipelineIndex(c.depthTest, c.depthWrite, c.coverageWrap));
                                             });
            // The main thread waits until one creation is underway, stops the set while that
            // creation is still blocked, and only then releases it, so no second creation can
            // start before stop. The lock is declared after creation and is released before
            // creation's destructor runs, which lets the blocked thread retake the mutex and
            // return.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return firstBegun; });
            creation.stop();
            released = true;
            changed.notify_all();
        }
        // Exactly one creation ran, and it was pipeline 0, since pipeline 0 comes before any
        // other; all other slots stay empty.
        EXPECT_EQ(created.load(), 1);
        EXPECT_NE(pipelines[0], nullptr);
        for (std::uint32_t index = 1; index < 8; ++index) EXPECT_EQ(pipelines[index], nullptr) << index;
    }
}

}  // namespace
}  // namespace Lumora
