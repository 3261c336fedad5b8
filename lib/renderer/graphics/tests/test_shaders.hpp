/*
 * Exposes each test shader as an inline constexpr array of 32-bit SPIR-V words, filled by
 * including a generated .inc list of initializers. Tests can then pass word data and sizes without
 * reading files, and many files can include the header without duplicate definitions.
 */
#pragma once
// SPIR-V of the test shaders, compiled from shaders/ at build time.

#include <cstdint>

namespace tessel::test_support::shaders {

inline constexpr std::uint32_t fullscreenTriangleVert[] = {
#include "fullscreen_triangle.vert.inc"
};
inline constexpr std::uint32_t pushColorFrag[] = {
#include "push_color.frag.inc"
};
inline constexpr std::uint32_t vertexColorVert[] = {
#include "vertex_color.vert.inc"
};
inline constexpr std::uint32_t vertexColorFrag[] = {
#include "vertex_color.frag.inc"
};
inline constexpr std::uint32_t sampledTextureFrag[] = {
#include "sampled_texture.frag.inc"
};
inline constexpr std::uint32_t fillBufferComp[] = {
#include "fill_buffer.comp.inc"
};

}  // namespace tessel::test_support::shaders
