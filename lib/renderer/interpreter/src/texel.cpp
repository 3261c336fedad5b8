/*
 * Converts packed colour and depth values to and from floats in 0 to 1: 5-bit channels are widened
 * to 8 bits by repeating their top bits, byte channels are divided by 255, floats go back to bytes
 * with clamping and rounding, and 16-bit depth is expanded from an exponent and mantissa to an
 * 18-bit range.
 */
#include "lumora/interpreter/texel.hpp"

#include <algorithm>
#include <bit>

namespace Lumora::Texel {
namespace {

// For example 31 becomes 248 | 7 = 255, giving 1.0, and 16 becomes 128 | 4 = 132.
float widen5(std::uint32_t channel) { return static_cast<float>((channel << 3) | (channel >> 2)) / 255.0f; }
float byteChannel(std::uint32_t value, int shift) { return static_cast<float>((value >> shift) & 0xFF) / 255.0f; }

std::uint32_t toByte(float value) {
    // The largest float below 2: adding it to a fraction above one half carries into the
    // integer part, one half and below stay.
    const float belowTwo = std::bit_cast<float>(0x3FFFFFFFu);
    float x = value * 255.0f;
    if (!(x > 0.0f)) x = 0.0f;  // also a NaN
    x = std::min(x, 255.0f);
    const auto whole = static_cast<std::uint32_t>(x);
    return whole + static_cast<std::uint32_t>((x - static_cast<float>(whole)) * belowTwo);
}

}  // namespace

Float4 rgba16ToFloat4(std::uint16_t value) {
    return {widen5((value >> 11) & 0x1F), widen5((value >> 6) & 0x1F), widen5((value >> 1) & 0x1F),
            (value & 1) != 0 ? 1.0f : 0.0f};
}

Float4 rgba32ToFloat4(std::uint32_t value) {
    return {byteChannel(value, 24), byteChannel(value, 16), byteChannel(value, 8), byteChannel(value, 0)};
}

std::uint32_t float4ToRGBA32(const Float4& color) {
    return (toByte(color[0]) << 24) | (toByte(color[1]) << 16) | (toByte(color[2]) << 8) | toByte(color[3]);
}

float depth16ToFloat(std::uint16_t value) {
    const std::uint32_t exponent = (value >> 13) & 0x7;
    const std::uint32_t mantissa = (value >> 2) & 0x7FF;
    const std::uint32_t shift = exponent < 6 ? 6 - exponent : 0;
    // Exponent 7 with mantissa 0x7FF gives 0x7FF - 0x800 + 0x40000 = 262143, exactly 1.0, while
    // exponent 0 leaves the mantissa shifted left by 6.
    const std::uint32_t expanded = (mantissa << shift) - (0x40000u >> exponent) + 0x40000u;
    return static_cast<float>(expanded) / 262143.0f;
}

}  // namespace Lumora::Texel
