#pragma once
// The entry selection screen's list of entries, which the screen root owns and its grid and
// cells read: the ids in display order, how many there are and the first one the grid shows.

#include <cstdint>

namespace game::entry_select {

// Address of the entry list while a selection screen exists, 0 otherwise.
inline constexpr std::uint32_t entry_list_ptr = 0x80102A14;

namespace list {
inline constexpr std::uint32_t ids = 0x00;  // s32 [25], display order
inline constexpr std::uint32_t id_slots = 25;
inline constexpr std::uint32_t count = 0x64;           // s32, valid ids
inline constexpr std::uint32_t first = 0x68;           // s32, first visible index, a multiple of 3
inline constexpr std::uint32_t cancelled = 0x6C;       // s32, 1 once the screen was left with back
inline constexpr std::uint32_t opened_current = 0x70;  // s32, the current entry when the screen opened
inline constexpr std::uint32_t size = 116;
}  // namespace list

// One grid column holds three ids; the grid shows three columns and a fourth while it scrolls.
inline constexpr std::int32_t column_ids = 3;
inline constexpr std::int32_t window_ids = 9;

// The grid's cells have ids 10..21, row by row; the slot k = 3 * column + row is the cell that
// shows list index first + k.
inline constexpr std::uint32_t first_cell_id = 10;
inline constexpr std::uint32_t cell_count = 12;
inline constexpr std::uint32_t cell_of_slot(std::uint32_t k) { return first_cell_id + k / 3 + 4 * (k % 3); }
inline constexpr std::uint32_t slot_of_cell(std::uint32_t id) {
    const std::uint32_t n = id - first_cell_id;
    return 3 * (n % 4) + n / 4;
}

// Screen message: fill the list again and show it.
inline constexpr std::uint32_t msg_refresh = 26;
// Cell message: show the entry whose id is the first argument.
inline constexpr std::uint32_t msg_show_entry = 200;

}  // namespace game::entry_select
