/*
 * Checks how WorkloadPacing splits each game frame into output frames at the target rate, and how
 * it weights each frame between the previous and current game frame. A pacing object carries tick
 * counters from one workload to the next, so leftover time shifts where the next workload's frames
 * land. The tests also cover when the counters restart and when a frame is dropped after a wait
 * for presentation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lumora/frame/workload_pacing.hpp"

namespace {

using Lumora::FrameWeights;
using Lumora::WorkloadPacing;

// Runs one interpolated workload and returns the weights of its frames, drawing all of them.
std::vector<FrameWeights> paceWorkload(WorkloadPacing& pacing, std::uint32_t gameRate, std::uint32_t targetRate) {
    // beginWorkload gives the number of frames for this workload. Each loop pass reads that
    // frame's weights and then consumes it, so the next call moves on one frame.
    const std::uint32_t frames = pacing.beginWorkload(gameRate, targetRate, true);
    std::vector<FrameWeights> weights;
    for (std::uint32_t i = 0; i < frames; ++i) {
        weights.push_back(pacing.nextWeights());
        pacing.consume(1);
    }
    return weights;
}

// 60 / 30 divides evenly, so every workload has the same two frames at 0.5 and 1.0 and nothing
// carries over.
TEST(WorkloadPacing, ThirtyOnSixtyDrawsTwoFramesPerGameFrame) {
    WorkloadPacing pacing;
    for (int workload = 0; workload < 3; ++workload) {
        const std::vector<FrameWeights> weights = paceWorkload(pacing, 30, 60);
        ASSERT_EQ(weights.size(), 2u) << "workload " << workload;
        EXPECT_FLOAT_EQ(weights[0].previous, 0.0f);
        EXPECT_FLOAT_EQ(weights[0].current, 0.5f);
        EXPECT_FLOAT_EQ(weights[1].previous, 0.5f);
        EXPECT_FLOAT_EQ(weights[1].current, 1.0f);
    }
}

// Each output frame covers 30 of the 144 ticks in a game frame. The first workload ends at 30, 60,
// 90 and 120, which leaves 24 ticks. The next frame lands at 150, that is 6 / 144 = 1/24 into the
// second game frame. It is followed by 36 through 126, five frames in all. Ten game frames make 48
// frames, as 144 * 10 / 30 = 48.
TEST(WorkloadPacing, ThirtyOn144AveragesFourPointEightFrames) {
    WorkloadPacing pacing;
    std::uint32_t total = 0;
    std::vector<std::vector<FrameWeights>> workloads;
    for (int workload = 0; workload < 10; ++workload) {
        workloads.push_back(paceWorkload(pacing, 30, 144));
        const std::size_t frames = workloads.back().size();
        EXPECT_TRUE(frames == 4 || frames == 5) << "workload " << workload << ": " << frames;
        total += static_cast<std::uint32_t>(frames);
    }
    EXPECT_EQ(total, 48u);
    // The accumulated ticks lead by 24 when the second workload starts: its first frame lies
    // just after the previous game frame, not on the current one.
    ASSERT_EQ(workloads[1].size(), 5u);
    EXPECT_FLOAT_EQ(workloads[1][0].previous, 0.0f);
    EXPECT_FLOAT_EQ(workloads[1][0].current, 1.0f / 24.0f);
    EXPECT_FLOAT_EQ(workloads[1][4].current, 126.0f / 144.0f);
    for (const std::vector<FrameWeights>& weights : workloads) {
        for (std::size_t i = 1; i < weights.size(); ++i) {
            EXPECT_FLOAT_EQ(weights[i].previous, weights[i - 1].current) << "frames follow on from each other";
        }
    }
}

// Without a target rate the counters are kept. A target no higher than the game rate resets them
// to zero.
TEST(WorkloadPacing, WithoutInterpolationOneFrameAndTheCountersStartAgain) {
    WorkloadPacing pacing;
    paceWorkload(pacing, 30, 144);
    EXPECT_NE(pacing.accumulatedTicks(), 0u);
    EXPECT_EQ(pacing.beginWorkload(0, 0, false), 1u) << "no target: the counters stay";
    EXPECT_EQ(pacing.accumulatedTicks(), 144u);
    EXPECT_EQ(pacing.beginWorkload(60, 60, false), 1u) << "target not above the game rate";
    EXPECT_EQ(pacing.accumulatedTicks(), 0u);
    EXPECT_EQ(pacing.consumedTicks(), 0u);

    paceWorkload(pacing, 30, 144);
    // A new game rate restarts the counters, so the frame count comes from 144 / 20 = 7.2, giving
    // 7 frames.
    EXPECT_EQ(pacing.beginWorkload(20, 144, true), 7u) << "a new game rate restarts the counters: 144 / 20";
}

// After a wait for presentation, the next 30-on-60 workload yields one frame instead of two. Its
// weights still start at 0.5, where the dropped frame would have ended.
TEST(WorkloadPacing, AWaitForPresentationDropsOneFrameOfTheNextWorkload) {
    WorkloadPacing pacing;
    paceWorkload(pacing, 30, 60);
    pacing.waitedForPresent = true;
    EXPECT_EQ(pacing.beginWorkload(30, 60, true), 1u);
    EXPECT_FALSE(pacing.waitedForPresent);
    const FrameWeights weights = pacing.nextWeights();
    EXPECT_FLOAT_EQ(weights.previous, 0.5f) << "the dropped frame counts as drawn";
    EXPECT_FLOAT_EQ(weights.current, 1.0f);

    pacing.consume(1);
    pacing.waitedForPresent = true;
    // 40 / 30 gives a workload of one frame, so there is nothing to drop and the flag is kept for
    // a later workload.
    EXPECT_EQ(pacing.beginWorkload(30, 40, true), 1u) << "a single frame is never dropped";
    EXPECT_TRUE(pacing.waitedForPresent) << "the drop waits for a workload of several frames";
}

}  // namespace
