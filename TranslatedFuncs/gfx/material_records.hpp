#pragma once
// The 32-byte material record of a model part, as the drawing code reads it.

#include <cstdint>

namespace game::material {

inline constexpr std::uint32_t flags = 0x00;       // u32
inline constexpr std::uint32_t sort_id = 0x04;     // u16
inline constexpr std::uint32_t part_kind = 0x06;   // u8: bits 0-1 kind, bit 2 variant
inline constexpr std::uint32_t last_tick = 0x07;   // u8: tick of the last random image choice
inline constexpr std::uint32_t texture = 0x08;     // texture reference, 8 bytes; word 0 = untextured
inline constexpr std::uint32_t primitive = 0x10;   // R, G, B, A
inline constexpr std::uint32_t alpha = 0x13;
inline constexpr std::uint32_t environment = 0x14; // R, G, B
inline constexpr std::uint32_t layer_alpha = 0x17; // alpha of the second layer
inline constexpr std::uint32_t scale_s = 0x18;     // u16
inline constexpr std::uint32_t scale_t = 0x1A;     // u16

namespace flag {
inline constexpr std::uint32_t flat = 0x00000002;
inline constexpr std::uint32_t no_cull = 0x00000004;
inline constexpr std::uint32_t texture_gen = 0x00000010;
inline constexpr std::uint32_t wrap_2 = 0x00000020;
inline constexpr std::uint32_t unlit = 0x00000040;
inline constexpr std::uint32_t render_mode_6 = 0x00000080;
inline constexpr std::uint32_t translucent = 0x00000100;
inline constexpr std::uint32_t render_mode_7 = 0x00000200;
inline constexpr std::uint32_t blend_bits = 0x00000700;
inline constexpr std::uint32_t environment = 0x00000400;
inline constexpr std::uint32_t wrap_1 = 0x00000800;
inline constexpr std::uint32_t no_fog = 0x00001000;
inline constexpr std::uint32_t second_layer = 0x00004000;
inline constexpr std::uint32_t highlight = 0x00008000;
inline constexpr std::uint32_t level_image = 0x00010000;
inline constexpr std::uint32_t alternate_image = 0x00800000;
inline constexpr std::uint32_t glow = 0x01000000;
}  // namespace flag

}  // namespace game::material
