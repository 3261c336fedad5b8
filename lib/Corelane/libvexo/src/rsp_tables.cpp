/*
 * Fills the RSP reciprocal and inverse square root lookup tables, which stay unset until init
 * runs. Each entry is computed from its index with integer arithmetic.
 */
#include <cmath>

#include "vexo/rsp.hpp"

namespace vexo::rsp {

std::uint16_t reciprocal_table[rsp_table_size];
std::uint16_t inverse_sqrt_table[rsp_table_size];

namespace {

std::uint16_t reciprocal_entry(std::uint64_t i) {
    constexpr std::uint64_t numerator = std::uint64_t{1} << 34;
    // For example, i = 1: 2^34 / 513 = 33489023, plus 1 is 33489024, shifted right by 8 gives
    // 0x1FF00, and the cast keeps 0xFF00.
    return static_cast<std::uint16_t>(((numerator / (512 + i)) + 1) >> 8);
}

// The smallest b >= 0x1FFFF with a * (b + 2)^2 >= 2^44, found from the floating-point
// square root and corrected by exact integer steps.
std::uint16_t inverse_sqrt_entry(std::uint64_t i) {
    constexpr std::uint64_t target = std::uint64_t{1} << 44;
    constexpr std::uint64_t lowest = 0x1FFFF;
    // Odd indices halve the base value.
    const std::uint64_t a = (512 + i) >> (i & 1);
    const auto reaches = [a](std::uint64_t b) { return a * (b + 2) * (b + 2) >= target; };

    const double estimate = std::sqrt(static_cast<double>(target) / static_cast<double>(a)) - 2.0;
    // The float estimate is clamped up to lowest. The first loop climbs until the condition holds,
    // and the second steps down while the value below also holds, so any rounding in the estimate
    // is corrected.
    std::uint64_t b = estimate > static_cast<double>(lowest) ? static_cast<std::uint64_t>(estimate) : lowest;
    while (!reaches(b)) ++b;
    while (b > lowest && reaches(b - 1)) --b;
    // (b + 1) >> 1 is b / 2 rounded up, cut to 16 bits.
    return static_cast<std::uint16_t>((b + 1) >> 1);
}

}  // namespace

void init() {
    // The formula at i = 0 gives (2^25 + 1) >> 8 = 2^17, which the 16-bit cast would turn into 0,
    // so this entry is set directly.
    reciprocal_table[0] = 0xFFFF;
    for (std::uint64_t i = 1; i < rsp_table_size; ++i) reciprocal_table[i] = reciprocal_entry(i);
    for (std::uint64_t i = 0; i < rsp_table_size; ++i) inverse_sqrt_table[i] = inverse_sqrt_entry(i);
}

}  // namespace vexo::rsp
