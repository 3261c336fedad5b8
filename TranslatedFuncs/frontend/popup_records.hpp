#pragma once
// What the small popup routines set and read: the style bits of text and choice lines, the
// key-value word list, and the game-data constants of the popup's alpha and close delay.

#include <cstdint>

#include "tween_records.hpp"

namespace game::popup {

// The popup's 20-byte local data: the opacity fade and whether the close has begun.
inline constexpr std::uint32_t data_size = 20;
inline constexpr std::uint32_t fade = 0x00;  // a one-component timed approach record
inline constexpr std::uint32_t fade_current = fade + tween::current(1);
inline constexpr std::uint32_t closing = 0x10;  // 1 after the first close request

// Game address of the popup's handler, as its objects name it.
inline constexpr std::uint32_t handler_address = 0x0041CEE4;

// Creation: remove on change and A as B, with notify on C when the creator asks for it.
inline constexpr std::uint32_t popup_style = 0x84000000;
inline constexpr std::uint32_t popup_style_c = 0x800000;
inline constexpr std::uint32_t popup_box_alpha = 0x3F;
inline constexpr std::uint32_t popup_size = 0x800F5744;  // f32 relative width and height
// The inner panel: keep flow, fit to children, centre x.
inline constexpr std::uint32_t panel_box_alpha = 0x7F;
inline constexpr std::uint32_t panel_style = 0x80402;

// The fade in on activation, and the fade-out time that is also the close delay (f32).
inline constexpr float fade_in_from = 0.01f;
inline constexpr float fade_in_to = 1.0f;
inline constexpr float fade_in_time = 0.5f;
inline constexpr float fade_rate = 1.0f;
inline constexpr std::uint32_t fade_out_time = 0x800F57D8;

// The two-choice box: its fixed texts, the x-scale of its second line (f32), and the style
// of a box that runs its routine on C and notifies on B and C.
inline constexpr std::uint32_t choice_second_line = 0x800F35A0;
inline constexpr std::uint32_t choice_first = 0x800F35A4;
inline constexpr std::uint32_t choice_second = 0x800F35A8;
inline constexpr std::uint32_t choice_line_scale_x = 0x800F5740;
inline constexpr std::uint32_t choice_box_style = 0x21800000;

// Key-value list: 8-byte entries {key, value}, ended by a key of 0.
inline constexpr std::uint32_t pair_key = 0x0;
inline constexpr std::uint32_t pair_value = 0x4;
inline constexpr std::uint32_t pair_size = 8;

// Text style of the lines a popup is filled with.
inline constexpr std::uint32_t line_text_style = 5;
inline constexpr std::uint32_t text_line_style = 0x12;
inline constexpr std::uint32_t choice_line_style = 0x8000013;
inline constexpr std::uint32_t choice_popup_style = 0x1020001;
inline constexpr std::uint32_t choice_content_style = 0x20001;
inline constexpr std::uint32_t content_at_top_style = 0x4;  // set when the content's rel_y is 0

// The colour of a choice line: three bytes red, green, blue.
inline constexpr std::uint32_t choice_colour = 0x801029EC;

// Alpha scaling: limits of the popup's and the content's box alpha, and the biases of the
// conversion to an unsigned byte (floats of the game data).
inline constexpr std::uint32_t popup_alpha_limit = 0x800F5748;
inline constexpr std::uint32_t popup_alpha_bias = 0x800F574C;
inline constexpr std::uint32_t content_alpha_limit = 0x800F5750;
inline constexpr std::uint32_t content_alpha_bias = 0x800F5754;

// The shortest close delay a popup is given when opened.
inline constexpr std::uint32_t min_close_delay = 0x800F575C;

// The message that sets a popup's close delay; its param points at the delay (f32).
inline constexpr std::uint32_t msg_set_close_delay = 31;

// `ui_push_screen` flags of a popup: it blocks the input of the screens below but leaves them shown.
inline constexpr std::uint32_t push_flags = 4;

}  // namespace game::popup
