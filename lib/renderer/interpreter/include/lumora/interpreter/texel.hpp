#pragma once
// Conversions between the console's texel and depth formats and floats.

#include <array>
#include <cstdint>

namespace Lumora::Texel {

using Float4 = std::array<float, 4>;

// 5-5-5-1: each 5-bit channel widened to 8 bits, alpha from bit 0.
Float4 rgba16ToFloat4(std::uint16_t value);
Float4 rgba32ToFloat4(std::uint32_t value);
// Each channel limited to [0, 1] and scaled to a byte; only fractions above one half round up.
std::uint32_t float4ToRGBA32(const Float4& color);
// The console's 16-bit floating depth (3-bit exponent, 11-bit mantissa, 2-bit delta) in [0, 1].
float depth16ToFloat(std::uint16_t value);

}  // namespace Lumora::Texel
