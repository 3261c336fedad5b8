#pragma once
// Spacing presents at a target rate: the rate to pace at, the deadline of the next present
// and a sleep that wakes close to a deadline.

#include <cstdint>
#include <functional>
#include <optional>

namespace Lumora {

// The limit when it is set and below the target, else the target.
std::uint32_t pacedFrameRate(std::uint32_t targetFrameRate, std::uint32_t targetFrameRateLimit);

// When the next present may start (steady-clock nanoseconds): one period of the target
// rate after the last present. None when nothing was presented yet, no rate is set, or
// the source already runs at the target rate or faster.
std::optional<std::uint64_t> nextPresentDeadline(std::uint64_t lastPresentTime, std::uint32_t targetRate,
                                                 std::uint32_t sourceFrameRate);

// Sleeps in short steps while the time left exceeds the learned oversleep of one step,
// then spins to the deadline. Each thread keeps its own sleeper.
class PreciseSleeper {
public:
    using Clock = std::function<std::uint64_t()>;
    using StepSleep = std::function<void()>;
    static constexpr std::uint64_t stepNs = 100'000;

    PreciseSleeper();
    PreciseSleeper(Clock clock, StepSleep stepSleep);

    void sleepUntil(std::uint64_t deadlineNs);
    // Seconds: how long one step is expected to take at most.
    double estimate() const { return estimate_; }

private:
    void learn(double observedSeconds);

    Clock clock_;
    StepSleep stepSleep_;
    double estimate_ = 0.0001;
    double mean_ = 0.0001;
    double m2_ = 0.0;
    std::int64_t count_ = 1;
};

}  // namespace Lumora
