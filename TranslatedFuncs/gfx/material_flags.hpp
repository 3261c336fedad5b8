/*
 * Names the bits of a material record's flag word that gfx_material tests. Before testing, it
 * masks the record's word with the drawing state's AND and OR words and may force flat on, so an
 * effective bit can differ from the record.
 */
#pragma once
// The flag bits of a material record's word +0x00 (the record: model_block_records.hpp).

#include <cstdint>

namespace game::material::flag {

inline constexpr std::uint32_t flat = 0x00000002;
inline constexpr std::uint32_t no_cull = 0x00000004;
inline constexpr std::uint32_t texture_gen = 0x00000010;
inline constexpr std::uint32_t wrap_2 = 0x00000020;
inline constexpr std::uint32_t unlit = 0x00000040;
inline constexpr std::uint32_t render_mode_6 = 0x00000080;
inline constexpr std::uint32_t translucent = 0x00000100;
inline constexpr std::uint32_t render_mode_7 = 0x00000200;
inline constexpr std::uint32_t environment = 0x00000400;
// Covers translucent, render_mode_7 and environment together: 0x100 | 0x200 | 0x400.
inline constexpr std::uint32_t blend_bits = 0x00000700;
inline constexpr std::uint32_t wrap_1 = 0x00000800;
inline constexpr std::uint32_t no_fog = 0x00001000;
inline constexpr std::uint32_t second_layer = 0x00004000;
inline constexpr std::uint32_t highlight = 0x00008000;
inline constexpr std::uint32_t level_image = 0x00010000;
inline constexpr std::uint32_t alternate_image = 0x00800000;
inline constexpr std::uint32_t glow = 0x01000000;

}  // namespace game::material::flag
