#pragma once
// What the small popup routines set and read: the style bits of text and choice lines, the
// key-value word list, and the game-data constants of the popup's alpha and close delay.

#include <cstdint>

namespace game::popup {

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
