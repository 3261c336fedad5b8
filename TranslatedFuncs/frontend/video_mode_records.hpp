#pragma once
// The video mode: its state words, the mode tables of the game's data, the console mode
// record the game builds, and the record of graphics buffer blocks that the start-up fills.
// The buffer addresses, the screen size and its scale words are the frame code's and the
// 2D drawing's (core/game_records.hpp, gfx/gfx2d_records.hpp).

#include <cstdint>

namespace game::vmode {

// The console's TV type (0 PAL, 1 NTSC, 2 MPAL) and memory size, as the boot code leaves them.
inline constexpr std::uint32_t tv_type = 0x80000300;
inline constexpr std::uint32_t tv_pal = 0;
inline constexpr std::uint32_t tv_ntsc = 1;
inline constexpr std::uint32_t tv_mpal = 2;

// State words.
inline constexpr std::uint32_t current = 0x801149F0;   // s32, -1 unset
inline constexpr std::uint32_t previous = 0x801149F4;  // s32, the mode last applied
inline constexpr std::uint32_t countdown = 0x801149F8;
inline constexpr std::uint32_t request_flag = 0x801149FC;
inline constexpr std::uint32_t dither_filter = 0x80114A00;
inline constexpr std::uint32_t render_options = 0x80103A30;  // 4 words
inline constexpr std::uint32_t render_option_count = 4;
inline constexpr std::uint32_t high_variant_option = 0x80103A34;  // selects the console-mode column
inline constexpr std::uint32_t console_mode = 0x80177690;         // u16
inline constexpr std::uint32_t mode_work = 0x801776A0;            // 80-byte console mode record
inline constexpr std::uint32_t option_byte = 0x801659BC;
inline constexpr std::uint32_t camera_word = 0x801647F8;  // 2 after every apply
inline constexpr std::uint32_t camera_word_applied = 2;

inline constexpr std::int32_t unset = -1;
inline constexpr std::uint32_t switch_frames = 20;
// The retrace applies a switch once the frame end has brought the countdown below this.
inline constexpr std::int32_t apply_below = 5;

// Mode tables of the game's data.
inline constexpr std::uint32_t count_table = 0x80114A08;  // one word per row
inline constexpr std::uint32_t table = 0x80114A10;
inline constexpr std::uint32_t row_stride = 84;
inline constexpr std::uint32_t entry_size = 28;
inline constexpr std::uint32_t options_table = 0x80114AB8;  // per mode: dither filter and the 4 render options
inline constexpr std::uint32_t options_size = 20;
inline constexpr std::uint32_t console_pick = 0x80114AF4;  // per TV class a row of 8 words
inline constexpr std::uint32_t console_pick_row = 32;
inline constexpr std::uint32_t console_pick_mode = 2;  // the low halfword of a word
inline constexpr std::uint32_t console_records = 0x8010BE20;
// Mode factors (f32): the apply's y and x, then the switch's x and y.
inline constexpr std::uint32_t apply_factor_y = 0x80114950;
inline constexpr std::uint32_t apply_factor_x = 0x80114954;
inline constexpr std::uint32_t switch_factor_x = 0x80114958;
inline constexpr std::uint32_t switch_factor_y = 0x8011495C;

// A mode table entry.
namespace entry {
inline constexpr std::uint32_t width = 0x00;
inline constexpr std::uint32_t height = 0x04;
inline constexpr std::uint32_t x_shift = 0x08;
inline constexpr std::uint32_t y_shift = 0x0C;
inline constexpr std::uint32_t h_trim = 0x10;
inline constexpr std::uint32_t v_trim = 0x14;
}  // namespace entry

// The console's 80-byte video mode record: the words the game rewrites.
namespace vi_record {
inline constexpr std::uint32_t size = 80;
inline constexpr std::uint32_t width = 0x08;
inline constexpr std::uint32_t h_start = 0x1C;  // start high halfword, end low
inline constexpr std::uint32_t x_scale = 0x20;
inline constexpr std::uint32_t field0 = 0x28;
inline constexpr std::uint32_t field1 = 0x3C;
// Offsets within a field's registers.
inline constexpr std::uint32_t origin = 0x00;
inline constexpr std::uint32_t y_scale = 0x04;
inline constexpr std::uint32_t v_start = 0x08;
}  // namespace vi_record

// The viewport floats of a view record, the first view record and the word holding the list.
namespace view {
inline constexpr std::uint32_t first = 0x80164800;
inline constexpr std::uint32_t list_head = 0x801647E0;
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t width = 0x29C;
inline constexpr std::uint32_t height = 0x2A0;
inline constexpr std::uint32_t offset_x = 0x2A4;
inline constexpr std::uint32_t offset_y = 0x2A8;
}  // namespace view

}  // namespace game::vmode

// The record of graphics buffer blocks (heap block headers; word +0 of a header is the
// block's data address).
namespace game::gfx_buffers {

inline constexpr std::uint32_t words = 8;
inline constexpr std::uint32_t ready = 0x00;
inline constexpr std::uint32_t dl_block = 0x04;
inline constexpr std::uint32_t fifo_block = 0x08;
inline constexpr std::uint32_t fb_block = 0x0C;
inline constexpr std::uint32_t spare_a = 0x10;  // freed and cleared, never set
inline constexpr std::uint32_t spare_b = 0x14;
inline constexpr std::uint32_t z_block = 0x18;
inline constexpr std::uint32_t audio_block = 0x1C;

inline constexpr std::uint32_t audio_heap = 0x80177600;
inline constexpr std::uint32_t audio_heap_size = 0x80177670;
inline constexpr std::uint32_t dl_len_a = 0x801149D4;  // commands of display-list buffer A
inline constexpr std::uint32_t dl_len_b = 0x801149D8;

}  // namespace game::gfx_buffers
