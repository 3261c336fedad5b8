#pragma once
// Words and numbers of the screen creators that their screens read back.

#include <cstdint>

namespace game::screen_creator {

// The page the item page screen shows, 1..5; its creator stores the value it is given.
inline constexpr std::uint32_t item_page_index = 0x80102A30;

// The item list's panel and the row of items its creator puts in it.
inline constexpr std::uint32_t itemlist_panel_id = 1;
inline constexpr std::uint32_t itemlist_items = 24;
inline constexpr std::uint32_t itemlist_first_item_id = 6;
inline constexpr std::uint32_t itemlist_item_handler = 0x00429880;
inline constexpr std::uint32_t itemlist_columns = 6;
inline constexpr std::uint32_t itemlist_margin_x = 0x800F62E4;  // f32, game data

}  // namespace game::screen_creator
