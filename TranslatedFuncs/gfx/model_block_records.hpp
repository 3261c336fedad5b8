#pragma once
// Model blocks as the draw code uses them: a counted block of parts (elements), each a
// counted block of its material record and its display list, and the 32-byte material
// record of a part.

#include <cstdint>

namespace game::model_block {

// A counted block: word 0 the entry count n, then n + 1 offsets from the block start.
namespace counted {
inline constexpr std::uint32_t count = 0x00;
inline constexpr std::uint32_t offsets = 0x04;
}  // namespace counted

// A compiled part: its own counted block of two chunks.
namespace part {
inline constexpr std::uint32_t material_chunk = 0;
inline constexpr std::uint32_t list_chunk = 1;
inline constexpr std::uint32_t chunk_count = 2;
inline constexpr std::uint32_t header_size = 0x10;
inline constexpr std::uint32_t material = 0x10;  // offset of the material record
inline constexpr std::uint32_t list = 0x30;      // offset of the display list
}  // namespace part

// Vertices of a model lie in segment 2 from offset 8, 16 bytes each; matrices in
// segment 1, 64 bytes each.
inline constexpr std::uint32_t segment2_vertices = 0x02000008;
inline constexpr std::uint32_t vertex_size = 16;
inline constexpr std::uint32_t segment1_matrices = 0x01000000;
inline constexpr std::uint32_t matrix_size = 64;

}  // namespace game::model_block

namespace game::material {

inline constexpr std::uint32_t size_of = 32;
inline constexpr std::uint32_t flags = 0x00;          // u32
inline constexpr std::uint32_t sort_id = 0x04;        // u16: doubled, bit 0 = flag 0x40
inline constexpr std::uint32_t part_kind = 0x06;      // u8
inline constexpr std::uint32_t anim_tick = 0x07;      // u8
inline constexpr std::uint32_t texture = 0x08;        // TexRef; word 0 = 0: untextured
inline constexpr std::uint32_t primitive = 0x10;      // u8 x 4: R, G, B, A
inline constexpr std::uint32_t environment = 0x14;    // u8 x 3: R, G, B
inline constexpr std::uint32_t second_alpha = 0x17;   // u8
inline constexpr std::uint32_t scale_s = 0x18;        // u16
inline constexpr std::uint32_t scale_t = 0x1A;        // u16

// The material record as stored in a model file.
namespace file {
inline constexpr std::uint32_t texture_id = 0x00;  // u32: index into the level's texture table
}  // namespace file

}  // namespace game::material
