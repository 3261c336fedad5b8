#pragma once
// The two-way list {head, tail, count} with nodes {previous, next}, and the node pool made
// of a free and a used list.

#include <cstdint>

namespace game::two_way_list {

inline constexpr std::uint32_t head = 0x00;
inline constexpr std::uint32_t tail = 0x04;
inline constexpr std::uint32_t count = 0x08;  // s32
inline constexpr std::uint32_t size = 12;

namespace node {
inline constexpr std::uint32_t prev = 0x00;
inline constexpr std::uint32_t next = 0x04;
}  // namespace node

namespace pool {
inline constexpr std::uint32_t free_list = 0x00;
inline constexpr std::uint32_t used_list = 0x0C;
inline constexpr std::uint32_t size = 24;
}  // namespace pool

}  // namespace game::two_way_list
