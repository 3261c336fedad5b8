#pragma once
// Image resources: a frame table, each frame a grid of tiles, and the words the image
// routines consult.

#include <cstdint>

namespace game::image {

inline constexpr std::uint32_t startup_done_word = 0x80104EAC;  // image look-ups wait for it
inline constexpr std::uint32_t list_capacity_word = 0x801149D4;  // display-list capacity in commands
inline constexpr std::uint32_t list_record_start = 0x114;        // of the frame's display-list record

// Image header.
inline constexpr std::uint32_t frame_count = 0x00;  // s16
inline constexpr std::uint32_t frame_table = 0x08;
inline constexpr std::uint32_t frame_entry_size = 8;
inline constexpr std::uint32_t entry_offset = 0x00;
inline constexpr std::uint32_t entry_kind = 0x04;  // u8; 0 = colour tiles with a mask
inline constexpr std::uint8_t kind_colour_masked = 0;

// Frame data.
inline constexpr std::uint32_t tiles_per_row = 0x00;  // u16
inline constexpr std::uint32_t rows = 0x02;           // u16
inline constexpr std::uint32_t width = 0x04;          // u16
inline constexpr std::uint32_t height = 0x06;         // u16
inline constexpr std::uint32_t first_tile = 0x08;

// Tile.
inline constexpr std::uint32_t tile_width = 0x00;
inline constexpr std::uint32_t tile_height = 0x04;
inline constexpr std::uint32_t tile_texels = 0x08;

}  // namespace game::image
