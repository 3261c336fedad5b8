/*
 * Measures elapsed times in milliseconds from the steady nanosecond clock. start and end add spans
 * into an accumulator, log and logValue write a value into a fixed ring of history slots, and
 * markFrame logs the time since the previous mark plus anything accumulated. average divides by
 * the whole history size, so slots not yet written count as zero.
 */
#include "lumora/app/profiling_timer.hpp"

#include <numeric>

#include "platform/time.hpp"

namespace Lumora {

std::uint64_t steadyNowNs() { return platform::now_ns(); }

// Truncates to whole microseconds; e.g. 2,500,999 ns gives 2500, which callers turn into 2.5 ms.
std::uint64_t microsecondsBetween(std::uint64_t startNs, std::uint64_t endNs) { return (endNs - startNs) / 1000; }

ProfilingTimer::ProfilingTimer(std::uint32_t historySize) : history_(historySize, 0.0) {}

void ProfilingTimer::start() { startTime_ = steadyNowNs(); }

double ProfilingTimer::end() {
    accumulated_ += static_cast<double>(microsecondsBetween(startTime_, steadyNowNs())) / 1000.0;
    startTime_ = 0;
    return accumulated_;
}

void ProfilingTimer::clear() { accumulated_ = 0.0; }

void ProfilingTimer::log() { logValue(accumulated_); }

void ProfilingTimer::logValue(double milliseconds) {
    if (history_.empty()) return;
    history_[historyIndex_] = milliseconds;
    historyIndex_ = (historyIndex_ + 1) % history_.size();
}

void ProfilingTimer::markFrame() {
    if (!running()) {
        accumulated_ = 0.0;
        start();
    }
    const std::uint64_t now = steadyNowNs();
    logValue(static_cast<double>(microsecondsBetween(startTime_, now)) / 1000.0 + accumulated_);
    accumulated_ = 0.0;
    startTime_ = now;
}

double ProfilingTimer::average() const {
    if (history_.empty()) return 0.0;
    return std::accumulate(history_.begin(), history_.end(), 0.0) / static_cast<double>(history_.size());
}

}  // namespace Lumora
