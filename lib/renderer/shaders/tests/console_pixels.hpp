#pragma once
// The console's 16-bit pixel encodings, computed on the CPU as the references of the
// shader tests.

#include <cstdint>

namespace Lumora::Testing {

struct Colour {
    float r, g, b, a;
};

std::uint32_t channel8(float v);
std::uint32_t packRGBA5551(const Colour& colour, std::uint32_t dither, bool usesHDR);
Colour unpackRGBA5551(std::uint32_t w);
float decodeDepth(std::uint32_t z);
std::uint32_t encodeDepth(float depth);

}  // namespace Lumora::Testing
