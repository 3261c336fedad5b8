#pragma once
// The text ticker: its creation block, its 40-byte local data, the messages it exchanges and
// the game-data constants of its fades, timings and inline images.

#include <cstdint>

namespace game::ticker {

// Game address of the ticker's handler, as its objects name it.
inline constexpr std::uint32_t handler_address = 0x0041B3FC;

// The creation block, built on the creator's stack and copied to the start of the data.
inline constexpr std::uint32_t block_size = 12;

// Local data (in the object's inline area).
inline constexpr std::uint32_t data_size = 40;
inline constexpr std::uint32_t source = 0x00;      // asked for text with message 24, 0 none
inline constexpr std::uint32_t partner_id = 0x04;  // searched on activation
inline constexpr std::uint32_t delay = 0x08;       // f32 timer on activation and on stop
inline constexpr std::uint32_t active = 0x0C;      // 1 while a text is shown
inline constexpr std::uint32_t fading = 0x10;      // 1 while the current line fades out
inline constexpr std::uint32_t text_buffer = 0x14;  // owned copy of the text; word +0 its characters
inline constexpr std::uint32_t position = 0x1C;    // where the next line starts in the copy
inline constexpr std::uint32_t line_container = 0x20;
inline constexpr std::uint32_t partner = 0x24;  // 0 none

// Messages of the ticker besides the framework's.
inline constexpr std::uint32_t msg_text_request = 24;  // to the source: param points at a word to fill
inline constexpr std::uint32_t msg_next_line = 27;
inline constexpr std::uint32_t msg_set_text = 29;  // param: the text
inline constexpr std::uint32_t msg_stop = 30;

// Creation and layout.
inline constexpr std::uint32_t default_delay = 0x800F5704;  // f32, for a negative delay
inline constexpr std::uint32_t ticker_rel_xy = 0x800F56B8;  // word stored as both rel_x and rel_y
inline constexpr std::uint32_t text_style = 6;
inline constexpr std::uint32_t ticker_style = 0x400000;
inline constexpr float rel_w = 0.9f;
inline constexpr float rel_h = 0.1f;
inline constexpr std::uint32_t container_style = 0x40C;  // fit to children, align right, centre y
inline constexpr std::uint32_t run_style = 0x24;         // right of previous, centre y
inline constexpr std::uint32_t image_style = 0x2024;

// Fades and timings (f32).
inline constexpr std::uint32_t fade_in_rate = 0x800F56BC;
inline constexpr std::uint32_t fade_out_rate = 0x800F56C0;
inline constexpr std::uint32_t opacity_ceiling = 0x800F56C4;
inline constexpr std::uint32_t partner_opacity_ceiling = 0x800F56C8;
inline constexpr std::uint32_t line_time = 0x800F56E0;
inline constexpr std::uint32_t partner_stop_opacity = 0x800F56E4;
inline constexpr std::uint32_t fade_out_time = 0x800F56E8;

// Inline images: frames of one image, their relative size (f32) and the width factor (f64)
// of the wide frame.
inline constexpr std::uint32_t markup_image = 3360;
inline constexpr std::uint32_t image_rel_w = 0x800F56CC;
inline constexpr std::uint32_t image_rel_h = 0x800F56D0;
inline constexpr std::uint32_t wide_frame_factor = 0x800F56D8;
inline constexpr std::uint32_t wide_frame = 8;

// The markup sequences after a tab, tried in this order, and the frames they show.
struct Markup {
    std::uint32_t text;
    std::uint32_t frame;
};
inline constexpr Markup markups[] = {{0x800F5610, 0}, {0x800F5614, 1}, {0x800F5618, 3},
                                     {0x800F5620, 6}, {0x800F5628, 7}, {0x800F5630, 8}};

inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t newline = 10;

}  // namespace game::ticker
