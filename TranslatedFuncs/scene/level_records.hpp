#pragma once
// The world record of the current level, its collision block and the 136-byte region
// records of that block that the collision routines switch.

#include <cstdint>

#include "../world/world_records.hpp"

namespace game::level {

inline constexpr std::uint32_t world_record = game::world::record;

// Words of the level data header at the start of the world record.
namespace world {
inline constexpr std::uint32_t table54_base = 0x24;     // cartridge base of the table at +0x54
inline constexpr std::uint32_t type_data_base = 0x28;   // cartridge base of the type data table
inline constexpr std::uint32_t resource_base = 0x2C;
inline constexpr std::uint32_t table54 = 0x54;          // offset table rebased on +0x24
inline constexpr std::uint32_t type_data_table = 0x58;  // offset table rebased on +0x28
inline constexpr std::uint32_t resource_table = 0x5C;   // offset table rebased on +0x2C
inline constexpr std::uint32_t collision_block = 0x70;
inline constexpr std::uint32_t block74 = 0x74;
inline constexpr std::uint32_t world_entry_block = 0x7C;
inline constexpr std::uint32_t path_block = 0x80;
inline constexpr std::uint32_t type_id_table = 0x94;     // counted table of u16 ids
inline constexpr std::uint32_t resource_id_table = 0x98; // counted table of sorted u32 ids
inline constexpr std::uint32_t blockA0 = 0xA0;           // element size word, then elements from +8
inline constexpr std::uint32_t indexed_elements = 0xA4;  // counted table, word +0 the element size
inline constexpr std::uint32_t element_keys = 0xA8;      // counted table of sorted u32 keys
inline constexpr std::uint32_t keyed_elements = 0xAC;    // counted table parallel to the keys
inline constexpr std::uint32_t scene_name = 0x1CCBC;     // the display name, a text
}  // namespace world

// Counted table: element size word, count word, elements.
namespace counted {
inline constexpr std::uint32_t element_size = 0;
inline constexpr std::uint32_t count = 4;
inline constexpr std::uint32_t first = 8;
}  // namespace counted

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
inline constexpr std::uint32_t damage_period = 0x2C;  // f32, seconds between hits of a damaging floor
inline constexpr std::uint32_t state = 0x48;  // u32
inline constexpr std::uint32_t area_id = 0x50;        // u16
inline constexpr std::uint32_t surface_flags = 0x54;  // u32; 0x2000 of the mask 0x6000 holds a player's heading;
                                                      // its high half is the damage of a damaging floor
inline constexpr std::uint32_t area_flags = 0x56;     // u16, the low half of surface_flags: 0x2 pending id, 0x20 notice
inline constexpr std::uint32_t view_bits = 0x58;      // u16: 0x8 release, 0x20 view switch on, 0x40 off
inline constexpr std::uint32_t pending_id = 0x5C;     // u16
inline constexpr std::uint32_t notice_id = 0x5E;      // u16
inline constexpr std::uint32_t view_type_id = 0x6A;   // u16
inline constexpr std::uint32_t event_id = 0x6E;       // u16
inline constexpr std::uint32_t byte60 = 0x60;
inline constexpr std::uint32_t byte61 = 0x61;
inline constexpr std::uint32_t marks = 0x63;
inline constexpr std::uint32_t mode = 0x64;
inline constexpr std::uint32_t size = 136;
// The six values the level-record editor screen changes live.
inline constexpr std::uint32_t byte_00 = 0x00;  // u8
inline constexpr std::uint32_t byte_01 = 0x01;  // u8
inline constexpr std::uint32_t byte_02 = 0x02;  // u8
inline constexpr std::uint32_t word_08 = 0x08;  // s32, 0..2000
inline constexpr std::uint32_t float_10 = 0x10;
inline constexpr std::uint32_t float_14 = 0x14;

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
