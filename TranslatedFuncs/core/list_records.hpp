#pragma once
// The intrusive list record: five words in RDRAM naming the first and last node and where,
// inside every node, the two link words lie.

#include <cstdint>

namespace game::intrusive_list {

inline constexpr std::uint32_t head = 0x00;
inline constexpr std::uint32_t tail = 0x04;
inline constexpr std::uint32_t prev_offset = 0x08;  // s32: offset of the link toward the head
inline constexpr std::uint32_t next_offset = 0x0C;  // s32: offset of the link toward the tail
inline constexpr std::uint32_t count = 0x10;        // s32
inline constexpr std::uint32_t size = 20;

}  // namespace game::intrusive_list
