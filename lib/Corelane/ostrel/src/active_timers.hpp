#pragma once
// The timer thread's set of armed timers, ordered by expiry and, for equal expiry, by
// address. Each entry is a copy of one arming, so game threads that write the OSTimer
// record again never disturb the order.

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace ostrel {

struct ArmedTimer {
    std::uint32_t address;
    std::uint64_t value;     // absolute expiry in counts since start
    std::uint64_t interval;  // 0 for a one-shot timer
    std::uint32_t mq;
    std::uint32_t msg;
};

class ActiveTimers {
public:
    // A timer holds at most one entry: arming it again replaces the earlier arming.
    void arm(const ArmedTimer& timer);
    bool empty() const { return order_.empty(); }
    // The earliest entry (lowest address among equal expiries). The set must not be empty.
    const ArmedTimer& first() const;
    ArmedTimer take_first();

private:
    std::set<std::pair<std::uint64_t, std::uint32_t>> order_;  // (value, address)
    std::map<std::uint32_t, ArmedTimer> by_address_;
};

}  // namespace ostrel
