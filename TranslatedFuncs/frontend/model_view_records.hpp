#pragma once
// The model view: its 96-byte local data, the texture rotation record its texture hook keeps,
// the lights record it hands to the model drawer, and the game-data constants it reads.

#include <cstdint>

namespace game::model_view {

inline constexpr std::uint32_t handler = 0x00414FD0;
inline constexpr std::uint32_t tex_hook = 0x00414DCC;

// Local data, all floats unless said.
inline constexpr std::uint32_t data_size = 96;
inline constexpr std::uint32_t active = 0x00;           // word, 1 after activation
inline constexpr std::uint32_t position = 0x04;         // x, y, z
inline constexpr std::uint32_t position_offset = 0x10;  // x, y, z, cleared at every draw
inline constexpr std::uint32_t angles = 0x1C;           // about x, y (the spin), z
inline constexpr std::uint32_t wobble = 0x28;           // x, y, z, computed at every draw
inline constexpr std::uint32_t light_direction = 0x34;  // x, y, z
inline constexpr std::uint32_t light_colour = 0x40;     // red, green, blue
inline constexpr std::uint32_t colour_velocity = 0x4C;  // red, green, blue
inline constexpr std::uint32_t saved_fog_switch = 0x58;  // word
inline constexpr std::uint32_t saved_view_float = 0x5C;  // word

// The message that resets the main view record.
inline constexpr std::uint32_t msg_reset_view = 29;

// Texture rotation record, one instance.
namespace tex_rotate {
inline constexpr std::uint32_t address = 0x801256B0;
inline constexpr std::uint32_t size = 24;
inline constexpr std::uint32_t buffer = 0x00;      // the captured copy, 0 = nothing captured
inline constexpr std::uint32_t exponent_a = 0x04;  // byte +2 of the captured texture's record
inline constexpr std::uint32_t exponent_b = 0x08;  // byte +3
inline constexpr std::uint32_t bytes = 0x0C;       // size of the copy
inline constexpr std::uint32_t armed = 0x10;       // 1: the next suitable texture is captured
inline constexpr std::uint32_t position = 0x14;    // f32, in rows of the captured image
}  // namespace tex_rotate

// Game words.
inline constexpr std::uint32_t model_id = 0x80102764;     // u16 in a word, 0 = not chosen yet
inline constexpr std::uint16_t default_model_id = 3700;
inline constexpr std::uint32_t lights = 0x80102768;       // ambient (8 bytes) and one directional light
inline constexpr std::uint32_t light_colour_bytes = 0x80102770;
inline constexpr std::uint32_t light_colour_copy = 0x80102774;
inline constexpr std::uint32_t light_direction_bytes = 0x80102778;
inline constexpr std::uint32_t alt_colour_bytes = 0x80102760;
inline constexpr std::uint32_t colour_bytes = 0x800F4D70;
inline constexpr std::uint32_t view_float = 0x80164D30;    // f32 +0x530 of the main view record
inline constexpr std::uint32_t view_word = 0x80164920;     // word +0x120 of the main view record
inline constexpr std::uint32_t main_view = 0x80164800;
inline constexpr std::uint32_t fixed_matrices = 0x80125630;  // two 64-byte matrices, one per frame parity
inline constexpr std::uint32_t fixed_matrix_size = 64;
inline constexpr std::uint32_t fast_spin_bit = 0x10000;      // in the game-state flag word

// Game-data constants (f32 unless marked f64).
inline constexpr std::uint32_t start_angle_x = 0x800F4DE8;
inline constexpr std::uint32_t start_position_y = 0x800F4DEC;
inline constexpr std::uint32_t start_position_z = 0x800F4DF0;
inline constexpr std::uint32_t start_light_y = 0x800F4DF4;
inline constexpr std::uint32_t start_light_x = 0x800F4DF8;
inline constexpr std::uint32_t start_light_z = 0x800F4DFC;
inline constexpr std::uint32_t start_velocities = 0x800F4E00;  // red, green, blue
inline constexpr std::uint32_t spin_slow = 0x800F4E0C;
inline constexpr std::uint32_t spin_fast = 0x800F4E10;
inline constexpr std::uint32_t spin_limit = 0x800F4E14;
inline constexpr std::uint32_t rotate_rate = 0x800F4E18;
inline constexpr std::uint32_t colour_limits = 0x800F4E1C;  // red, green, blue
inline constexpr std::uint32_t colour_byte_scale = 0x800F4E28;  // f64
inline constexpr std::uint32_t fog_level = 0x800F4E30;
inline constexpr std::uint32_t draw_view_float = 0x800F4E34;
inline constexpr std::uint32_t sine_unsigned_fix = 0x800F4E38;    // f64
inline constexpr std::uint32_t wobble_rate = 0x800F4E40;          // f64
inline constexpr std::uint32_t wobble_x = 0x800F4E48;
inline constexpr std::uint32_t cosine_unsigned_fix = 0x800F4E50;  // f64
inline constexpr std::uint32_t wobble_z = 0x800F4E58;
inline constexpr std::uint32_t angle_scale = 0x800F4E5C;
inline constexpr std::uint32_t light_length = 0x800F4E60;
inline constexpr std::uint32_t direction_scales[] = {0x800F4E64, 0x800F4E6C, 0x800F4E74};
inline constexpr std::uint32_t colour_scales[] = {0x800F4E7C, 0x800F4E84, 0x800F4E8C};

}  // namespace game::model_view
