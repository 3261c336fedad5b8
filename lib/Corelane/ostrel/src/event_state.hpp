#pragma once
// The event registrations and the two VI states, shared by the game-facing setters and
// the VI thread. Everything here is guarded by `mutex`.

#include <cstdint>
#include <mutex>

#include "ostrel/events.hpp"
#include "ostrel/messages.hpp"

namespace ostrel::detail {

struct EventRegistration {
    std::uint32_t mq = 0;
    std::uint32_t msg = 0;
};

struct EventState {
    std::mutex mutex;
    EventRegistration sp, si, ai, dp;
    ViState vi[2];
    int current = 0;

    ViState& current_vi() { return vi[current]; }
    ViState& next_vi() { return vi[current ^ 1]; }
};

EventState& event_state();

// Posts the registration when its queue is set; the caller holds the mutex.
void post_registration(const EventRegistration& registration, MessageSource source);

}  // namespace ostrel::detail
