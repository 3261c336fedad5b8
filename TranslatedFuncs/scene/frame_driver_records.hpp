#pragma once
// What the scene's frame driver reads and writes besides the object lists: the world
// record's transition, cell and clock fields, the globals of the frame and the cartridge
// constants and tables it consults.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"

namespace game::frame_driver {

// World record fields.
namespace world {
inline constexpr std::uint32_t deferred_start_a = 0x120;
inline constexpr std::uint32_t deferred_start_b = 0x124;
inline constexpr std::uint32_t matrix_pool = 0x128;
inline constexpr std::uint32_t cell_base = 0x34;
inline constexpr std::uint32_t camera_cell_base = 0x44;
inline constexpr std::uint32_t cell_data = 0x68;
inline constexpr std::uint32_t grid = 0x6C;
inline constexpr std::uint32_t camera_cell_data = 0x90;
inline constexpr std::uint32_t emitter_list = 0xB4C;
inline constexpr std::uint32_t emitter_count = 0xC4C;
inline constexpr std::uint32_t kind1_cursor = 0xF58;
inline constexpr std::uint32_t model_count = 0x10BC;
inline constexpr std::uint32_t previous_cell_count = 0x15C0;
inline constexpr std::uint32_t cell_count = 0x15C4;
inline constexpr std::uint32_t loaded_cells = 0x15C8;  // 128 entries of 12 bytes
inline constexpr std::uint32_t effect_pool = 0x1BC8;
inline constexpr std::uint32_t placed_objects = 0x12038;
inline constexpr std::uint32_t object_pool = 0x15D48;
inline constexpr std::uint32_t scene_name = 0x1CCBC;
inline constexpr std::uint32_t emitter_accumulator = 0x1CD08;  // f32
inline constexpr std::uint32_t near_box_flag = 0x1CE34;
inline constexpr std::uint32_t fade_kind = 0x1CE3C;
inline constexpr std::uint32_t transition_state = 0x1CE40;
inline constexpr std::uint32_t fade_level = 0x1CE44;  // f32
inline constexpr std::uint32_t request_found = 0x1CE48;
inline constexpr std::uint32_t index_entry = 0x1CE4C;  // 20 bytes
inline constexpr std::uint32_t index_entry_scene = 0x1CE5C;  // s16 inside the entry
inline constexpr std::uint32_t loaded_request = 0x1CE60;
inline constexpr std::uint32_t requested_id = 0x1CE64;
inline constexpr std::uint32_t state_word_c4 = 0x1CE78;
inline constexpr std::uint32_t state_word_c8 = 0x1CE7C;
inline constexpr std::uint32_t camera_cell_handle = 0x1D188;
inline constexpr std::uint32_t camera_cell_record = 0x1D18C;
inline constexpr std::uint32_t camera_cell_origin = 0x1D3E8;  // f32 x, z
inline constexpr std::uint32_t camera_cell_size = 0x1D3F0;    // f32 x, z
inline constexpr std::uint32_t countdown = 0x1D408;           // f32
inline constexpr std::uint32_t camera_cell_loaded = 0x1D400;
inline constexpr std::uint32_t camera_cell_grid = 0x1D404;
inline constexpr std::uint32_t clock = 0x1D414;  // f32
}  // namespace world

// Loaded-cell entry: resource handle, cell entry, s16 column and row.
namespace loaded_cell {
inline constexpr std::uint32_t size = 12;
inline constexpr std::uint32_t handle = 0;
inline constexpr std::uint32_t entry = 4;
inline constexpr std::uint32_t column = 8;
inline constexpr std::uint32_t row = 0xA;
inline constexpr std::int32_t capacity = 128;
}  // namespace loaded_cell

// Grid block chunks and the 20-byte cell entry.
namespace grid {
inline constexpr std::uint32_t column_min = 0;  // {word, count, f32 x count}
inline constexpr std::uint32_t column_max = 1;  // {two words, f32 x count}
inline constexpr std::uint32_t row_min = 2;
inline constexpr std::uint32_t row_max = 3;
inline constexpr std::uint32_t cells = 4;       // {two words, cells}
inline constexpr std::uint32_t count_word = 4;
inline constexpr std::uint32_t values = 8;
inline constexpr std::uint32_t cell_size = 20;
inline constexpr std::uint32_t cell_min_x = 0x0;
inline constexpr std::uint32_t cell_min_z = 0x4;
inline constexpr std::uint32_t cell_max_x = 0x8;
inline constexpr std::uint32_t cell_max_z = 0xC;
inline constexpr std::uint32_t cell_never_streamed = 0x10;
}  // namespace grid

// Cell data: chunk 0 the cell models, chunk 1 the cell objects, each {word, count, records}.
namespace cell_data {
inline constexpr std::uint32_t models = 0;
inline constexpr std::uint32_t objects = 1;
inline constexpr std::uint32_t count_word = 4;
inline constexpr std::uint32_t first = 8;
inline constexpr std::uint32_t model_size = 312;
inline constexpr std::uint32_t model_type = 0x18;
inline constexpr std::uint32_t model_box = 0x108;
inline constexpr std::uint32_t object_size = 464;
inline constexpr std::uint32_t object_position = 0x8;
inline constexpr std::uint32_t object_type = 0x18;
inline constexpr std::uint32_t object_box = 0x184;
inline constexpr std::uint32_t object_flags = 0x1A4;  // u16
inline constexpr std::uint32_t object_height_record = 0x1B0;
inline constexpr std::uint16_t object_excluded = 0x41;
}  // namespace cell_data

// Camera fields the cell stream reads (active camera list, linked through +4).
namespace camera {
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t x = 0x128;
inline constexpr std::uint32_t z = 0x130;
inline constexpr std::uint32_t box = 0x368;  // f32 minimum x, y, z, maximum x, y, z
}  // namespace camera

// Object fields and flag bits of the classification.
namespace object {
inline constexpr std::uint32_t force_test = 0x123;  // u8
inline constexpr std::uint32_t state = 0x1B4;       // s8
inline constexpr std::uint32_t kind1_index = 0x24E; // u8
inline constexpr std::uint32_t live = 0x100;
inline constexpr std::uint32_t flag2 = 0x2;
inline constexpr std::uint32_t forced = 0x400;
inline constexpr std::uint32_t runs_update = 0x2000;
inline constexpr std::uint32_t skips_sub_update = 0x40000000;
inline constexpr std::uint32_t visible_now = 0x80000000;
inline constexpr std::uint32_t visible_before = 0x8000;
inline constexpr std::uint32_t bit9 = 0x200;
}  // namespace object

// Kind bits of the type record (word +4).
namespace kind_bits {
inline constexpr std::uint32_t candidate = 0x100;
inline constexpr std::uint32_t candidate_in_window = 0x200;
inline constexpr std::uint32_t always_visible = 0x800;
}  // namespace kind_bits

// Globals.
inline constexpr std::uint32_t state_word = 0x801659B4;
inline constexpr std::uint32_t state_word_copy = 0x80104AC0;
inline constexpr std::uint32_t state_changed = 0x80104AC4;
inline constexpr std::uint32_t request_mode = 0x80128054;
inline constexpr std::uint32_t request_mode_state_change = 20;
inline constexpr std::uint32_t game_mode = game_state::state_mode;
inline constexpr std::uint32_t mask1_index = 0x801659CC;
inline constexpr std::uint32_t mask2_index = 0x80165B60;  // u8
inline constexpr std::uint32_t pause = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C;
inline constexpr std::uint32_t overlay_hold = 0x801660CC;  // f32
inline constexpr std::uint32_t view_box = 0x8016A4E0;      // f32 minimum x, y, z, maximum x, y, z
inline constexpr std::uint32_t near_box = 0x8016A520;
inline constexpr std::uint32_t window_gate = 0x80104E14;
inline constexpr std::uint32_t active_cameras = 0x801647E0;
inline constexpr std::uint32_t screen_width = 0x801149E0;
inline constexpr std::uint32_t screen_height = 0x801149E4;
inline constexpr std::uint32_t state_word_c4 = 0x801659C4;
inline constexpr std::uint32_t state_word_c8 = 0x801659C8;
inline constexpr std::uint32_t main_record = 0x8013D8C0;
inline constexpr std::uint32_t vertex_pool = 0x8015B168;
inline constexpr std::uint32_t camera_set = 0x801647C0;

// Cartridge constants and tables.
inline constexpr std::uint32_t clock_rate = 0x800FAC7C;           // f32
inline constexpr std::uint32_t mask1_table = 0x800FAC90;
inline constexpr std::uint32_t mask2_table = 0x800FACBC;
inline constexpr std::uint32_t mode_mask_table = 0x800FAC9C;
inline constexpr std::uint32_t kind14_distance = 0x800FAE20;      // f32
inline constexpr std::uint32_t height_factor = 0x800FAE40;        // f64
inline constexpr std::uint32_t cell_tag = 0x800FAE24;
inline constexpr std::uint32_t camera_cell_tag = 0x800FAE34;
inline constexpr std::uint32_t name_hold_time = 0x800FAEBC;       // f32
inline constexpr std::uint32_t fade_scale_held = 0x800FAED8;      // f64
inline constexpr std::uint32_t fade_scale_running = 0x800FAEE8;   // f32
inline constexpr std::uint32_t fade_table = 0x80104E18;           // 8-byte entries
inline constexpr std::uint32_t fade_entry_size = 8;
inline constexpr std::uint32_t fade_target = 0;                   // f32
inline constexpr std::uint32_t fade_colour = 4;                   // u8 red, green, blue

// Game addresses of the completion routines handed to the resource cache.
inline constexpr std::uint32_t default_completion = 0x00276250;
inline constexpr std::uint32_t cell_completion = 0x00278B98;

// Transition states.
inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t fade_out_held = 1;
inline constexpr std::int32_t fade_in_held = 2;
inline constexpr std::int32_t fade_out_running = 3;
inline constexpr std::int32_t fade_in_running = 4;

}  // namespace game::frame_driver
