#pragma once
// The four-player set-up screen's globals: the port markers registered for drawing during a
// frame, the flag that lets the gated four-object screen show, and the button combination that
// hands every controlled contestant to the computer when it is held as the match starts.

#include <cstdint>

namespace game::setup_screen {

inline constexpr std::uint32_t marker_count = 0x80102A20;  // s32, 0..4
inline constexpr std::uint32_t markers = 0x80125E70;       // four marker objects
inline constexpr std::uint32_t marker_capacity = 4;

// s32: non-zero lets the gated four-object screen show (a port joining its own panel sets it);
// that screen leaves -1 when it was left backwards, else 0.
inline constexpr std::uint32_t ui_gate_flag = 0x801027B0;

// L, R and Z held together on the screen's controllers.
inline constexpr std::uint32_t hidden_combination = 0x2030;

// The request for the screen's text: param points at the word to receive it.
inline constexpr std::uint32_t msg_text_request = 24;

}  // namespace game::setup_screen
