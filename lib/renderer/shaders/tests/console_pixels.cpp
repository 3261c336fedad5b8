/*
 * Computes on the CPU the values the console pixel shaders must produce. It covers 8-bit channel
 * rounding and RGBA5551 packing, which adds a dither and takes a one-bit coverage from alpha. It
 * also covers a 16-bit depth code whose 3-bit exponent counts the leading one bits of an 18-bit
 * fixed-point depth.
 */
#include "console_pixels.hpp"

#include <algorithm>
#include <cmath>

namespace Lumora::Testing {

namespace {

// Round half to even, as the shaders round.
std::uint32_t roundEven(float v) { return static_cast<std::uint32_t>(std::nearbyint(v)); }

float expand5(std::uint32_t v) { return static_cast<float>((v << 3) | (v >> 2)) / 255.0f; }

}  // namespace

std::uint32_t channel8(float v) { return roundEven(std::clamp(v * 255.0f, 0.0f, 255.0f)); }

std::uint32_t packRGBA5551(const Colour& colour, std::uint32_t dither, bool usesHDR) {
    const std::uint32_t k = roundEven(colour.a * (usesHDR ? 65535.0f : 255.0f));
    // Coverage is bit 2 of the scaled alpha: a k of 4 gives 1, while 3 and 8 give 0.
    const std::uint32_t coverage = (k % 8) >> 2;
    const auto bits5 = [&](float v) { return std::min(channel8(v) + dither, 255u) >> 3; };
    return (bits5(colour.r) << 11) | (bits5(colour.g) << 6) | (bits5(colour.b) << 1) | coverage;
}

Colour unpackRGBA5551(std::uint32_t w) {
    return {expand5((w >> 11) & 31), expand5((w >> 6) & 31), expand5((w >> 1) & 31), (w & 1) != 0 ? 1.0f : 0.0f};
}

float decodeDepth(std::uint32_t z) {
    const std::uint32_t e = (z & 0xE000) >> 13;
    const std::uint32_t m = (z & 0x1FFC) >> 2;
    // Adds back the e leading ones the code dropped: 0xFFFC has e 7 and m 0x7FF, so d18 is 0x7FF +
    // 0x3F800 = 0x3FFFF, which is depth 1.0.
    const std::uint32_t d18 = (m << (6 - std::min(6u, e))) + (0x40000 - (0x40000 >> e));
    return static_cast<float>(d18) / 262143.0f;
}

std::uint32_t encodeDepth(float depth) {
    const std::uint32_t d18 = roundEven(depth * 262143.0f) & 0x3FFFF;
    std::uint32_t e = 0;
    while (e < 7 && (d18 & (0x20000u >> e)) != 0) ++e;
    const std::uint32_t m = d18 >> (6 - std::min(6u, e));
    return (e << 13) | ((m << 2) & 0x1FFC);
}

}  // namespace Lumora::Testing
