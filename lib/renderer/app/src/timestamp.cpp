/*
 * Records a steady-clock reading in nanoseconds. The elapsed time is reported as 0 when the clock
 * has not advanced past the stored reading.
 */
#include "lumora/app/timestamp.hpp"

#include "lumora/app/profiling_timer.hpp"

namespace Lumora {

Timestamp Timestamp::now() { return Timestamp{steadyNowNs()}; }

std::int64_t Timestamp::elapsedMicroseconds() const {
    const std::uint64_t end = steadyNowNs();
    return end > nanoseconds ? static_cast<std::int64_t>(microsecondsBetween(nanoseconds, end)) : 0;
}

}  // namespace Lumora
