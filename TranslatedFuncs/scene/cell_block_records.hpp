#pragma once
// The grid cells of the loaded level: the world record's loaded-cell table and model list,
// the run-time cell block the cell loader builds for each cell (cell models, cell objects,
// light volumes and a copied sub-block), and the 24-byte light record of a cell object.

#include <cstdint>

#include "../math/volume_records.hpp"

namespace game::cells {

// World-record fields.
namespace world {
inline constexpr std::uint32_t scene_entries_base = 0x20;  // cartridge address of the level directory
inline constexpr std::uint32_t scene_entries = 0x64;       // its offset table, rebased on +0x20
inline constexpr std::uint32_t element_entries_base = 0x28;
inline constexpr std::uint32_t element_entries = 0x58;     // offset table, rebased on +0x28
inline constexpr std::uint32_t scene_records_block = 0x70; // chunk 2: the scene's 32-byte records
inline constexpr std::uint32_t pickup_block = 0x84;
inline constexpr std::uint32_t extra_display_list = 0x124; // run before the sorted models; 0 none
inline constexpr std::uint32_t model_list_count = 0x10BC;  // s32
inline constexpr std::uint32_t model_list = 0x10C0;        // 64 addresses
inline constexpr std::int32_t model_list_capacity = 64;
inline constexpr std::uint32_t effect_pool = 0x1BC8;
inline constexpr std::uint32_t loaded_cell_count = 0x15C4; // s32
inline constexpr std::uint32_t loaded_cells = 0x15C8;      // 128 entries
inline constexpr std::uint32_t loaded_cell_capacity = 128;
}  // namespace world

// Scene data entry holding one offset table per cell: the cell's per-model extra entries.
inline constexpr std::uint32_t extra_tables_entry = 13;

// Loaded-cell table entry, 12 bytes.
namespace loaded {
inline constexpr std::uint32_t handle = 0x0;  // resource handle; its word +0 is the run-time block
inline constexpr std::uint32_t cell_entry = 0x4;
inline constexpr std::uint32_t column = 0x8;  // s16
inline constexpr std::uint32_t row = 0xA;     // s16
inline constexpr std::uint32_t size = 12;
}  // namespace loaded

// Cell entry of the grid block, 20 bytes: the cell's rectangle.
namespace grid_cell {
inline constexpr std::uint32_t min_x = 0x00;  // f32
inline constexpr std::uint32_t min_z = 0x04;
inline constexpr std::uint32_t max_x = 0x08;
inline constexpr std::uint32_t max_z = 0x0C;
inline constexpr std::uint32_t never_loaded = 0x10;  // s32, not 0: never loaded
inline constexpr std::uint32_t size = 20;
}  // namespace grid_cell

// Run-time cell block: a chunked block of four chunks after a 24-byte header.
namespace block {
inline constexpr std::uint32_t chunk_count = 0x00;
inline constexpr std::uint32_t chunk_offsets = 0x04;  // offset of chunk i at +4 + 4i
inline constexpr std::uint32_t end_offset = 0x14;
inline constexpr std::uint32_t header_size = 24;
inline constexpr std::uint32_t models = 0;   // cell models of both source kinds
inline constexpr std::uint32_t objects = 1;
inline constexpr std::uint32_t volumes = 2;
inline constexpr std::uint32_t sub_block = 3;
inline constexpr std::uint32_t chunks = 4;
}  // namespace block

// Chunks 0 to 2 are counted tables: element size, count, elements.
namespace table {
inline constexpr std::uint32_t element_size = 0x0;
inline constexpr std::uint32_t count = 0x4;  // s32
inline constexpr std::uint32_t first = 0x8;
}  // namespace table

// Cell model, 312 bytes.
namespace model {
inline constexpr std::uint32_t kind = 0x000;        // u8: 0 in the model list
inline constexpr std::uint32_t data_entry = 0x001;  // u8
inline constexpr std::uint32_t type_index = 0x004;  // u16
inline constexpr std::uint32_t type_record = 0x018;
inline constexpr std::uint32_t archive = 0x01C;     // cartridge address of the item archive
inline constexpr std::uint32_t cell_handle = 0x028;
inline constexpr std::uint32_t placement = 0x030;
inline constexpr std::uint32_t world_matrix = 0x070;  // f32 4x4, translation in the fourth row
inline constexpr std::uint32_t box_min = 0x108;     // f32 x 3
inline constexpr std::uint32_t box_max = 0x114;     // f32 x 3
inline constexpr std::uint32_t geometry_key = 0x120;
inline constexpr std::uint32_t flags = 0x124;       // u16
inline constexpr std::uint32_t fade = 0x12C;        // s8
inline constexpr std::uint32_t switch_id = 0x12E;   // u16
inline constexpr std::uint32_t size = 312;

inline constexpr std::uint16_t flag_sorted = 0x4;
inline constexpr std::uint16_t flag_emitter = 0x8;
inline constexpr std::uint16_t flag_no_model = 0x40;
inline constexpr std::uint16_t flag_no_collision = 0x10;
}  // namespace model

// Cell object, 464 bytes.
namespace object {
inline constexpr std::uint32_t position = 0x008;  // f32 x 3
inline constexpr std::uint32_t type_record = 0x018;
inline constexpr std::uint32_t cell_handle = 0x068;
inline constexpr std::uint32_t box_min = 0x184;
inline constexpr std::uint32_t box_max = 0x190;
inline constexpr std::uint32_t flags = 0x1A4;         // u16
inline constexpr std::uint32_t pickup_bit = 0x1A6;    // u16 index into the pick-up bits
inline constexpr std::uint32_t light = 0x1B0;         // light record
inline constexpr std::uint32_t size = 464;

inline constexpr std::uint16_t flag_hidden = 0x1;
inline constexpr std::uint16_t flag_drawable = 0x2;
inline constexpr std::uint16_t flag_sorted = 0x20;
}  // namespace object

// Light volume, 192 bytes: a level volume record read for its light.
namespace light_volume {
inline constexpr std::uint32_t intensity = volume::rec::width2;  // f32
inline constexpr std::uint32_t colour = volume::rec::params;     // f32 red, green, blue
inline constexpr std::uint32_t to_local = volume::rec::to_local;
inline constexpr std::uint32_t to_world = volume::rec::to_world;
inline constexpr std::uint32_t box_min = volume::rec::box;       // f32 x 3
inline constexpr std::uint32_t box_max = volume::rec::box + 12;  // f32 x 3
inline constexpr std::uint32_t subtracts = volume::rec::byte37;  // u8, not 0: subtracts
inline constexpr std::uint32_t kind = volume::rec::byte3b;       // u8
inline constexpr std::uint32_t size = 192;

inline constexpr std::uint8_t kind_plain = 0;
inline constexpr std::uint8_t kind_conditional = 3;  // only while the volume is enabled
}  // namespace light_volume

// Light record, 24 bytes: ambient colour, light colour (each written twice) and direction.
namespace light {
inline constexpr std::uint32_t ambient = 0x00;       // u8 red, green, blue
inline constexpr std::uint32_t ambient_copy = 0x04;
inline constexpr std::uint32_t colour = 0x08;
inline constexpr std::uint32_t colour_copy = 0x0C;
inline constexpr std::uint32_t direction = 0x10;     // s8 x, y, z
inline constexpr std::uint32_t size = 24;
}  // namespace light

// Most light volumes a point takes its light from.
inline constexpr std::int32_t volumes_at_point = 10;

}  // namespace game::cells
