#include "tea.glsl"

// Framebuffer pixels as the console keeps them in RDRAM: one 32-bit element per pixel
// holding its bytes in RDRAM order, and the dither values used when packing to 16 bits.

const uint FB_FMT_RGBA = 0u;
const uint FB_FMT_CI = 2u;
const uint FB_FMT_IA = 3u;
const uint FB_FMT_I = 4u;
const uint FB_FMT_DEPTH = 5u;

// Swaps between RDRAM byte order and the pixel's value; the swap is its own inverse.
uint swapRdramOrder(uint word, uint siz) {
    if (siz == 3u) {
        return (word << 24) | ((word << 8) & 0x00FF0000u) | ((word >> 8) & 0x0000FF00u) | (word >> 24);
    }
    if (siz == 2u) return ((word << 8) & 0xFF00u) | ((word >> 8) & 0xFFu);
    if (siz <= 1u) return word;
    return 0u;
}

// The same (seed, index) gives the same value on every run.
uint pseudoRandom(uint seed, uint index) {
    return teaRounds(seed, index).x;
}

const uint MAGIC_SQUARE[16] = uint[16](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
const uint BAYER[16] = uint[16](0u, 4u, 1u, 5u, 4u, 0u, 5u, 1u, 3u, 7u, 2u, 6u, 7u, 3u, 6u, 2u);

// pattern 0 magic square, 1 Bayer, 2 pseudo-random by (seed, index), any other none.
uint ditherValue(uint pattern, uvec2 pixel, uint seed, uint index) {
    const uint cell = (pixel.y & 3u) * 4u + (pixel.x & 3u);
    if (pattern == 0u) return MAGIC_SQUARE[cell];
    if (pattern == 1u) return BAYER[cell];
    if (pattern == 2u) return pseudoRandom(seed, index) & 7u;
    return 0u;
}
