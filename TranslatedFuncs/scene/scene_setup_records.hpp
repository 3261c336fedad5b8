/*
 * Offsets into the world record used by the scene set-up. The level words are read to find the
 * scene's table and directory. The handle words are filled by each load and freed and zeroed on
 * the next scene change. The run-time words take the scene's counts, names, parameters and the
 * entry-9 node list. Each handle points to a word that holds the loaded data address.
 */
#pragma once
// Words of the world record that the scene set-up fills or releases: the handles of the
// scene's loaded data entries, the scene's names and parameters and its entry tables.

#include <cstdint>

namespace game::scene_setup_words {

// Level data header words.
inline constexpr std::uint32_t level_base = 0x1C;
inline constexpr std::uint32_t scene_base = 0x20;       // cartridge address of the scene's directory
inline constexpr std::uint32_t entry5_address = 0x34;
inline constexpr std::uint32_t entry12_address = 0x44;
inline constexpr std::uint32_t scene_table = 0x50;      // rebased offset table, count at +0
inline constexpr std::uint32_t directory = 0x64;        // counted offset table, count at +0
inline constexpr std::uint32_t entry5_data = 0x68;
inline constexpr std::uint32_t cell_grid = 0x6C;
inline constexpr std::uint32_t geometry = 0x70;
inline constexpr std::uint32_t counter_block = 0x7C;
inline constexpr std::uint32_t enable_block = 0x84;
inline constexpr std::uint32_t extra_list_block = 0x8C;
inline constexpr std::uint32_t entry12_data = 0x90;
inline constexpr std::uint32_t type_table = 0x94;
inline constexpr std::uint32_t effect_definitions = 0xB4;  // handle

// Handles of the loaded entries.
inline constexpr std::uint32_t directory_handle = 0xB8;
inline constexpr std::uint32_t geometry_handle = 0xBC;
inline constexpr std::uint32_t cell_grid_handle = 0xC0;
inline constexpr std::uint32_t entry5_handle = 0xC4;
inline constexpr std::uint32_t header_handle = 0xC8;
inline constexpr std::uint32_t entry6_handle = 0xCC;
inline constexpr std::uint32_t objects_handle = 0xD0;
inline constexpr std::uint32_t entry7_handle = 0xD4;
inline constexpr std::uint32_t matrix_pool_handle = 0xE8;
inline constexpr std::uint32_t paths_handle = 0xEC;
inline constexpr std::uint32_t entry9_handle = 0xF0;
inline constexpr std::uint32_t entry10_handle = 0xF4;
inline constexpr std::uint32_t extra_handle = 0xF8;
inline constexpr std::uint32_t entry11_handle = 0xFC;
inline constexpr std::uint32_t entry12_handle = 0x100;

// Run-time words.
inline constexpr std::uint32_t load_state = 0x000;
// Capacity is 800 matrices in single player and 1312 otherwise.
inline constexpr std::uint32_t matrix_pool = 0x128;
inline constexpr std::uint32_t object_array = 0x138;
inline constexpr std::uint32_t first_object = 0x13C;
inline constexpr std::uint32_t object_count = 0x140;
inline constexpr std::uint32_t loaded_cell_count = 0x15C4;
inline constexpr std::uint32_t loaded_cells = 0x15C8;   // 12 bytes each, handle at +0
inline constexpr std::uint32_t loaded_cell_size = 12;
inline constexpr std::uint32_t effect_system = 0x1BC8;
// The same offset the placed-object spawn wrapper adds to the world address.
inline constexpr std::uint32_t placed_pool = 0x12038;
inline constexpr std::uint32_t object_pool = 0x15D48;
inline constexpr std::uint32_t scene_header = 0x1CC70;
inline constexpr std::uint32_t stored_name = 0x1CC7C;    // 64 bytes
inline constexpr std::uint32_t display_name = 0x1CCBC;
inline constexpr std::uint32_t lowest_switch_height = 0x1CCFC;
inline constexpr std::uint32_t elements = 0x1CD00;
inline constexpr std::uint32_t element_count = 0x1CD04;
inline constexpr std::uint32_t timer_nodes = 0x1CD0C;
// 1 when the world's table entry has a non-zero byte at +1.
inline constexpr std::uint32_t near_box = 0x1CE34;
// Holds no_scene until the first scene index is written; a scene load releases the previous
// resources only when this is not no_scene.
inline constexpr std::uint32_t current_scene = 0x1CE38;
// Cleared when the scene index had to be clamped or no world-index entry was found; the banner
// step needs it non-zero.
inline constexpr std::uint32_t banner_pending = 0x1CE48;
inline constexpr std::uint32_t world_code = 0x1CE60;
// Each data word is the address returned by load, and each count word is copied from that data's
// word at +4.
inline constexpr std::uint32_t entry9_data = 0x1CF60;
inline constexpr std::uint32_t entry9_count = 0x1CF64;
inline constexpr std::uint32_t entry10_data = 0x1CF68;
inline constexpr std::uint32_t entry10_count = 0x1CF6C;
inline constexpr std::uint32_t entry11_data = 0x1CF70;
inline constexpr std::uint32_t entry11_count = 0x1CF74;
// Its first word is the head node, walked and emptied when the scene is released.
inline constexpr std::uint32_t entry9_nodes = 0x1CF84;  // list header
inline constexpr std::uint32_t weather_source = 0x1D144;
inline constexpr std::uint32_t weather_mode = 0x1D160;
// Copied from entry 0 of entry 12; words at +16 and +20 decide camera_grid_on.
inline constexpr std::uint32_t camera_grid = 0x1D3E8;   // six words
inline constexpr std::uint32_t camera_grid_on = 0x1D404;
inline constexpr std::uint32_t pulse = 0x1D418;
inline constexpr std::uint32_t word_1d420 = 0x1D420;

inline constexpr std::int32_t no_scene = -1;

// Node of the entry-9 list, 80 bytes.
inline constexpr std::uint32_t entry9_node_size = 80;
inline constexpr std::uint32_t entry9_node_prev = 12;
inline constexpr std::uint32_t entry9_node_next = 16;

}  // namespace game::scene_setup_words
