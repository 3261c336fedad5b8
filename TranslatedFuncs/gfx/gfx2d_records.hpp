#pragma once
// The 2D drawing state: the mode word with its cache words, the text colours and scales of
// the 2D state record, and the font and text style tables.

#include <cstdint>

namespace game::gfx2d {

// Mode word: the last 2D set-up appended.
inline constexpr std::uint32_t mode_word = 0x800FFE20;
inline constexpr std::uint32_t mode_none = 0;
inline constexpr std::uint32_t mode_text = 1;
inline constexpr std::uint32_t mode_image = 2;
inline constexpr std::uint32_t mode_blend = 3;
inline constexpr std::uint32_t mode_font = 0x801252C0;   // font of the text mode
inline constexpr std::uint32_t mode_style = 0x801252C4;  // style applied in the text mode, 0 none
inline constexpr std::uint32_t mode_alpha = 0x801252C8;  // alpha of the image and blend modes

inline constexpr std::uint32_t pattern_ptr_word = 0x800FFE24;
inline constexpr std::uint32_t current_font = 0x800FFE28;
inline constexpr std::uint32_t pattern_buffer = 0x801252D0;
inline constexpr std::uint32_t pattern_bytes = 144;
inline constexpr std::uint32_t global_alpha_byte = 0x801659B8;

// Screen words.
inline constexpr std::uint32_t screen_width = 0x801149E0;
inline constexpr std::uint32_t screen_x_factor = 0x801149E8;  // f32
inline constexpr std::uint32_t screen_y_factor = 0x801149EC;  // f32
inline constexpr std::uint32_t video_mode = 0x801149F0;

// 2D state record: two item values (label and value), their sub-values, and the colour
// and text fields.
namespace state {
inline constexpr std::uint32_t record = 0x8015B0A0;
inline constexpr std::uint32_t item_size = 0x48;    // item 1 at +0, item 2 at +0x48
inline constexpr std::uint32_t item_label = 0x3C;   // text address
inline constexpr std::uint32_t item_param = 0x40;   // the item is drawn while not 0
inline constexpr std::uint32_t item_value = 0x44;
inline constexpr std::uint32_t sub_values = 0x90;   // two words
inline constexpr std::uint32_t sub_value_count = 0x98;
inline constexpr std::uint32_t text_colour = 0xAC;    // 3 bytes
inline constexpr std::uint32_t second_colour = 0xAF;  // 3 bytes
inline constexpr std::uint32_t shade_colour = 0xB2;   // 3 bytes
inline constexpr std::uint32_t x_scale = 0xB8;        // f32
inline constexpr std::uint32_t y_scale = 0xBC;        // f32
inline constexpr std::uint32_t shade_x = 0xC0;        // f32, in screen x factors
inline constexpr std::uint32_t shade_y = 0xC4;        // f32, in screen y factors
}  // namespace state

namespace font {
inline constexpr std::uint32_t table = 0x800F1B8C;
inline constexpr std::uint32_t size = 36;
inline constexpr std::uint32_t width = 0x00;        // f32
inline constexpr std::uint32_t metric_b = 0x04;     // f32, read by the text-line drawer
inline constexpr std::uint32_t spacing = 0x08;      // f32
inline constexpr std::uint32_t setup_kind = 0x0C;   // 0 = two-cycle pattern set-up
inline constexpr std::uint32_t fixed_width = 0x10;  // non-zero: every character is `width` wide
inline constexpr std::uint32_t image = 0x14;
inline constexpr std::uint32_t width_table = 0x18;  // 256 bytes or 0
inline constexpr std::uint32_t glyph_table = 0x1C;  // 256 frame bytes, 0xFF none
inline constexpr std::uint32_t size_byte = 0x20;    // derived from the size factor when 0
inline constexpr std::uint8_t no_glyph = 0xFF;
}  // namespace font

namespace style {
inline constexpr std::uint32_t table = 0x800F1CF4;
inline constexpr std::uint32_t size = 44;
inline constexpr std::uint32_t font = 0x00;
inline constexpr std::uint32_t advance = 0x04;      // f32, per character of a font without widths
inline constexpr std::uint32_t line_height = 0x08;  // f32
inline constexpr std::uint32_t scale = 0x0C;        // f32
inline constexpr std::uint32_t y_scale = 0x10;      // f32
inline constexpr std::uint32_t shade_x = 0x14;      // f32
inline constexpr std::uint32_t shade_y = 0x18;      // f32
inline constexpr std::uint32_t text_colour = 0x1C;
inline constexpr std::uint32_t second_colour = 0x1F;
inline constexpr std::uint32_t shade_colour = 0x22;
inline constexpr std::uint32_t low_mode_style = 0x28;  // used while the video mode is 0; 0 none
}  // namespace style

}  // namespace game::gfx2d
