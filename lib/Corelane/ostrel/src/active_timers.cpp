/*
 * Keeps each armed timer twice: its arming in a map by address, and an (expiry, address) key in an
 * ordered set whose first key is the earliest. Re-arming erases the old key by its old expiry
 * before both indexes are replaced.
 */
#include "active_timers.hpp"

namespace ostrel {

void ActiveTimers::arm(const ArmedTimer& timer) {
    const auto earlier = by_address_.find(timer.address);
    if (earlier != by_address_.end()) order_.erase({earlier->second.value, timer.address});
    by_address_.insert_or_assign(timer.address, timer);
    order_.insert({timer.value, timer.address});
}

const ArmedTimer& ActiveTimers::first() const { return by_address_.at(order_.begin()->second); }

ArmedTimer ActiveTimers::take_first() {
    const auto [value, address] = *order_.begin();
    order_.erase(order_.begin());
    const auto entry = by_address_.find(address);
    const ArmedTimer timer = entry->second;
    by_address_.erase(entry);
    return timer;
}

}  // namespace ostrel
