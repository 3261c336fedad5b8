#pragma once
// The level's navigation graph holder at 0x8015ABD0 (level data, read only here): node,
// link and node-pair arrays whose first word is the element size, elements from +8.

#include <cstdint>

namespace game::nav_graph {

inline constexpr std::uint32_t holder = 0x8015ABD0;
inline constexpr std::uint32_t nodes = 0x00;
inline constexpr std::uint32_t node_count = 0x04;  // s32, 0: the level has no graph
inline constexpr std::uint32_t links = 0x08;
inline constexpr std::uint32_t pair_table = 0x10;  // one byte per (row, column) node pair

// Arrays: element size, then elements.
inline constexpr std::uint32_t element_size = 0x0;
inline constexpr std::uint32_t elements = 0x8;

namespace node {
inline constexpr std::uint32_t position = 0x00;    // f32 x, y, z
inline constexpr std::uint32_t flags = 0x0C;       // u16
inline constexpr std::uint32_t link_slots = 0x10;  // u16 x16, 1-based link numbers, 0 empty
inline constexpr std::uint32_t link_slot_count = 16;
}  // namespace node

namespace link {
inline constexpr std::uint32_t node_a = 0x0;  // u16
inline constexpr std::uint32_t node_b = 0x2;  // u16
inline constexpr std::uint32_t kind = 0x4;    // u8
}  // namespace link

inline constexpr std::uint32_t neighbour_capacity = 64;

}  // namespace game::nav_graph
