#pragma once
// The texture viewer's record, its input globals and the cartridge constants it reads.

#include <cstdint>

namespace game::texview {

inline constexpr std::uint32_t state = 0x801661F0;
// Offsets in the viewer record.
inline constexpr std::uint32_t blink = 0x00;           // u8: 0 hide mode, else blink mode
inline constexpr std::uint32_t blink_pair = 0x01;      // u8, cleared with the blink flag
inline constexpr std::uint32_t cleared_word = 0x04;
inline constexpr std::uint32_t entry_count = 0x08;     // s32, divisor of the selection
inline constexpr std::uint32_t selection = 0x0C;       // s32
inline constexpr std::uint32_t sub_index = 0x10;       // s32
inline constexpr std::uint32_t reload = 0x14;
inline constexpr std::uint32_t frozen = 0x18;
inline constexpr std::uint32_t item = 0x1C;            // the loaded cache item
inline constexpr std::uint32_t header = 0x20;          // chunk 0 of the entry
inline constexpr std::uint32_t image = 0x24;
inline constexpr std::uint32_t palette = 0x28;
inline constexpr std::uint32_t blank_image = 0x2C;
inline constexpr std::uint32_t blank_image_size = 0x2000;
inline constexpr std::uint32_t blank_palette = 0x202C;
inline constexpr std::uint32_t blank_palette_size = 0x100;
inline constexpr std::uint32_t block = 0x212C;
inline constexpr std::uint32_t image_list = 0x2130;   // first word: the image count
inline constexpr std::uint32_t palette_list = 0x2134; // first word: the palette count
inline constexpr std::uint32_t caption = 0x2138;
inline constexpr std::uint32_t caption_size = 128;
inline constexpr std::uint32_t frame_counter = 0x21B8; // s32

// Header chunk bytes: texel format, then the base-2 exponents of the two extents.
inline constexpr std::uint32_t header_format = 0;
inline constexpr std::uint32_t header_extent_a = 2;
inline constexpr std::uint32_t header_extent_b = 3;

// Chunks of a texture-table entry.
inline constexpr std::uint32_t chunk_header = 0;
inline constexpr std::uint32_t chunk_images = 1;
inline constexpr std::uint32_t chunk_palettes = 2;
inline constexpr std::uint32_t chunk_name = 3;
inline constexpr std::uint32_t chunks_with_name = 4;

inline constexpr std::uint32_t enabled = 0x80104EF0;
inline constexpr std::uint32_t buttons = 0x80131F80;  // port 0's latched buttons
inline constexpr std::uint32_t r_latch = 0x80104F0C;

namespace button {
inline constexpr std::uint32_t r_trigger = 0x0010;
inline constexpr std::uint32_t z_trigger = 0x2000;
inline constexpr std::uint32_t right = 0x0100;
inline constexpr std::uint32_t left = 0x0200;
inline constexpr std::uint32_t down = 0x0400;
inline constexpr std::uint32_t up = 0x0800;
}  // namespace button

// Auto-repeat counters of the single steps.
inline constexpr std::uint32_t counter_prev = 0x80104EF4;
inline constexpr std::uint32_t counter_next = 0x80104EF8;
inline constexpr std::uint32_t counter_sub_prev = 0x80104EFC;
inline constexpr std::uint32_t counter_sub_next = 0x80104F00;
inline constexpr std::uint32_t counter_back5 = 0x80104F04;
inline constexpr std::uint32_t counter_forward5 = 0x80104F08;

// The world record's texture table and the base of its offsets.
inline constexpr std::uint32_t texture_table_word = 0x8013DCC4;
inline constexpr std::uint32_t texture_base_word = 0x8013DC94;

// Cartridge data.
inline constexpr std::uint32_t caption_format_named = 0x800FB170;
inline constexpr std::uint32_t caption_format = 0x800FB188;
inline constexpr std::uint32_t text_hide_mode = 0x800FB19C;
inline constexpr std::uint32_t text_blink_mode = 0x800FB1B0;
inline constexpr std::uint32_t caption_scale = 0x800FB1C4;
inline constexpr std::uint32_t load_tag = 0x800FB160;

inline constexpr std::uint32_t hud_group = 0x801647C0;
inline constexpr std::uint32_t hud_messages = 0x80164800;
inline constexpr std::uint32_t tex_callback_address = 0x002877D0;

}  // namespace game::texview
