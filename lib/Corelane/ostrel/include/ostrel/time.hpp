#pragma once
// The console's count register derived from the host's steady clock, and the sleeps the
// runtime's threads use.

#include <cstdint>

namespace ostrel {

// The count runs at 46.875 MHz from the program's start time.
inline constexpr std::uint64_t count_rate_hz = 46'875'000;

std::uint32_t get_count();
std::uint64_t get_time();

// Steady-clock nanoseconds of the start time, taken once at static initialisation.
std::uint64_t get_start_time();
std::uint64_t time_since_start();
std::uint32_t get_speed_multiplier();

// Count value for a time since start, in nanoseconds, and the reverse (exact integer
// steps at microsecond resolution, for every 64-bit input; a count too large for the
// nanoseconds gives the largest value).
std::uint64_t count_from_ns(std::uint64_t nanoseconds);
std::uint64_t ns_from_count(std::uint64_t count);

// Sleeps until a steady-clock deadline (nanoseconds), the difference taken up to the
// next whole millisecond; returns at once when it has passed.
void sleep_until(std::uint64_t deadline_ns);
void sleep_milliseconds(std::uint32_t milliseconds);

}  // namespace ostrel
