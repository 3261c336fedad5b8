#pragma once
// The per-pixel rules of the framebuffer conversion passes, computed on the CPU: the
// reference that the passes on the GPU are held to.

#include <array>
#include <cstdint>

namespace Lumora::Testing {

using Colour = std::array<float, 4>;

enum PixelFormat : std::uint32_t { FmtRGBA = 0, FmtCI = 2, FmtIA = 3, FmtI = 4, FmtDepth = 5 };
enum DitherPattern : std::uint32_t { MagicSquare = 0, Bayer = 1, Noise = 2, NoDither = 3 };

// 16 TEA rounds of (seed, index); the first word after the last round.
std::uint32_t teaNoise(std::uint32_t seed, std::uint32_t index);
std::uint32_t ditherValue(std::uint32_t pattern, std::uint32_t x, std::uint32_t y, std::uint32_t seed,
                          std::uint32_t index);
// Console order of a pixel value and back: bytes reversed for 32-bit pixels, the two low
// bytes for 16-bit ones.
std::uint32_t consoleOrder(std::uint32_t value, std::uint32_t siz);

std::uint32_t encodeRGBA16(const Colour& c, std::uint32_t dither, bool usesHDR);
Colour decodeRGBA16(std::uint32_t v);
float decodeDepth(std::uint32_t v);
std::uint32_t encodeDepth(float depth);

// RDRAM decoding: the colour of a pixel value (not the depth format).
Colour decodeColour(std::uint32_t value, std::uint32_t siz, std::uint32_t fmt);
// Colour read-back of one target texel at (x, y) with element index i: the pixel value.
std::uint32_t readBackColour(const Colour& c, std::uint32_t x, std::uint32_t y, std::uint32_t i, std::uint32_t siz,
                             std::uint32_t fmt, std::uint32_t pattern, std::uint32_t seed, bool usesHDR);

}  // namespace Lumora::Testing
