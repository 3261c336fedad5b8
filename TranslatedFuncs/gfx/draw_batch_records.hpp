#pragma once
// The draw batch and the material-sorted trees: the batch of instances of one model, the
// pools of sort nodes and draw items, and the two trees with their key-ordered lists
// (tree 0 for opaque materials, tree 1 for blended ones).

#include <cstdint>

namespace game::draw_batch {

inline constexpr std::uint32_t model = 0x801372B0;     // u32: model handle of the batch
inline constexpr std::uint32_t selector = 0x80133200;  // u32: frame-selector word of the batch
inline constexpr std::uint32_t count = 0x80133210;     // s32
inline constexpr std::uint32_t entries = 0x80133220;
inline constexpr std::int32_t capacity = 32;

inline constexpr std::uint32_t node_count = 0x801372D0;  // s32
inline constexpr std::uint32_t nodes = 0x801372E0;
inline constexpr std::int32_t node_capacity = 120;

inline constexpr std::uint32_t item_count = 0x80133420;  // s32
inline constexpr std::uint32_t items = 0x80133430;
inline constexpr std::int32_t item_capacity = 500;

inline constexpr std::uint32_t opaque_root = 0x801331E0;
inline constexpr std::uint32_t blended_root = 0x801331F0;
inline constexpr std::uint32_t opaque_list = 0x80138210;   // first node in key order
inline constexpr std::uint32_t blended_list = 0x80138220;

namespace entry {
inline constexpr std::uint32_t size = 16;
inline constexpr std::uint32_t matrix = 0x0;         // matrix address, or segment 1 base
inline constexpr std::uint32_t lights = 0x4;
inline constexpr std::uint32_t segment2_base = 0x8;
inline constexpr std::uint32_t segment1_flag = 0xC;  // non-zero: matrix word loaded as segment 1
}  // namespace entry

namespace node {
inline constexpr std::uint32_t size = 32;
inline constexpr std::uint32_t key = 0x00;  // sort id << 8 | selector byte, compared unsigned
inline constexpr std::uint32_t selector_byte = 0x03;
inline constexpr std::uint32_t material = 0x04;
inline constexpr std::uint32_t first_item = 0x08;
inline constexpr std::uint32_t last_item = 0x0C;
inline constexpr std::uint32_t previous = 0x10;
inline constexpr std::uint32_t next = 0x14;
inline constexpr std::uint32_t left = 0x18;   // keys below
inline constexpr std::uint32_t right = 0x1C;  // keys equal or above
}  // namespace node

namespace item {
inline constexpr std::uint32_t size = 32;
inline constexpr std::uint32_t display_list = 0x00;
inline constexpr std::uint32_t matrix = 0x04;
inline constexpr std::uint32_t lights = 0x08;
inline constexpr std::uint32_t segment2_base = 0x0C;
inline constexpr std::uint32_t scale_s = 0x10;  // u16
inline constexpr std::uint32_t scale_t = 0x12;  // u16
inline constexpr std::uint32_t segment1_flag = 0x14;
inline constexpr std::uint32_t next = 0x1C;
}  // namespace item

}  // namespace game::draw_batch
