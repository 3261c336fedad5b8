#pragma once
// The 312-byte level object record made from a level area's object definitions (compact
// or full), and the fields of its type record used to fade it in and out.

#include <cstdint>

namespace game::level_object {

inline constexpr std::uint32_t class_byte = 0x00;   // u8, 0
inline constexpr std::uint32_t value_04 = 0x04;     // u16, from the definition
inline constexpr std::uint32_t position = 0x08;     // f32 x, y, z
inline constexpr std::uint32_t entry32 = 0x14;      // u32, 0 none
inline constexpr std::uint32_t type = 0x18;         // u32
inline constexpr std::uint32_t word_1c = 0x1C;
inline constexpr std::uint32_t word_20 = 0x20;
inline constexpr std::uint32_t word_24 = 0x24;
inline constexpr std::uint32_t fixed_mtx = 0x30;    // 64 bytes, G_MTX layout
inline constexpr std::uint32_t float_mtx = 0x70;    // 64 bytes
inline constexpr std::uint32_t derived_mtx = 0xB0;
inline constexpr std::uint32_t word_f0 = 0xF0;      // s32, -1
inline constexpr std::uint32_t word_f4 = 0xF4;
inline constexpr std::uint32_t word_f8 = 0xF8;
inline constexpr std::uint32_t word_104 = 0x104;
inline constexpr std::uint32_t box = 0x108;         // f32 min x, y, z, max x, y, z
inline constexpr std::uint32_t serial = 0x120;      // u32, serial number << 10
inline constexpr std::uint32_t flags = 0x124;       // u16
inline constexpr std::uint32_t frame_byte = 0x126;  // u8
inline constexpr std::uint32_t viewer_distance_sq = 0x128;  // u32
inline constexpr std::uint32_t fade_level = 0x12C;  // s8, 0 out to 8 in
inline constexpr std::uint32_t value_12e = 0x12E;   // u16, from the definition

inline constexpr std::uint16_t flag_fading = 0x4;
inline constexpr std::uint16_t flag_fixed_box = 0x40;
inline constexpr std::uint16_t flag_no_fading = 0x200;
inline constexpr std::int8_t level_created = 16;
inline constexpr std::int8_t level_shown = 8;

// Type record fields.
namespace type_fields {
inline constexpr std::uint32_t radius = 0x0C;     // f32
inline constexpr std::uint32_t near_model = 0x12; // s8, -1 nothing
inline constexpr std::uint32_t far_model = 0x13;  // s8, -1 nothing
inline constexpr std::uint32_t radius_sq = 0x28;  // u32
}  // namespace type_fields

// Compact definition: byte coordinates on a grid, quarter turns, uniform scale.
namespace compact {
inline constexpr std::uint32_t scale = 0x04;       // f32
inline constexpr std::uint32_t value_04 = 0x08;    // u16
inline constexpr std::uint32_t entry = 0x0A;       // u16, 0xFFFF none
inline constexpr std::uint32_t flags = 0x0C;       // u16
inline constexpr std::uint32_t type_id = 0x0E;     // u16
inline constexpr std::uint32_t height = 0x10;      // s16
inline constexpr std::uint32_t box_offsets = 0x12; // s8 min x, max x, min y, max y, min z, max z
inline constexpr std::uint32_t placement = 0x18;   // u8: bits 0-1 quarter turns, 4 x negative, 5 z negative
inline constexpr std::uint32_t x = 0x19;           // u8
inline constexpr std::uint32_t z = 0x1A;           // u8
inline constexpr std::uint32_t value_12e = 0x1C;   // u16
inline constexpr std::uint8_t x_negative = 0x10;
inline constexpr std::uint8_t z_negative = 0x20;
}  // namespace compact

// Full definition: float position and scale, quaternion rotation.
namespace full {
inline constexpr std::uint32_t position = 0x04;    // f32 x 3
inline constexpr std::uint32_t scale = 0x10;       // f32 x 3
inline constexpr std::uint32_t box_offsets = 0x1C; // 6 upper float halves: min x, y, z, max x, y, z
inline constexpr std::uint32_t value_04 = 0x28;    // u16
inline constexpr std::uint32_t entry = 0x2A;       // u16, 0xFFFF none
inline constexpr std::uint32_t type_id = 0x2C;     // u16
inline constexpr std::uint32_t flags = 0x2E;       // u8
inline constexpr std::uint32_t rotation = 0x2F;    // s8 x, y, z, w
inline constexpr std::uint32_t value_12e = 0x34;   // u16
}  // namespace full

inline constexpr std::uint16_t no_entry = 0xFFFF;

}  // namespace game::level_object
