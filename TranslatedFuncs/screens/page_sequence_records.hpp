#pragma once
// The page sequence screen and its two page kinds: the page table and page records of the
// cartridge, the parameter block a page is created with, and the local data of each object.

#include <cstdint>

namespace game::page_sequence {

// Pointers to page records, ended by 0.
inline constexpr std::uint32_t scr_page_table = 0x00414CB0;
// 1: every page keeps its entries in table order; 0: entries after the fixed prefix shuffle.
inline constexpr std::uint32_t ui_page_order_fixed = 0x80102A50;
// Held at opening on any controller: the table order for the whole run.
inline constexpr std::uint32_t order_fixed_button = 0x0020;

// Page record, 20 bytes.
namespace page_rec {
inline constexpr std::uint32_t entries = 0x00;       // pointers to texts, ended by 0
inline constexpr std::uint32_t fixed_prefix = 0x04;  // s32: entries 0..k keep their place
inline constexpr std::uint32_t entry_time = 0x08;    // f32
inline constexpr std::uint32_t scale_word = 0x0C;    // non-zero: entry time grows with the text
inline constexpr std::uint32_t kind = 0x10;          // 0 scrolling, 1 entry by entry
inline constexpr std::uint32_t size = 20;
inline constexpr std::uint32_t kind_scrolling = 0;
inline constexpr std::uint32_t kind_entry_by_entry = 1;
}  // namespace page_rec

// `scr_page_params`, 28 bytes: built by the sequence, copied by the page on message 1.
namespace params {
inline constexpr std::uint32_t owner_message = 0x00;
inline constexpr std::uint32_t owner = 0x04;
inline constexpr std::uint32_t fixed_prefix = 0x08;
inline constexpr std::uint32_t entry_time = 0x0C;
inline constexpr std::uint32_t scale_word = 0x10;
inline constexpr std::uint32_t entries = 0x14;
inline constexpr std::uint32_t count = 0x18;
inline constexpr std::uint32_t size = 28;
}  // namespace params

// The sequence screen's local data, 12 bytes.
namespace sequence_local {
inline constexpr std::uint32_t skip_allowed = 0x00;
inline constexpr std::uint32_t next_page = 0x04;
inline constexpr std::uint32_t last_page = 0x08;  // -1 for an empty table
inline constexpr std::uint32_t size = 12;
}  // namespace sequence_local

// The message a page sends its owner when it closes, and the one that builds the next page
// or shows the next entry.
inline constexpr std::uint32_t next_message = 27;

// The scrolling page's local data, 44 bytes (the parameter block first).
namespace scroll_local {
inline constexpr std::uint32_t position = 0x1C;   // f32, top of the first visible row in page heights
inline constexpr std::uint32_t first_row = 0x20;  // display-order index of the first visible row
inline constexpr std::uint32_t columns = 0x24;    // first column object
inline constexpr std::uint32_t order = 0x28;      // 16-bit display-order slots
inline constexpr std::uint32_t size = 44;
}  // namespace scroll_local

// The entry-by-entry page's local data, 64 bytes (the parameter block first).
namespace entry_page_local {
inline constexpr std::uint32_t next_entry = 0x1C;
inline constexpr std::uint32_t order = 0x24;
inline constexpr std::uint32_t timer_message = 0x28;  // 27, 3 or 0 none
inline constexpr std::uint32_t fade = 0x2C;           // fade record
inline constexpr std::uint32_t has_heading = 0x3C;
inline constexpr std::uint32_t size = 64;
}  // namespace entry_page_local

// `scr_entry_params`, 12 bytes: what an entry is created with.
namespace entry_params {
inline constexpr std::uint32_t text = 0x00;
inline constexpr std::uint32_t time = 0x04;  // f32; the entry writes back its final time
inline constexpr std::uint32_t scale_word = 0x08;
inline constexpr std::uint32_t size = 12;
}  // namespace entry_params

// An entry's local data, 44 bytes.
namespace entry_local {
inline constexpr std::uint32_t columns = 0x00;
inline constexpr std::uint32_t timer_message = 0x04;
inline constexpr std::uint32_t fade = 0x08;  // fade record
inline constexpr std::uint32_t text = 0x18;
inline constexpr std::uint32_t time = 0x1C;  // f32
inline constexpr std::uint32_t scale_word = 0x20;
inline constexpr std::uint32_t fade_in = 0x24;   // f32
inline constexpr std::uint32_t fade_out = 0x28;  // f32
inline constexpr std::uint32_t size = 44;
}  // namespace entry_local

// The heading's local data, 56 bytes.
namespace heading_local {
inline constexpr std::uint32_t columns = 0x00;
inline constexpr std::uint32_t timer_message = 0x04;
inline constexpr std::uint32_t position = 0x08;  // fade record of the y position
inline constexpr std::uint32_t placed = 0x18;    // 1 once the start position is set
inline constexpr std::uint32_t moving = 0x1C;
inline constexpr std::uint32_t fade = 0x20;       // fade record
inline constexpr std::uint32_t tallest = 0x30;    // f32
inline constexpr std::uint32_t underline = 0x34;  // f32, 0 = none
inline constexpr std::uint32_t size = 56;
}  // namespace heading_local

// Fade record {start, current, target, time left}.
namespace fade {
inline constexpr std::uint32_t current = 0x04;
inline constexpr std::uint32_t size = 16;
}  // namespace fade

// The three text columns every page shows a row in.
inline constexpr std::uint32_t column_text_bytes = 2001;
inline constexpr std::uint32_t column_text_style = 6;
inline constexpr std::uint32_t second_column_style = 0x2;
inline constexpr std::uint32_t third_column_style = 0x8;

}  // namespace game::page_sequence
