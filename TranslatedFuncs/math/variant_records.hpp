#pragma once
// Variant blocks: a model's vertex chunk combined with a colour record, and the console
// vertex layout they recolour.

#include <cstdint>

namespace game::variant {

// Vertex chunk: word +4 the vertex count, 16-byte vertices from +8.
namespace vertex_chunk {
inline constexpr std::uint32_t count = 0x04;
inline constexpr std::uint32_t first = 0x08;
}  // namespace vertex_chunk

// Console vertex, 16 bytes.
namespace vertex {
inline constexpr std::uint32_t x = 0x00;  // s16, y +2, z +4
inline constexpr std::uint32_t flags = 0x06;
inline constexpr std::uint32_t colour = 0x0C;  // r, g, b, a bytes
inline constexpr std::uint32_t size = 0x10;
inline constexpr std::uint16_t group_bits = 0x70;  // wave group 1-7 at bits 4-6
inline constexpr std::uint16_t shift_bits = 0x0C;  // shift code at bits 2-3
}  // namespace vertex

// Colour record: word +0 the kind, colour triples of set 1 from +4, set 2 behind them.
namespace colours {
inline constexpr std::uint32_t kind = 0x00;
inline constexpr std::uint32_t first = 0x04;
inline constexpr std::uint32_t triple = 3;
}  // namespace colours

// variant_block.
namespace block {
inline constexpr std::uint32_t kind = 0x00;
inline constexpr std::uint32_t first = 0x04;    // offset of the (first) vertex copy
inline constexpr std::uint32_t second = 0x08;   // offset of the base colours or the second copy
inline constexpr std::uint32_t third = 0x0C;    // offset of the amplitudes
inline constexpr std::uint32_t header = 16;
inline constexpr std::uint32_t plain_copy = 0x08;  // where a kind-0 block keeps its copy
inline constexpr std::uint32_t plain = 0;
inline constexpr std::uint32_t animated = 2;
inline constexpr std::uint32_t alternating = 3;
inline constexpr std::uint32_t unset = 0xDEADBEEF;
}  // namespace block

}  // namespace game::variant
