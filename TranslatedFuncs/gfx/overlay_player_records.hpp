#pragma once
// The fields of a player's view record that the overlay routines keep.

#include <cstdint>

namespace game::overlay_player {

inline constexpr std::uint32_t notices = 0xE9C;  // 8 words, oldest first
inline constexpr std::uint32_t notice_count = 0xEBC;
inline constexpr std::uint32_t notice_timer = 0xEC0;  // f32
inline constexpr std::uint32_t notice_hold = 0xECC;   // f32; above 0 the timer stands
inline constexpr std::uint32_t notice_capacity = 8;
inline constexpr std::uint32_t slot_list_timer = 0xEC4;  // f32
inline constexpr std::uint32_t selected_slot = 0xEC8;    // 0: none
inline constexpr std::uint32_t slot_list_text = 0xB4A;   // s8; non-zero adds the slot list's line
inline constexpr std::uint32_t selection = 0x6D8;
inline constexpr std::uint32_t view = 0x6DC;         // 0: no view
inline constexpr std::uint32_t icon_block = 0x1374;  // 5 words
inline constexpr std::uint32_t icon_block_bytes = 20;
inline constexpr std::uint32_t icon_image = 0x1374;
inline constexpr std::uint32_t icon_frame = 0x1378;  // s32; negative: no icon
inline constexpr std::uint32_t icon_last_frame = 0x137C;
inline constexpr std::uint32_t icon_loops = 0x1380;  // s32; 0 still, negative endless
inline constexpr std::uint32_t icon_blink = 0x1384;  // s32, in calls
inline constexpr std::uint32_t value = 0x6E8;        // s32, 24.8 fixed point
inline constexpr std::uint32_t item_type = 0xBBC;    // s32, -1 none
inline constexpr std::uint32_t item_timers = 0xCF8;  // 3 f32, 16 bytes apart
inline constexpr std::uint32_t item_timer_stride = 0x10;
inline constexpr std::uint32_t edge_timers = 0xE80;   // f32 left, right, top, bottom
inline constexpr std::uint32_t notice_other = 0xED8;  // another player record or 0
inline constexpr std::uint32_t notice_status_shown = 0xEDD;
inline constexpr std::uint32_t notice_status_hidden = 0xEDE;
inline constexpr std::uint32_t notice_final = 0xEDF;
inline constexpr std::uint32_t notice_panel_off = 0xEDC;
inline constexpr std::uint32_t last_item_type = 0x1388;
inline constexpr std::uint32_t item_message_timer = 0x1390;  // s16, in calls
inline constexpr std::uint32_t layout_index = 0x1398;
inline constexpr std::uint32_t text_ring_index = 0x13C4;  // 0 to 3
inline constexpr std::uint32_t text_ring = 0x13C8;        // 4 slots of 41 bytes

// Selection record.
namespace selection_record {
inline constexpr std::uint32_t highlight = 0x00;
inline constexpr std::uint32_t marker_hidden = 0x01;
inline constexpr std::uint32_t notice_flag = 0x02;
inline constexpr std::uint32_t event_flag = 0x03;
inline constexpr std::uint32_t name = 0x0A;
inline constexpr std::uint32_t team_id = 0x1B;
inline constexpr std::uint32_t frame_source = 0x24;
inline constexpr std::uint32_t second_number = 0x28;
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
