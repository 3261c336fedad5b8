#pragma once
// What the per-frame element update reads besides the element: the collision result record
// the level query fills, the touch handler table, the update's globals and its constants.

#include <cstdint>

namespace game::effect::update {

// Collision result record, filled by the level collision query.
namespace contact {
inline constexpr std::uint32_t record = 0x80126FF0;
inline constexpr std::uint32_t object = 0x00;          // address of the object hit, or 0
inline constexpr std::uint32_t object_point = 0x08;    // f32 x3
inline constexpr std::uint32_t b_present = 0x88;       // s32
inline constexpr std::uint32_t b_point = 0x90;         // f32 x3
inline constexpr std::uint32_t c_present = 0x9C;       // s32
inline constexpr std::uint32_t c_point = 0xA0;         // f32 x3
inline constexpr std::uint32_t d_kind = 0xB0;          // s32, 0 none
inline constexpr std::uint32_t d_present = 0xB4;       // s32
inline constexpr std::uint32_t d_point = 0xB8;         // f32 x3
inline constexpr std::uint32_t surface_present = 0xC4; // s32
inline constexpr std::uint32_t surface_point = 0xC8;   // f32 x3
inline constexpr std::uint32_t vector = 0xD8;          // f32 x3, the mover's velocity first
inline constexpr std::uint32_t drift = 0xF0;           // f32 x3
inline constexpr std::int32_t d_kind_first = 1;
}  // namespace contact

// Touch handlers of the large records: two 24-byte entries of game data.
namespace touch {
inline constexpr std::uint32_t table = 0x80104D98;
inline constexpr std::uint32_t entry_count = 2;
inline constexpr std::uint32_t entry_size = 24;
inline constexpr std::uint32_t effect_id = 0x04;  // s16
inline constexpr std::uint32_t handler = 0x14;    // game address
}  // namespace touch

inline constexpr std::uint32_t frame_step = 0x80104E78;       // f32
inline constexpr std::uint32_t time_scale = 0x80104E80;       // f32
inline constexpr std::uint32_t extra_test_switch = 0x80104EF0; // s32
inline constexpr std::uint32_t extra_test_on = 0x80102B80;    // s32, read by the collision query
inline constexpr std::uint32_t extra_test_done = 0x80102B84;  // s32

// Definition flags read by the update.
inline constexpr std::uint32_t def_hits_mark_response = 0x00000800;
inline constexpr std::uint32_t def_linear_growth = 0x00001000;
inline constexpr std::uint32_t def_no_contact_c = 0x10000000;
inline constexpr std::uint32_t def_no_contact_d = 0x20000000;

// Element flags of the update: the slide variant of the impact, and the bits that keep the
// collision pass away.
inline constexpr std::uint32_t flag_slide = 0x04000000;
inline constexpr std::uint32_t flags_no_collision_pass = 0x00072000;
inline constexpr std::uint32_t status_surface = 0x1000;    // in the collision status word
inline constexpr std::uint32_t settings_plain_hit = 0x4000; // in the first collision settings word

// Cartridge constants (f32).
inline constexpr std::uint32_t stuck_life_factor = 0x800FA788;
inline constexpr std::uint32_t stuck_countdown_rate = 0x800FA78C;
inline constexpr std::uint32_t attached_life_factor = 0x800FA790;
inline constexpr std::uint32_t angle_unit = 0x800FA794;
inline constexpr std::uint32_t falling_gravity = 0x800FA798;
inline constexpr std::uint32_t slide_speed = 0x800FA79C;
inline constexpr std::uint32_t drift_factor = 0x800FA7A0;
inline constexpr std::uint32_t touch_height_margin = 0x800FA7A4;
inline constexpr std::uint32_t touch_radius_margin = 0x800FA7A8;
inline constexpr std::uint32_t animation_factor = 0x800FA7AC;
inline constexpr std::uint32_t linear_growth = 0x800FA7B0;
inline constexpr std::uint32_t linear_cap_wide = 0x800FA7B4;
inline constexpr std::uint32_t linear_cap_third = 0x800FA7B8;
inline constexpr std::uint32_t curve_cap_wide = 0x800FA7BC;
inline constexpr std::uint32_t curve_cap_third = 0x800FA7C0;
inline constexpr std::uint32_t rest_speed_sq = 0x800FA7C4;
inline constexpr std::uint32_t direction_length = 0x800FA7F8;

}  // namespace game::effect::update
