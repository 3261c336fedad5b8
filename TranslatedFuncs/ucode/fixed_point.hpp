#pragma once
// The fixed-point rules of the RSP vector unit that the audio commands rely on: a 48-bit
// accumulator per lane, saturation of its high:middle slices to 16 bits, the rounded
// fractional product and the clamp of VMADN.

#include <algorithm>
#include <cstdint>

namespace ucode {

constexpr std::int16_t clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// An accumulator lane: the value wrapped to 48 bits, sign-extended.
constexpr std::int64_t accumulator48(std::int64_t value) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << 16) >> 16;
}

// clamp(high:middle), the result of VMULF, VMACF, VMADM, VMUDH, VMADH.
constexpr std::int16_t clamp_high_middle(std::int64_t accumulator) {
    return clamp16(accumulator48(accumulator) >> 16);
}

// The low slice when high:middle fits in 16 bits, else 0xFFFF for a positive and 0x0000
// for a negative accumulator (VMADN).
constexpr std::uint16_t clamp_low(std::int64_t accumulator) {
    const std::int64_t value = accumulator48(accumulator);
    const std::int64_t high_middle = value >> 16;
    if (high_middle >= -32768 && high_middle <= 32767) {
        return static_cast<std::uint16_t>(value);
    }
    return value < 0 ? 0x0000 : 0xFFFF;
}

// r(a, b) = clamp((a * b * 2 + 0x8000) >> 16), VMULF.
constexpr std::int16_t fraction_product(std::int16_t a, std::int16_t b) {
    return clamp_high_middle(std::int64_t{a} * b * 2 + 0x8000);
}

// clamp((z * keep * 2 + 0x8000 + x * gain * 2) >> 16): a buffer sample kept at `keep`
// with a new sample added at `gain` (VMULF then VMACF).
constexpr std::int16_t mix_sample(std::int16_t z, std::int16_t keep, std::int16_t x, std::int16_t gain) {
    return clamp_high_middle(std::int64_t{z} * keep * 2 + 0x8000 + std::int64_t{x} * gain * 2);
}

}  // namespace ucode
