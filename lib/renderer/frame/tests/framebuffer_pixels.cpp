/*
 * CPU reference versions of the per-pixel conversions: dither offsets, console byte order, RGBA16
 * packing, depth packing, colour decoding and the value that a read-back writes. readBackColour
 * chooses an encoding from siz and fmt. For 16-bit RGBA it takes a dither offset from ditherValue,
 * which reads one of two 4×4 tables or derives noise from teaNoise. Float-to-integer steps clamp
 * to [0, 1] and round with std::nearbyint, which rounds half to even in the default rounding mode.
 */
#include "framebuffer_pixels.hpp"

#include <algorithm>
#include <cmath>

namespace Lumora::Testing {

namespace {

std::uint32_t roundToEven(float v) { return static_cast<std::uint32_t>(std::nearbyint(v)); }

// Clamps and scales to 0..255. For example 0.5 gives 127.5, which rounds to the even value 128,
// and 1.7 clamps to 255.
std::uint32_t unit8(float channel) { return roundToEven(std::clamp(channel, 0.0f, 1.0f) * 255.0f); }

// Widens 5 bits to 8 by copying the top three bits into the low ones. 31 becomes 255, so 1.0, and
// 16 becomes 132.
float expand5(std::uint32_t c5) { return static_cast<float>((c5 << 3) | (c5 >> 2)) / 255.0f; }

constexpr std::uint8_t magicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
constexpr std::uint8_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};

}  // namespace

// Both words are mixed for 16 rounds, but only v0 is returned; v1 is used only as input to v0.
std::uint32_t teaNoise(std::uint32_t seed, std::uint32_t index) {
    std::uint32_t v0 = seed;
    std::uint32_t v1 = index;
    std::uint32_t sum = 0;
    for (int round = 0; round < 16; ++round) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return v0;
}

std::uint32_t ditherValue(std::uint32_t pattern, std::uint32_t x, std::uint32_t y, std::uint32_t seed,
                          std::uint32_t index) {
    // The low two bits of x and y select a 4×4 cell. For x = 5 and y = 2 the cell is 2 × 4 + 1 =
    // 9.
    const std::uint32_t cell = (y & 3) * 4 + (x & 3);
    switch (pattern) {
        case MagicSquare:
            return magicSquare[cell];
        case Bayer:
            return bayer[cell];
        case Noise:
            // Noise ignores x and y, depends only on seed and index, and keeps values in 0..7.
            return teaNoise(seed, index) & 7;
        default:
            return 0;
    }
}

// For siz 2 the upper 16 bits are dropped, so 0x1234 becomes 0x3412. siz 0 and 1 pass the value
// through, and any siz above 3 yields 0.
std::uint32_t consoleOrder(std::uint32_t value, std::uint32_t siz) {
    if (siz == 3) return __builtin_bswap32(value);
    if (siz == 2) return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF);
    return siz <= 1 ? value : 0;
}

std::uint32_t encodeRGBA16(const Colour& c, std::uint32_t dither, bool usesHDR) {
    // Alpha goes into bit 0 as bit 2 of the scaled coverage. Alpha 1.0 without HDR gives 255,
    // whose bit 2 is set, so the bit is 1. Alpha 0.5 gives 128, so the bit is 0.
    const std::uint32_t coverage = roundToEven(c[3] * (usesHDR ? 65535.0f : 255.0f));
    const std::uint32_t alphaBit = ((coverage % 8) & 4) != 0 ? 1 : 0;
    std::uint32_t c5[3];
    // The dither is added before truncating to 5 bits and saturates at 255. For example 250 + 7
    // becomes 255, which gives 31.
    for (int i = 0; i < 3; ++i) c5[i] = std::min(unit8(c[i]) + dither, 255u) >> 3;
    return (c5[0] << 11) | (c5[1] << 6) | (c5[2] << 1) | alphaBit;
}

Colour decodeRGBA16(std::uint32_t v) {
    // Alpha decodes to exactly 0 or 1.
    return {expand5((v >> 11) & 31), expand5((v >> 6) & 31), expand5((v >> 1) & 31), (v & 1) != 0 ? 1.0f : 0.0f};
}

float decodeDepth(std::uint32_t v) {
    const std::uint32_t e = (v >> 13) & 7;
    const std::uint32_t m = (v >> 2) & 0x7FF;
    // The exponent picks both a shift and an offset. e = 0 gives m << 6. e = 7 gives m + 260096,
    // so m = 0x7FF decodes to 262143, which is 1.0.
    const std::uint32_t z = (m << (6 - std::min(e, 6u))) + (0x40000 - (0x40000 >> e));
    return static_cast<float>(z) * (1.0f / 262143.0f);
}

std::uint32_t encodeDepth(float depth) {
    const std::uint32_t z = roundToEven(std::clamp(depth, 0.0f, 1.0f) * 262143.0f);
    std::uint32_t e = 0;
    while (e < 7 && ((z << e) & 0x20000) != 0) ++e;
    const std::uint32_t m = z >> (6 - std::min(e, 6u));
    return (e << 13) | ((m << 2) & 0x1FFC);
}

Colour decodeColour(std::uint32_t value, std::uint32_t siz, std::uint32_t fmt) {
    // Unpacks 32-bit RGBA with red in the high byte and alpha in the low byte.
    if (siz == 3 && fmt == FmtRGBA) {
        return {((value >> 24) & 255) / 255.0f, ((value >> 16) & 255) / 255.0f, ((value >> 8) & 255) / 255.0f,
                (value & 255) / 255.0f};
    }
    if (siz == 2 && fmt == FmtRGBA) return decodeRGBA16(value);
    // siz 1 yields grey in all four channels whatever fmt is.
    if (siz == 1) {
        const float grey = static_cast<float>(value) / 255.0f;
        return {grey, grey, grey, grey};
    }
    return {0, 0, 0, 0};
}

std::uint32_t readBackColour(const Colour& c, std::uint32_t x, std::uint32_t y, std::uint32_t i, std::uint32_t siz,
                             std::uint32_t fmt, std::uint32_t pattern, std::uint32_t seed, bool usesHDR) {
    if (siz == 3 && fmt == FmtRGBA) return (unit8(c[0]) << 24) | (unit8(c[1]) << 16) | (unit8(c[2]) << 8) | unit8(c[3]);
    if (siz == 2 && fmt == FmtRGBA) return encodeRGBA16(c, ditherValue(pattern, x, y, seed, i), usesHDR);
    // For 8-bit CI or I, even x writes channel 0 and odd x writes channel 1.
    if (siz == 1 && (fmt == FmtCI || fmt == FmtI)) return unit8((x & 1) != 0 ? c[1] : c[0]);
    // Every other combination, including IA and the depth format, reads back as 0.
    return 0;
}

}  // namespace Lumora::Testing
