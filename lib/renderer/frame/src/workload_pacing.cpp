/*
 * Decides how many output frames each game workload yields and how to weight the previous and
 * current game frames for each of them. Every workload adds the target rate to an accumulated tick
 * count, and every output frame consumes the game rate from it, so at 30 game and 60 target frames
 * per second two output frames are owed per workload. `beginWorkload` must come first in each
 * workload, then `nextWeights` and `consume` for each output frame; a change of either rate
 * restarts both counters.
 */
#include "lumora/frame/workload_pacing.hpp"

#include <algorithm>

namespace Lumora {

namespace {

float clampedRatio(std::int64_t numerator, std::uint32_t denominator) {
    // The denominator is the target rate, which `nextWeights` has already checked is nonzero.
    const double ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
    return static_cast<float>(std::clamp(ratio, 0.0, 1.0));
}

}  // namespace

void WorkloadPacing::restart(std::uint32_t gameRate, std::uint32_t targetRate) {
    accumulatedTicks_ = 0;
    consumedTicks_ = 0;
    pacedGameRate_ = gameRate;
    pacedTargetRate_ = targetRate;
}

std::uint32_t WorkloadPacing::beginWorkload(std::uint32_t gameRate, std::uint32_t targetRate, bool interpolate) {
    // Without interpolation there is exactly one output frame; the counters restart only when a
    // target rate exists, so later interpolation starts from zero.
    if (!interpolate || gameRate == 0) {
        if (targetRate != 0) restart(gameRate, targetRate);
        return 1;
    }
    if (gameRate != pacedGameRate_ || targetRate != pacedTargetRate_) restart(gameRate, targetRate);
    accumulatedTicks_ += targetRate;
    const std::uint64_t owed = accumulatedTicks_ > consumedTicks_ ? accumulatedTicks_ - consumedTicks_ : 0;
    // At 30 game and 60 target frames per second, after a restart accumulated is 60 and consumed
    // 0, so 60 / 30 gives 2 frames.
    auto frames = static_cast<std::uint32_t>(owed / gameRate);
    // When the previous workload had to wait for presentation, one owed frame is dropped and
    // counted as consumed, so the output catches up instead of falling further behind.
    if (frames >= 2 && waitedForPresent) {
        consumedTicks_ += gameRate;
        --frames;
        waitedForPresent = false;
    }
    return frames;
}

FrameWeights WorkloadPacing::nextWeights() const {
    const auto consumed = static_cast<std::int64_t>(consumedTicks_);
    const auto accumulated = static_cast<std::int64_t>(accumulatedTicks_);
    const std::int64_t target = pacedTargetRate_;
    FrameWeights weights;
    if (target == 0) return weights;
    // Both weights are offsets from the accumulated ticks over the target rate, clamped to 0..1.
    // Right after a restart at 30 and 60 the first frame gets previous 0 + ... = (0 - 60 + 60) /
    // 60 = 0 and current (0 + 30 + 60 - 60) / 60 = 0.5.
    weights.previous = clampedRatio(consumed - accumulated + target, pacedTargetRate_);
    weights.current = clampedRatio(consumed + pacedGameRate_ + target - accumulated, pacedTargetRate_);
    return weights;
}

void WorkloadPacing::consume(std::uint32_t frames) {
    consumedTicks_ += static_cast<std::uint64_t>(frames) * pacedGameRate_;
}

}  // namespace Lumora
