#include "ostrel/time.hpp"

#include "platform/time.hpp"
#include "saturating.hpp"

namespace ostrel {

namespace {
const std::uint64_t start_time_ns = platform::now_ns();
}

std::uint64_t get_start_time() { return start_time_ns; }
std::uint64_t time_since_start() { return platform::now_ns() - start_time_ns; }
std::uint32_t get_speed_multiplier() { return 1; }

// Microseconds x 46875 / 1000, worked as x 375 / 8 in two parts so no product can wrap.
std::uint64_t count_from_ns(std::uint64_t nanoseconds) {
    const std::uint64_t microseconds = nanoseconds / 1000;
    return microseconds / 8 * 375 + microseconds % 8 * 375 / 8;
}

// Count x 1000 / 46875 in two parts so no product can wrap; the nanoseconds saturate.
std::uint64_t ns_from_count(std::uint64_t count) {
    const std::uint64_t microseconds = count / 46875 * 1000 + count % 46875 * 1000 / 46875;
    return saturating_multiply(microseconds, 1000);
}

std::uint32_t get_count() { return static_cast<std::uint32_t>(get_time()); }
std::uint64_t get_time() { return count_from_ns(time_since_start()); }

void sleep_until(std::uint64_t deadline_ns) {
    const std::uint64_t now = platform::now_ns();
    if (now >= deadline_ns) return;
    const std::uint64_t milliseconds = (deadline_ns - now + 999'999) / 1'000'000;
    platform::sleep_ms(static_cast<std::uint32_t>(milliseconds));
}

void sleep_milliseconds(std::uint32_t milliseconds) { platform::sleep_ms(milliseconds); }

}  // namespace ostrel
