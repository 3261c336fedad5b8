#pragma once
// How many output frames each workload yields and where in time between the previous game
// frame (0) and the current one (1) each of them lies. Every interpolated workload adds the
// target rate to one tick counter, every output frame drawn or skipped adds the game rate to
// the other; their difference over the game rate is the number of frames still owed.

#include <cstdint>

namespace Lumora {

struct FrameWeights {
    float previous = 0.0f;
    float current = 1.0f;
};

class WorkloadPacing {
public:
    // The output frames of a workload at these rates. The counters start again when the rates
    // differ from the ones they were counted with, and whenever a target is set but the
    // workload is not interpolated. A frame is dropped ahead of time when the previous
    // workload had to wait for presentation.
    std::uint32_t beginWorkload(std::uint32_t gameRate, std::uint32_t targetRate, bool interpolate);
    // The weights of the next output frame of an interpolated workload. The previous frame
    // lies before the counters' start whenever the accumulated ticks lead by more than one
    // target period, so the difference is taken signed and clamped.
    FrameWeights nextWeights() const;
    // Counts output frames as drawn or skipped.
    void consume(std::uint32_t frames);

    std::uint64_t accumulatedTicks() const { return accumulatedTicks_; }
    std::uint64_t consumedTicks() const { return consumedTicks_; }

    // Set when an interpolated frame had to wait for presentation; taken by the next workload.
    bool waitedForPresent = false;

private:
    void restart(std::uint32_t gameRate, std::uint32_t targetRate);

    std::uint64_t accumulatedTicks_ = 0;
    std::uint64_t consumedTicks_ = 0;
    std::uint32_t pacedGameRate_ = 0;
    std::uint32_t pacedTargetRate_ = 0;
};

}  // namespace Lumora
