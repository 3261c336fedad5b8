#pragma once
// Timing a piece of work beside its limit inside one benchmark: on a shared machine the
// fastest of several rounds is the cleanest figure, and timing both sides the same way
// makes their ratio fair.

#include <algorithm>
#include <chrono>
#include <limits>

template <typename Work>
double fastest_round_seconds(int rounds, Work&& work) {
    double fastest = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, taken.count());
    }
    return fastest;
}
