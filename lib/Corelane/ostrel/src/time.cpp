#include "ostrel/time.hpp"

#include "platform/time.hpp"

namespace ostrel {

namespace {
const std::uint64_t start_time_ns = platform::now_ns();
}

std::uint64_t get_start_time() { return start_time_ns; }
std::uint64_t time_since_start() { return platform::now_ns() - start_time_ns; }
std::uint32_t get_speed_multiplier() { return 1; }

std::uint64_t count_from_ns(std::uint64_t nanoseconds) { return nanoseconds / 1000 * 46875 / 1000; }
std::uint64_t ns_from_count(std::uint64_t count) { return count * 1000 / 46875 * 1000; }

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
