#pragma once
// The message numbers front-end objects exchange and the small records some of them point at.

#include <cstdint>

namespace game::uimsg {

inline constexpr std::uint32_t create = 1;
inline constexpr std::uint32_t activate = 2;
inline constexpr std::uint32_t changed = 3;
inline constexpr std::uint32_t destroy = 4;
inline constexpr std::uint32_t tick = 5;          // param: address of the elapsed time (f32)
inline constexpr std::uint32_t layout = 6;
inline constexpr std::uint32_t draw = 7;
inline constexpr std::uint32_t button_down = 8;   // param: the button bit; extra: {buttons, port}
inline constexpr std::uint32_t button_up = 9;
inline constexpr std::uint32_t focus_gained = 10; // param: entry direction or the focus argument
inline constexpr std::uint32_t focus_lost = 11;
inline constexpr std::uint32_t timer_expired = 12;
inline constexpr std::uint32_t forward_before = 13;  // param: {msg, param, extra}; extra: the object
inline constexpr std::uint32_t forward_after = 14;
inline constexpr std::uint32_t action_a = 17;     // param: the port
inline constexpr std::uint32_t action_b = 18;
inline constexpr std::uint32_t action_c = 19;
inline constexpr std::uint32_t navigate_up = 20;  // param: the port
inline constexpr std::uint32_t navigate_down = 21;
inline constexpr std::uint32_t navigate_left = 22;
inline constexpr std::uint32_t navigate_right = 23;

// The record {msg, param, extra} a forwarded message points at.
inline constexpr std::uint32_t wrapped_msg = 0x0;
inline constexpr std::uint32_t wrapped_param = 0x4;
inline constexpr std::uint32_t wrapped_extra = 0x8;
inline constexpr std::uint32_t wrapped_size = 12;

// The record {buttons now, port} that messages 8 and 9 point at.
inline constexpr std::uint32_t buttons_now = 0x0;
inline constexpr std::uint32_t buttons_port = 0x4;
inline constexpr std::uint32_t buttons_size = 8;

}  // namespace game::uimsg
