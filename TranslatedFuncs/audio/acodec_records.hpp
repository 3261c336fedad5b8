#pragma once
// The transform decoder's records, variables and game data.

#include <cstdint>

namespace game::acodec {

// Game address of the decoder's one AcodecState.
inline constexpr std::uint32_t state_address = 0x801725A0;

namespace state {
inline constexpr std::uint32_t word0 = 0x00;
inline constexpr std::uint32_t word2 = 0x04;
inline constexpr std::uint32_t stream = 0x08;
inline constexpr std::uint32_t blockCount = 0x0C;
inline constexpr std::uint32_t blocksLeft = 0x10;
inline constexpr std::uint32_t readPtr = 0x14;
inline constexpr std::uint32_t scale = 0x18;  // 16 x s16, one per band
inline constexpr std::uint32_t coef = 0xB8;   // 256 x s16
}  // namespace state

inline constexpr std::uint32_t bands = 16;
inline constexpr std::uint32_t coefficients = 256;
inline constexpr std::uint32_t points = 128;  // complex points of the transform
inline constexpr std::uint32_t block_bytes = 2 * coefficients;

// The stream header: three words, then the bitstream of big-endian 16-bit words.
namespace stream {
inline constexpr std::uint32_t word0 = 0x00;
inline constexpr std::uint32_t blocks = 0x04;
inline constexpr std::uint32_t word2 = 0x08;
inline constexpr std::uint32_t bits = 0x0C;
}  // namespace stream

// The decoder's variables.
namespace vars {
inline constexpr std::uint32_t readerBits = 0x8010BDE8;  // u16
inline constexpr std::uint32_t window = 0x8010BDEA;      // u16, look-ahead bits left-aligned
inline constexpr std::uint32_t windowBits = 0x8010BDEC;  // u16
inline constexpr std::uint32_t firstBlockDone = 0x8010BDEE;  // u16
inline constexpr std::uint32_t tablesBuilt = 0x8010BDF0;     // u16
inline constexpr std::uint32_t outIndex = 0x8010BDF2;        // u16
inline constexpr std::uint32_t pullPos = 0x8010CEC0;
inline constexpr std::uint32_t readerWord = 0x80171B60;  // u16
inline constexpr std::uint32_t prevScale = 0x80171B70;   // 16 x u16
inline constexpr std::uint32_t preCos = 0x80171B90;      // 128 x f32
inline constexpr std::uint32_t preSin = 0x80171D90;
inline constexpr std::uint32_t postRe = 0x80171F90;
inline constexpr std::uint32_t postIm = 0x80172190;
inline constexpr std::uint32_t overlap = 0x80172390;
inline constexpr std::uint32_t fftDescInUse = 0x80172590;
inline constexpr std::uint32_t outputBlocks = 0x80172D60;  // 2 x 256 s16
}  // namespace vars

// AcodecFftDesc.
inline constexpr std::uint32_t fft_desc_address = 0x8010BC70;
namespace fft_desc {
inline constexpr std::uint32_t cosTable = 0x00;
inline constexpr std::uint32_t sinTable = 0x04;
inline constexpr std::uint32_t bitrevTable = 0x08;  // u32 entries
inline constexpr std::uint32_t points = 0x0C;
}  // namespace fft_desc

// AcodecRegion records, the first at `regions`.
inline constexpr std::uint32_t regions = 0x8010CF64;
namespace region {
inline constexpr std::uint32_t scaleStream = 0x00;
inline constexpr std::uint32_t start = 0x04;
inline constexpr std::uint32_t length = 0x08;
inline constexpr std::uint32_t streamCounter = 0x0C;
inline constexpr std::uint32_t codebook = 0x10;
inline constexpr std::uint32_t size = 20;
// What the first block of a stream adds to record 0's streamCounter.
inline constexpr std::uint32_t first_block_step = 96;
}  // namespace region

// AcodecCodebook, as far as the decoder reads it.
namespace codebook {
inline constexpr std::uint32_t escapeWidth = 0x0E;  // u16
inline constexpr std::uint32_t patterns = 0x1C;
inline constexpr std::uint32_t tree = 0x20;
}  // namespace codebook

// Code tree nodes: two u16 children; a leaf holds the marker, then its symbol.
namespace tree_node {
inline constexpr std::uint32_t size = 4;
inline constexpr std::uint16_t leaf = 0x0800;
}  // namespace tree_node

// AcodecPattern.
namespace pattern {
inline constexpr std::uint32_t values = 0xA0;  // u32 words, values in their low halves
inline constexpr std::uint32_t length = 0x1A0;
inline constexpr std::uint32_t size = 440;
}  // namespace pattern

// Symbol classes: bits 8-11 of a symbol, and the escape symbol itself.
namespace symbol {
inline constexpr std::uint16_t class_mask = 0x0F00;
inline constexpr std::uint16_t literal = 0x0000;
inline constexpr std::uint16_t negative_literal = 0x0F00;
inline constexpr std::uint16_t escape = 0x0900;
inline constexpr std::uint16_t pattern = 0x0A00;
inline constexpr std::uint16_t end = 0x0B00;
}  // namespace symbol

// The decoder's tables and constants in the game data.
namespace data {
inline constexpr std::uint32_t masks = 0x8010BC80;           // 18 x u16
inline constexpr std::uint32_t sign_bits = 0x8010BCA4;       // 18 x u16
inline constexpr std::uint32_t band_ends = 0x8010BCC8;       // 16 x u16
inline constexpr std::uint32_t scale_divisors = 0x8010BCE8;  // 64 x f32
// f32 constants of the transform tables (Wa-Wd, Fa) and the two gains (Kq, Kg).
inline constexpr std::uint32_t pre_step = 0x800FE8F0;
inline constexpr std::uint32_t pre_offset = 0x800FE8F4;
inline constexpr std::uint32_t pre_scale = 0x800FE8F8;
inline constexpr std::uint32_t post_step = 0x800FE8FC;
inline constexpr std::uint32_t fft_angle = 0x800FE900;
inline constexpr std::uint32_t dequantize_gain = 0x800FE904;
inline constexpr std::uint32_t output_gain = 0x800FE908;
// f32 constants of the float-to-sample converter.
inline constexpr std::uint32_t pcm_positive_offset = 0x800FE90C;
inline constexpr std::uint32_t pcm_max = 0x800FE910;
inline constexpr std::uint32_t pcm_negative_offset = 0x800FE914;
inline constexpr std::uint32_t pcm_min = 0x800FE918;
}  // namespace data

}  // namespace game::acodec
