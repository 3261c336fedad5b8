#pragma once
// Unsigned 64-bit arithmetic that stops at the largest value instead of wrapping: a time
// that far ahead is never reached, where a wrapped one lies in the past.

#include <cstdint>
#include <limits>

namespace ostrel {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

inline std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

}  // namespace ostrel
