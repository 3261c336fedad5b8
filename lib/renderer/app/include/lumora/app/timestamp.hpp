#pragma once
// A point on the steady clock, and the whole microseconds that passed since it: what the
// renderer's threads time their work with.

#include <cstdint>

namespace Lumora {

struct Timestamp {
    static Timestamp now();
    // Whole microseconds from this point to now; never negative.
    std::int64_t elapsedMicroseconds() const;

    std::uint64_t nanoseconds = 0;
};

}  // namespace Lumora
