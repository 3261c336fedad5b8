#pragma once
// What the world drawing passes read and write beside the cell records: world-record
// fields, the grid block, the type records of cell models and objects, the large record
// that owns a camera, and the prebuilt static list.

#include <cstdint>

#include "../state/game_state_records.hpp"

namespace game::world_pass {

namespace world {
inline constexpr std::uint32_t cell_data_base = 0x34;     // base of the cell data entries
inline constexpr std::uint32_t cell_data_table = 0x68;    // offset table rebased on +0x34
inline constexpr std::uint32_t grid_block = 0x6C;         // chunk 0 columns, 2 rows, 4 cell entries
inline constexpr std::uint32_t static_list_data = 0x8C;
inline constexpr std::uint32_t type_id_table = 0x94;      // count at +4, u16 ids from +8
inline constexpr std::uint32_t static_list_handle = 0xF8;
inline constexpr std::uint32_t solid_sublist = 0x120;     // this frame's deferred sub-lists, 0 until built
inline constexpr std::uint32_t sorted_sublist = 0x124;
inline constexpr std::uint32_t emitters = 0xB4C;          // 64 addresses
inline constexpr std::uint32_t emitter_count = 0xC4C;
inline constexpr std::uint32_t lowest_switch_height = 0x1CCFC;  // f32
inline constexpr std::uint32_t camera_cell = 0x1D18C;
inline constexpr std::uint32_t camera_cell_loaded = 0x1D400;
inline constexpr std::uint32_t countdown = 0x1D408;       // f32
inline constexpr std::uint32_t pulse = 0x1D418;           // f32
inline constexpr std::uint32_t pulse_anchor = 0x1D41C;
}  // namespace world

inline constexpr std::uint32_t list_capacity = 64;  // emitter list and model list

// Grid block chunks.
namespace grid {
inline constexpr std::uint32_t columns_chunk = 0;
inline constexpr std::uint32_t rows_chunk = 2;
inline constexpr std::uint32_t entries_chunk = 4;
inline constexpr std::uint32_t count = 4;          // word of the columns and rows chunks
inline constexpr std::uint32_t first_entry = 8;
}  // namespace grid

// Type record of a cell model or object.
namespace element_type {
inline constexpr std::uint32_t kind = 0x0;
inline constexpr std::uint32_t kind_bits = 0x4;
inline constexpr std::uint32_t event_bits = 0x18;
inline constexpr std::uint32_t shown = 0x100;
inline constexpr std::uint32_t always_shown = 0x200;
inline constexpr std::uint32_t switchable = 0x1000;
inline constexpr std::uint32_t never_drawn = 0x2000000;
inline constexpr std::uint32_t event_when_hidden = 0x4;
inline constexpr std::uint32_t pulse_anchor_kind = 12;
}  // namespace element_type

// Large record: the player-side record that owns a camera.
namespace large {
inline constexpr std::uint32_t shown_ids = 0xBD8;    // bits 0-14: switch ids 60-74
inline constexpr std::uint32_t switch_bits = 0xBDC;  // 10 words for switch ids 5001-5449
inline constexpr std::uint32_t view_flags = 0xCE8;
inline constexpr std::uint32_t countdown_hold = 0xECC;  // f32
inline constexpr std::uint32_t clip_ratio_one = 0x100;
}  // namespace large

// Prebuilt static list: a chunked block of three chunks (kept handles, deferred models,
// the baked display list).
namespace static_list {
inline constexpr std::uint32_t chunk_count = 3;
inline constexpr std::uint32_t header_size = 24;
inline constexpr std::uint32_t handles_chunk = 0;
inline constexpr std::uint32_t deferred_chunk = 1;
inline constexpr std::uint32_t commands_chunk = 2;
inline constexpr std::uint32_t handle_capacity = 3000;  // words, the closing 0 included
inline constexpr std::uint32_t deferred_capacity = 512;
}  // namespace static_list

// Game words read or written by the passes.
inline constexpr std::uint32_t mode_word = game_state::state_mode;
inline constexpr std::uint32_t per_cell_always = 0x80104EF0;
inline constexpr std::uint32_t keep_model_entries = 0x80104E70;  // 0: refresh each drawn model
inline constexpr std::uint32_t frame_time = 0x80104E78;          // f32

}  // namespace game::world_pass
