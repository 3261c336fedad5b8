/*
 * Chooses the paced frame rate and the next present deadline, and waits for such a deadline with
 * PreciseSleeper. sleepUntil sleeps in fixed steps while the time left exceeds estimate_, then
 * spins on the clock for the rest. Each undisturbed step's measured length updates a running mean
 * and variance, and estimate_ becomes the mean plus two standard deviations.
 */
#include "lumora/app/frame_pacing.hpp"

#include <cmath>

#include "lumora/app/profiling_timer.hpp"
#include "platform/time.hpp"

namespace Lumora {
namespace {

// Steps that took this long were disturbed (the thread was descheduled) and teach nothing.
constexpr double disturbedStepSeconds = 0.002;

}  // namespace

// A limit of 0 means none: target 60 with limit 30 gives 30, and with limit 0 or 90 it gives 60.
std::uint32_t pacedFrameRate(std::uint32_t targetFrameRate, std::uint32_t targetFrameRateLimit) {
    return targetFrameRateLimit != 0 && targetFrameRateLimit < targetFrameRate ? targetFrameRateLimit
                                                                               : targetFrameRate;
}

std::optional<std::uint64_t> nextPresentDeadline(std::uint64_t lastPresentTime, std::uint32_t targetRate,
                                                 std::uint32_t sourceFrameRate) {
    // Pacing is needed only when the target exceeds the source rate; at 120 Hz the deadline is
    // lastPresentTime + 8,333,333 ns.
    if (lastPresentTime == 0 || targetRate == 0 || targetRate <= sourceFrameRate) return std::nullopt;
    return lastPresentTime + 1'000'000'000ull / targetRate;
}

PreciseSleeper::PreciseSleeper()
    : PreciseSleeper(&steadyNowNs, [] { platform::sleep_us(stepNs / 1000); }) {}

PreciseSleeper::PreciseSleeper(Clock clock, StepSleep stepSleep)
    : clock_(std::move(clock)), stepSleep_(std::move(stepSleep)) {}

void PreciseSleeper::sleepUntil(std::uint64_t deadlineNs) {
    const std::uint64_t start = clock_();
    if (start >= deadlineNs) return;
    double seconds = static_cast<double>(deadlineNs - start) / 1e9;
    while (seconds > estimate_) {
        const std::uint64_t before = clock_();
        stepSleep_();
        const double observed = static_cast<double>(clock_() - before) / 1e9;
        seconds -= observed;
        if (observed < disturbedStepSeconds) learn(observed);
    }
    while (clock_() < deadlineNs) {
    }
}

// Welford's update: m2_ sums squared deviations from the running mean, and dividing it by count_ -
// 1 gives the sample variance.
void PreciseSleeper::learn(double observedSeconds) {
    ++count_;
    const double delta = observedSeconds - mean_;
    mean_ += delta / static_cast<double>(count_);
    m2_ += delta * (observedSeconds - mean_);
    estimate_ = mean_ + 2.0 * std::sqrt(m2_ / static_cast<double>(count_ - 1));
}

}  // namespace Lumora
