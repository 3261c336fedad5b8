#pragma once
// The shake sources the camera set record keeps: eight 84-byte sources, a free list and an
// active list (list headers, links at source +0 and +4; new sources go to the front, so the
// active list's tail is the oldest source).

#include <cstdint>

#include "camera_records.hpp"

namespace game::camera_set::shakes {

inline constexpr std::uint32_t sources = 0xF20;
inline constexpr std::uint32_t source_count = 8;
inline constexpr std::uint32_t free_list = 0x11C0;
inline constexpr std::uint32_t active_list = 0x11D4;

// List header words.
inline constexpr std::uint32_t list_head = 0x00;
inline constexpr std::uint32_t list_tail = 0x04;

// The active list's head word of the one camera set (0x801647C0 + active_list).
inline constexpr std::uint32_t active_head_word = 0x80165994;

}  // namespace game::camera_set::shakes
