#pragma once
// The feature list and its item page: the panel object of the list, the page the list's action
// items ask for, and the pair list the page's 28-byte table entry names.

#include <cstdint>

namespace game::item_list {

inline constexpr std::uint32_t ui_item_list_panel = 0x80102A34;  // the list's panel object
inline constexpr std::uint32_t ui_item_page_index = 0x80102A30;  // s32, the page 1..5 to open

inline constexpr std::uint32_t item_count = 24;  // one per bit 0..23
inline constexpr std::uint32_t first_item_id = 6;

// The page's entry in the 28-byte table: the address of its {id, text} pairs, ended by id -1.
inline constexpr std::uint32_t page_pairs = 0x18;
inline constexpr std::uint32_t pair_id = 0x0;
inline constexpr std::uint32_t pair_text = 0x4;
inline constexpr std::uint32_t pair_size = 8;
inline constexpr std::int32_t pairs_end = -1;

}  // namespace game::item_list
