#pragma once
// The cross-section parameter block of a trail's drawing: how many vertices a section
// has, where its entries and shapes are, and how textures are laid over it.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::trail_section {

// Parameter block.
inline constexpr std::uint32_t size = 0x00;           // s32: D, vertices per section
inline constexpr std::uint32_t entries = 0x04;        // section entries of 12 bytes
inline constexpr std::uint32_t first_shapes = 0x08;
inline constexpr std::uint32_t second_shapes = 0x0C;
inline constexpr std::uint32_t first_scale = 0x10;    // f32
inline constexpr std::uint32_t second_scale = 0x14;   // f32
inline constexpr std::uint32_t s_scale = 0x18;        // f32, textured only
inline constexpr std::uint32_t t_scale = 0x1C;        // f32
inline constexpr std::uint32_t t_step = 0x20;         // f32
inline constexpr std::uint32_t block_bytes = 0x24;

// Section entry (12 bytes).
inline constexpr std::uint32_t entry_bytes = 12;
inline constexpr std::uint32_t entry_colour_a = 0;  // bytes alpha, blue, green, red
inline constexpr std::uint32_t entry_colour_b = 4;
inline constexpr std::uint32_t entry_first_point = 8;    // u16
inline constexpr std::uint32_t entry_second_point = 10;  // u16
inline constexpr std::uint32_t shape_point_bytes = 20;   // three floats, then unread bytes

// Texture record filled by tex_read_header.
inline constexpr std::uint32_t texture_frames = 0x0;  // s32
inline constexpr std::uint32_t texture_format = 0x8;  // address of the format block
inline constexpr std::uint32_t texture_record_bytes = 12;
inline constexpr std::uint32_t format_code = 0;       // u8
inline constexpr std::uint32_t format_log2_width = 2; // u8
inline constexpr std::uint32_t format_log2_height = 3;

// The constants a block is built with, as game addresses of floats.
struct Scales {
    std::uint32_t shape;   // K
    std::uint32_t s_less;  // Ks
    std::uint32_t t_unit;  // Kt
};

// Fills the block for element `e`; the textured fields too when `texture_record` is not 0.
void fill(std::uint8_t* rdram, std::uint32_t e, std::uint32_t texture_record, std::uint32_t block,
          const Scales& scales);

}  // namespace game::trail_section
