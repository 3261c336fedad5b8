#pragma once
// Records of the pose builder: the model's node table (sub-chunk 4 of the pair's first
// item) and the node context that the builder keeps for its whole call and hands to the
// object's node routine for every node.

#include <cstdint>

namespace game::pose {

// A model has at most this many nodes: the builder's float matrix array holds one each.
inline constexpr std::uint32_t max_nodes = 128;

inline constexpr std::uint32_t node_table_chunk = 4;
inline constexpr std::uint32_t marker_table_chunk = 2;

// Node table: record stride, node count, then the records (ModelPartBox).
namespace node_table {
inline constexpr std::uint32_t stride = 0x00;
inline constexpr std::uint32_t count = 0x04;
inline constexpr std::uint32_t first = 0x08;
}  // namespace node_table

// The fields of a node record that the pose reads.
namespace node {
inline constexpr std::uint32_t parent = 0x64;  // s8, -1: child of the object
inline constexpr std::uint32_t flags = 0x65;   // u8
inline constexpr std::uint32_t bytes_read = 0x66;
}  // namespace node

// Marker point table: record size, count, records.
namespace marker_table {
inline constexpr std::uint32_t count = 0x04;
inline constexpr std::uint32_t first = 0x08;
}  // namespace marker_table

// Node context.
namespace context {
inline constexpr std::uint32_t node_record = 0x00;
inline constexpr std::uint32_t node_index = 0x04;
inline constexpr std::uint32_t object = 0x08;
inline constexpr std::uint32_t matrix_block = 0x0C;
inline constexpr std::uint32_t matrix_array = 0x10;
inline constexpr std::uint32_t node_table = 0x14;
inline constexpr std::uint32_t pair_data = 0x18;
inline constexpr std::uint32_t caller_word = 0x1C;
inline constexpr std::uint32_t current_track = 0x20;
inline constexpr std::uint32_t previous_track = 0x24;
inline constexpr std::uint32_t current_sample = 0x28;   // 36-byte frame locator record
inline constexpr std::uint32_t previous_sample = 0x4C;  // the same
inline constexpr std::uint32_t root_flag = 0x70;
inline constexpr std::uint32_t previous_active = 0x74;
inline constexpr std::uint32_t spherical_keys = 0x78;
inline constexpr std::uint32_t local_matrix = 0x80;       // 16 floats
inline constexpr std::uint32_t position = 0xC0;           // 3 floats, blended
inline constexpr std::uint32_t current_position = 0xD0;   // 3 floats
inline constexpr std::uint32_t previous_position = 0xE0;  // 3 floats
inline constexpr std::uint32_t rotation = 0xF0;           // quaternion, blended
inline constexpr std::uint32_t current_rotation = 0x100;  // quaternion
inline constexpr std::uint32_t previous_rotation = 0x110; // quaternion
inline constexpr std::uint32_t output_scale = 0x120;      // 3 floats
inline constexpr std::uint32_t size = 0x130;
}  // namespace context

}  // namespace game::pose
