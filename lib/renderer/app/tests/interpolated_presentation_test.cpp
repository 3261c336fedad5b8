// The display frames of one present when frame building drew an interpolated run: which target
// each shows, what presented count it publishes, a run that ended short, and a frame waited
// for until the workload side produces it.

#include "lumora/app/interpolated_presentation.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/render_target.hpp"

namespace Lumora::interpolated_presentation_test {
namespace {

// A SharedQueueResources holding the given number of interpolation targets, plus the running flag
// that chooseDisplayFrame is handed so it can stop waiting.
struct InterpolatedRun {
    explicit InterpolatedRun(std::uint32_t targets) {
        for (std::uint32_t i = 0; i < targets; ++i) {
            // Every target is made with the same arguments, so the assertions tell them apart only
            // by pointer, through target(i).
            shared.interpolationTargets.push_back(
                std::make_unique<RenderTarget>(0x100000, RenderTarget::Color, tessel::RenderMultisampling{}, false));
        }
    }
    // chooseDisplayFrame reads the entry at shared.interpolationIndex, so assigning through
    // entry() sets up exactly what the call under test sees.
    InterpolationEntry& entry() { return shared.interpolation[shared.interpolationIndex]; }
    RenderTarget* target(std::uint32_t i) { return shared.interpolationTargets[i].get(); }

    SharedQueueResources shared;
    // Stays true in every case except StoppingEndsTheWait, which clears it to end a blocked call.
    std::atomic<bool> running{true};
};

TEST(InterpolatedPresentation, SingleSampledRunsShowTheOwnImageFirstThenTheTargetsInOrder) {
    InterpolatedRun run(2);
    run.entry() = {0, 2, 3, InterpolationEntry::producing};
    // Display frame 0 of 3, single-sampled: the present's own image is shown and nothing of the
    // run is counted as presented.
    const DisplayFrameChoice first = chooseDisplayFrame(run.shared, 0, 3, false, run.running);
    EXPECT_FALSE(first.fromInterpolation);
    EXPECT_EQ(first.presented, 0u) << "nothing of the run is shown yet";
    const DisplayFrameChoice second = chooseDisplayFrame(run.shared, 1, 3, false, run.running);
    EXPECT_EQ(second.target, run.target(0));
    EXPECT_EQ(second.presented, 1u);
    // The returned count is written back into the entry before the next frame is chosen, the way a
    // present loop publishes its progress.
    run.entry().presentedCount = second.presented;
    const DisplayFrameChoice third = chooseDisplayFrame(run.shared, 2, 3, false, run.running);
    EXPECT_EQ(third.target, run.target(1));
    EXPECT_EQ(third.presented, 2u);
    EXPECT_EQ(third.frameCount, 3u);
}

TEST(InterpolatedPresentation, MultisampledRunsStartWithTheFirstTarget) {
    InterpolatedRun run(2);
    run.entry() = {0, 1, 2, InterpolationEntry::producing};
    // With multisampling, display frame 0 already takes target 0, so presented is 1 here where the
    // single-sampled case gives 0.
    const DisplayFrameChoice first = chooseDisplayFrame(run.shared, 0, 2, true, run.running);
    EXPECT_EQ(first.target, run.target(0));
    EXPECT_EQ(first.presented, 1u);
}

TEST(InterpolatedPresentation, AnUninterpolatedPresentPublishesTheWholeRun) {
    InterpolatedRun run(0);
    run.entry() = {0, 0, 1, InterpolationEntry::producing};
    const DisplayFrameChoice only = chooseDisplayFrame(run.shared, 0, 1, false, run.running);
    EXPECT_FALSE(only.fromInterpolation);
    EXPECT_EQ(only.presented, 1u);
}

TEST(InterpolatedPresentation, ARunEndedShortStopsAtItsLastFrame) {
    InterpolatedRun run(2);
    // The entry is marked endedShort, and choosing frame 2 cuts the frame count to 2 while still
    // reporting all 3 frames as presented.
    run.entry() = {1, 1, 3, InterpolationEntry::endedShort};
    const DisplayFrameChoice choice = chooseDisplayFrame(run.shared, 2, 3, false, run.running);
    EXPECT_FALSE(choice.fromInterpolation);
    EXPECT_EQ(choice.frameCount, 2u) << "the loop ends before this frame";
    EXPECT_EQ(choice.presented, 3u) << "the run counts as presented";
}

TEST(InterpolatedPresentation, AFrameNotYetProducedIsWaitedFor) {
    InterpolatedRun run(1);
    run.entry() = {0, 0, 2, InterpolationEntry::producing};
    // Frame 1 needs a target the entry does not yet count as available, so the call runs on
    // another thread and blocks on interpolationCondition.
    auto waiting = std::async(std::launch::async, [&] { return chooseDisplayFrame(run.shared, 1, 2, false, run.running); });
    {
        // availableCount is raised under interpolationMutex, so the waiter sees it whether it is
        // already waiting or has not yet checked.
        std::lock_guard lock(run.shared.interpolationMutex);
        run.entry().availableCount = 1;
    }
    // The notify comes after the lock is released, so the woken thread can take the mutex at once.
    run.shared.interpolationCondition.notify_all();
    const DisplayFrameChoice choice = waiting.get();
    EXPECT_EQ(choice.target, run.target(0));
    EXPECT_EQ(choice.presented, 1u);
}

TEST(InterpolatedPresentation, StoppingEndsTheWait) {
    InterpolatedRun run(1);
    run.entry() = {0, 0, 2, InterpolationEntry::producing};
    auto waiting = std::async(std::launch::async, [&] { return chooseDisplayFrame(run.shared, 1, 2, false, run.running); });
    {
        std::lock_guard lock(run.shared.interpolationMutex);
        // running is cleared under the same mutex for the same reason, and the released call
        // returns a choice that is not from interpolation.
        run.running = false;
    }
    run.shared.interpolationCondition.notify_all();
    EXPECT_FALSE(waiting.get().fromInterpolation);
}

}  // namespace
}  // namespace Lumora::interpolated_presentation_test
