#pragma once
// The queue of highlight boxes drawn over a screen once per frame, and the per-port slots in
// which widgets keep their state for the port being served.

#include <cstdint>

namespace game::ui_boxes {

inline constexpr std::uint32_t count = 0x80102794;  // s32, 0..10
inline constexpr std::uint32_t queue = 0x80125720;  // entries in queueing order
inline constexpr std::int32_t max_boxes = 10;

// A queued box.
namespace box {
inline constexpr std::uint32_t rect = 0x00;      // f32 x, y, w, h
inline constexpr std::uint32_t tint = 0x10;      // 3 bytes, zero when none was given
inline constexpr std::uint32_t image = 0x14;     // 0: the four-band frame instead
inline constexpr std::uint32_t frame = 0x18;     // f32 image frame number
inline constexpr std::uint32_t opacity = 0x1C;   // f32
inline constexpr std::uint32_t has_tint = 0x20;  // 1 when a tint was given
inline constexpr std::uint32_t size = 36;
}  // namespace box

constexpr std::uint32_t box_at(std::int32_t index) { return queue + box::size * static_cast<std::uint32_t>(index); }

// The four-band frame: one image per band, the tint of every band and the band thickness
// factor (f32 game data, scaled by the screen factors).
inline constexpr std::uint32_t frame_top_image = 3381;
inline constexpr std::uint32_t frame_bottom_image = 3382;
inline constexpr std::uint32_t frame_left_image = 3383;
inline constexpr std::uint32_t frame_right_image = 3384;
inline constexpr std::uint32_t frame_tint = 0x801029F8;
inline constexpr std::uint32_t frame_band_factor = 0x800F5034;

}  // namespace game::ui_boxes

namespace game::ui_slots {

inline constexpr std::uint32_t index = 0x80102790;  // s32, the port being served
inline constexpr std::uint32_t block = 0x801256D0;  // cleared as a whole
inline constexpr std::uint32_t block_bytes = 80;
inline constexpr std::uint32_t first = 0x801256E0;  // slot 0
inline constexpr std::uint32_t slot_bytes = 16;

}  // namespace game::ui_slots
