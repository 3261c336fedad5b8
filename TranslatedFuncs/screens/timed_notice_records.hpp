#pragma once
// The timed notice screen's one global: whether the notice has been closed once since power-on.

#include <cstdint>

namespace game::timed_notice {

inline constexpr std::uint32_t ui_notice_seen = 0x80102A90;  // s32, 1 once the notice has closed

}  // namespace game::timed_notice
