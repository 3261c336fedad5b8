#pragma once
// A clock in nanoseconds since start that tests may replace; the program's own when none is set.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "ostrel/time.hpp"

namespace vexoui {

class InjectedClock {
public:
    std::uint64_t now() const {
        std::function<std::uint64_t()> clock;
        {
            std::lock_guard lock(mutex_);
            clock = clock_;
        }
        return clock ? clock() : ostrel::time_since_start();
    }
    void set(std::function<std::uint64_t()> clock) {
        std::lock_guard lock(mutex_);
        clock_ = std::move(clock);
    }

private:
    mutable std::mutex mutex_;
    std::function<std::uint64_t()> clock_;
};

}  // namespace vexoui
