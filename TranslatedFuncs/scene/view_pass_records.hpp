#pragma once
// What the camera pass and the view pass read and write besides the camera record: the
// camera set's counts and shake lists, the merged view globals, the screen-clear timer,
// the flash fields of a camera and the cartridge constants of the layout.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"

namespace game::view_pass {

// Camera set record fields.
namespace set {
inline constexpr std::uint32_t active_count = 0x30;
inline constexpr std::uint32_t previous_count = 0x34;
inline constexpr std::uint32_t change_countdown = 0x38;
inline constexpr std::uint32_t free_shakes = 0x11C0;
inline constexpr std::uint32_t active_shakes = 0x11D4;
}  // namespace set

// Camera fields of the static effect and the flashes.
inline constexpr std::uint32_t static_effect_percent = 0x126;  // u16, of the camera

// Camera flash fields.
namespace flash {
inline constexpr std::uint32_t timer = 0x538;   // f32
inline constexpr std::uint32_t state = 0x544;   // s32
inline constexpr std::uint32_t damage_alpha = 0x548;
inline constexpr std::uint32_t damage_rate = 0x549;
inline constexpr std::uint32_t peak = 0x54A;
inline constexpr std::uint32_t fade_in = 0x54B;
inline constexpr std::uint32_t hold = 0x54C;
inline constexpr std::uint32_t fade_out = 0x54D;
inline constexpr std::uint32_t colour = 0x54E;  // red, green, blue, then the current alpha
inline constexpr std::uint32_t alpha = 0x551;
inline constexpr std::int32_t fading_in = 1;
inline constexpr std::int32_t holding = 2;
inline constexpr std::int32_t fading_out = 3;
}  // namespace flash

// The word of a camera's owning large record that tints the view.
namespace tint {
inline constexpr std::uint32_t flags = 0x38;
inline constexpr std::uint32_t on = 0x1000;
inline constexpr std::uint32_t low_bits = 0x8000;
inline constexpr std::uint32_t middle_bits = 0x10000;
}  // namespace tint

// Globals.
inline constexpr std::uint32_t merged_frustum_box = 0x8016A520;
inline constexpr std::uint32_t merged_eye_box = 0x8016A4E0;
inline constexpr std::uint32_t merged_mask = 0x8016A500;
inline constexpr std::uint32_t main_camera_mask = 0x80104F50;
inline constexpr std::uint32_t screen_clear_timer = 0x8016A510;  // f32
inline constexpr std::uint32_t player_slots = 0x80165C60;
inline constexpr std::uint32_t player_slot_size = 0x108;
inline constexpr std::uint32_t player_slot_playing = 5;  // u8, 1 playing
inline constexpr std::uint32_t side_by_side = 0x801659BA;  // u8
inline constexpr std::uint32_t pause = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t game_mode = game_state::state_mode;
inline constexpr std::uint32_t screen_width = 0x801149E0;
inline constexpr std::uint32_t screen_height = 0x801149E4;
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C;
inline constexpr std::uint32_t frame_record = 0x8013DC68;
inline constexpr std::uint32_t frame_colour_image = 0x110;
inline constexpr std::uint32_t main_record = 0x8013D8C0;
inline constexpr std::uint32_t clear_list_a = 0x80103340;
inline constexpr std::uint32_t clear_list_b = 0x80103370;

// Cartridge constants.
inline constexpr std::uint32_t layout_height_cut = 0x80105788;  // f32
inline constexpr std::uint32_t layout_top = 0x8010578C;
inline constexpr std::uint32_t layout_left = 0x80105790;
inline constexpr std::uint32_t layout_width_cut = 0x80105794;
inline constexpr std::uint32_t half = 0x800FB5F8;               // f32
inline constexpr std::uint32_t clear_time = 0x800FB5FC;         // f32
inline constexpr std::uint32_t clear_timer_floor = 0x800FB600;  // f64
inline constexpr std::uint32_t scissor_scale = 0x800FB608;      // f32
inline constexpr std::uint32_t fade_in_unsigned_limit = 0x800FB330;   // f32
inline constexpr std::uint32_t fade_out_unsigned_limit = 0x800FB334;  // f32
inline constexpr std::uint32_t damage_unsigned_limit = 0x800FB338;    // f32
inline constexpr std::uint32_t viewport_steps = 0x800FB5C8;  // per field: f32 step, grow timer, shrink timer

}  // namespace game::view_pass
