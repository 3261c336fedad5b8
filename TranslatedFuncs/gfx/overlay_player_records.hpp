#pragma once
// The fields of a player's view record that the overlay routines keep.

#include <cstdint>

namespace game::overlay_player {

inline constexpr std::uint32_t notices = 0xE9C;          // 8 words, oldest first
inline constexpr std::uint32_t notice_count = 0xEBC;
inline constexpr std::uint32_t notice_timer = 0xEC0;     // f32
inline constexpr std::uint32_t notice_hold = 0xECC;      // f32; above 0 the timer stands
inline constexpr std::uint32_t notice_capacity = 8;
inline constexpr std::uint32_t slot_list_timer = 0xEC4;  // f32
inline constexpr std::uint32_t selected_slot = 0xEC8;    // 0: none
inline constexpr std::uint32_t slot_list_text = 0xB4A;   // s8; non-zero adds the slot list's line
inline constexpr std::uint32_t selection = 0x6D8;
inline constexpr std::uint32_t view = 0x6DC;  // 0: no view
inline constexpr std::uint32_t icon_block = 0x1374;  // 5 words
inline constexpr std::uint32_t icon_block_bytes = 20;
inline constexpr std::uint32_t icon_image = 0x1374;
inline constexpr std::uint32_t icon_last_frame = 0x137C;

// Selection record.
namespace selection_record {
inline constexpr std::uint32_t event_flag = 0x03;
inline constexpr std::uint32_t alternate_icon = 0x22;
inline constexpr std::uint32_t item_icon = 0x08;
inline constexpr std::uint32_t player_id = 0x1A;
}  // namespace selection_record

// View record, floats in screen pixels.
namespace view_record {
inline constexpr std::uint32_t width = 0x29C;
inline constexpr std::uint32_t height = 0x2A0;
inline constexpr std::uint32_t x = 0x2A4;
inline constexpr std::uint32_t y = 0x2A8;
}  // namespace view_record

}  // namespace game::overlay_player
