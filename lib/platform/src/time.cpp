/*
 * Gives monotonic time in nanoseconds and sleeps, both built on the standard clock. The
 * timer-resolution calls take a value and do nothing.
 */
#include "platform/time.hpp"

#include <chrono>
#include <thread>

namespace platform {

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}

void sleep_ms(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void sleep_us(std::uint64_t microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Both ignore their argument; a begin needs no matching end here.
void begin_timer_resolution(std::uint32_t) {}
void end_timer_resolution(std::uint32_t) {}

}  // namespace platform
