// The paced rate, the deadline of the next present and the precise sleep.

#include "lumora/app/frame_pacing.hpp"

#include <gtest/gtest.h>

#include "lumora/app/profiling_timer.hpp"

namespace Lumora {
namespace {

// pacedFrameRate(target, limit): a limit of 0 leaves the target unchanged, and only a limit below
// the target lowers it; a target of 0 stays 0.
TEST(FramePacing, LimitApplesOnlyBelowTheTarget) {
    EXPECT_EQ(pacedFrameRate(60, 0), 60u);
    EXPECT_EQ(pacedFrameRate(60, 50), 50u);
    EXPECT_EQ(pacedFrameRate(60, 60), 60u);
    EXPECT_EQ(pacedFrameRate(60, 144), 60u);
    EXPECT_EQ(pacedFrameRate(0, 50), 0u);
}

// A deadline needs a target, a source slower than it and an earlier present. It is the last
// present plus one second divided by the target, truncated: 1,000,000,000 / 60 = 16,666,666 ns.
TEST(FramePacing, DeadlineOnlyWhenTheTargetOutrunsTheSource) {
    constexpr std::uint64_t last = 5'000'000'000;
    EXPECT_FALSE(nextPresentDeadline(last, 0, 0)) << "no target";
    EXPECT_FALSE(nextPresentDeadline(last, 60, 60)) << "source already at the target";
    EXPECT_FALSE(nextPresentDeadline(last, 60, 120));
    EXPECT_FALSE(nextPresentDeadline(0, 60, 30)) << "nothing presented yet";
    EXPECT_EQ(nextPresentDeadline(last, 60, 30), last + 16'666'666);
    EXPECT_EQ(nextPresentDeadline(last, 50, 0), last + 20'000'000);
}

// A clock that only moves when the sleeper sleeps a step or reads it while spinning.
struct ScriptedClock {
    // Every read advances the clock by spinTickNs and every sleep step by stepNs, so the clock
    // never moves on its own.
    std::uint64_t now = 1'000'000'000;
    std::uint64_t stepNs = 150'000;
    std::uint64_t spinTickNs = 1'000;
    int steps = 0;
    int reads = 0;

    PreciseSleeper sleeper() {
        return PreciseSleeper(
            [this] {
                ++reads;
                return now += spinTickNs;
            },
            [this] {
                ++steps;
                now += stepNs;
            });
    }
};

TEST(PreciseSleep, PassedDeadlineReturnsWithoutSleepingOrSpinning) {
    ScriptedClock clock;
    PreciseSleeper sleeper = clock.sleeper();
    sleeper.sleepUntil(clock.now - 1);
    EXPECT_EQ(clock.steps, 0);
    // A single read shows the deadline has passed, and nothing more happens.
    EXPECT_EQ(clock.reads, 1);
}

TEST(PreciseSleep, DeadlineCloserThanTheEstimateOnlySpins) {
    ScriptedClock clock;
    PreciseSleeper sleeper = clock.sleeper();
    // 50 µs is less than the sleeper's starting estimate of one step, so it spins instead of
    // sleeping.
    const std::uint64_t deadline = clock.now + 50'000;
    sleeper.sleepUntil(deadline);
    EXPECT_EQ(clock.steps, 0);
    EXPECT_GE(clock.now, deadline);
}

TEST(PreciseSleep, FarDeadlineSleepsInStepsLearnsTheStepAndEndsAtTheDeadline) {
    ScriptedClock clock;
    PreciseSleeper sleeper = clock.sleeper();
    const std::uint64_t deadline = clock.now + 10'000'000;
    sleeper.sleepUntil(deadline);
    EXPECT_GE(clock.now, deadline);
    EXPECT_GT(clock.steps, 50);
    // Spinning ends within one 1 µs tick of the deadline, well under one 150 µs step.
    EXPECT_LT(clock.now - deadline, clock.stepNs) << "the last stretch is spun, not slept";
    // The estimate is in seconds: 0.0001 is 100 µs, and the 150 µs steps raised it above that.
    EXPECT_GT(sleeper.estimate(), 0.0001) << "steps take longer than first assumed";

    // A disturbed step (the thread was descheduled) teaches nothing.
    const double learned = sleeper.estimate();
    // A 5 ms step is far beyond the learned estimate, so it counts as disturbed.
    clock.stepNs = 5'000'000;
    sleeper.sleepUntil(clock.now + 3'000'000);
    EXPECT_DOUBLE_EQ(sleeper.estimate(), learned);
}

TEST(PreciseSleep, RealClockNeverWakesBeforeTheDeadline) {
    PreciseSleeper sleeper;
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t deadline = steadyNowNs() + 2'000'000;
        sleeper.sleepUntil(deadline);
        EXPECT_GE(steadyNowNs(), deadline);
    }
}

}  // namespace
}  // namespace Lumora
