#pragma once
// A timer that accumulates milliseconds and logs them into a fixed ring of history
// entries for the inspector's plots. Each timer belongs to one thread.

#include <cstdint>
#include <vector>

namespace Lumora {

// The monotonic clock in nanoseconds, and the whole microseconds between two readings.
std::uint64_t steadyNowNs();
std::uint64_t microsecondsBetween(std::uint64_t startNs, std::uint64_t endNs);

class ProfilingTimer {
public:
    explicit ProfilingTimer(std::uint32_t historySize);

    void start();
    // Adds the time since start() and stops; returns the accumulated milliseconds.
    double end();
    void clear();
    // Stores the accumulated (or the given) milliseconds in the next history entry.
    void log();
    void logValue(double milliseconds);
    // Logs the interval since the previous mark and starts the next one.
    void markFrame();

    std::uint32_t historyIndex() const { return historyIndex_; }
    std::uint32_t historySize() const { return static_cast<std::uint32_t>(history_.size()); }
    const std::vector<double>& values() const { return history_; }
    double average() const;
    double accumulated() const { return accumulated_; }
    bool running() const { return startTime_ != 0; }

private:
    std::vector<double> history_;
    std::uint32_t historyIndex_ = 0;
    double accumulated_ = 0.0;
    std::uint64_t startTime_ = 0;
};

}  // namespace Lumora
