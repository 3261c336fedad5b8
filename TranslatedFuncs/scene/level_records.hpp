#pragma once
// The world record of the current level, its collision block and the 136-byte region
// records of that block that the collision routines switch.

#include <cstdint>

#include "../world/world_records.hpp"

namespace game::level {

inline constexpr std::uint32_t world_record = game::world::record;

namespace world {
inline constexpr std::uint32_t collision_block = 0x70;
inline constexpr std::uint32_t path_block = 0x80;
}  // namespace world

// A path of the path block: a chunked block whose entry 0 is the step list and whose entry 1
// is the node table (a node size word, then the nodes from +8).
namespace path {
inline constexpr std::uint32_t steps = 0;
inline constexpr std::uint32_t nodes = 1;
inline constexpr std::uint32_t node_size = 0;
inline constexpr std::uint32_t first_node = 8;
}  // namespace path

// Chunks of the collision block.
namespace collision_block {
inline constexpr std::uint32_t region_records = 0;
inline constexpr std::uint32_t triangles = 2;
inline constexpr std::uint32_t cells = 3;
inline constexpr std::uint32_t chunk_header = 8;  // bytes ahead of the records of a chunk
}  // namespace collision_block

// Region record, 136 bytes.
namespace region {
inline constexpr std::uint32_t level = 0x20;  // f32
inline constexpr std::uint32_t state = 0x48;  // u32
inline constexpr std::uint32_t byte60 = 0x60;
inline constexpr std::uint32_t byte61 = 0x61;
inline constexpr std::uint32_t marks = 0x63;
inline constexpr std::uint32_t mode = 0x64;
inline constexpr std::uint32_t size = 136;

inline constexpr std::uint32_t state_on = 0x00000001;
inline constexpr std::uint32_t state_4000 = 0x00004000;
inline constexpr std::uint32_t state_40000 = 0x00040000;
inline constexpr std::uint32_t state_80000 = 0x00080000;
inline constexpr std::uint8_t mark_on = 0x02;
inline constexpr std::uint8_t mode_on = 2;
}  // namespace region

// Cell table (chunk 3): the signed count at +4, then 20-byte cells.
namespace cell {
inline constexpr std::uint32_t count = 0x04;
inline constexpr std::uint32_t first = 0x08;
inline constexpr std::uint32_t min_x = 0x00;
inline constexpr std::uint32_t min_z = 0x04;
inline constexpr std::uint32_t max_x = 0x08;
inline constexpr std::uint32_t max_z = 0x0C;
inline constexpr std::uint32_t triangles = 0x10;
inline constexpr std::uint32_t size = 20;
}  // namespace cell

}  // namespace game::level
