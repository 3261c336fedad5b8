#pragma once
// Monotonic time and sleeping.

#include <cstdint>

namespace platform {

// Nanoseconds of a monotonic clock; only differences mean anything.
std::uint64_t now_ns();

void sleep_ms(std::uint32_t milliseconds);
void sleep_us(std::uint64_t microseconds);

// The host's timer resolution is already fine enough; these keep the start-up sequence
// symmetric with hosts where it is not.
void begin_timer_resolution(std::uint32_t milliseconds);
void end_timer_resolution(std::uint32_t milliseconds);

}  // namespace platform
