#pragma once
// The camera record (0xEC0 bytes): the pose a camera is given, the matrices, projection, LookAt
// and frustum its update builds, its shakes, environment blend, flashes, layer set and message
// list. The main camera lives inline in the camera set record; the others come from its pool.

#include <cstdint>

namespace game::camera {

inline constexpr std::uint32_t size = 0xEC0;
inline constexpr std::uint32_t main_camera = 0x80164800;  // inline in the camera set record

inline constexpr std::uint32_t prev = 0x00;  // links in the camera set's lists
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t index = 0x08;          // s32
inline constexpr std::uint32_t viewport_scale_used = 0x0C;  // f32 x, y
inline constexpr std::uint32_t mode = 0x14;           // s16, index into the camera mode table
inline constexpr std::uint32_t clock = 0x18;          // f32
inline constexpr std::uint32_t mode_word_1c = 0x1C;   // mode-private words
inline constexpr std::uint32_t mode_word_20 = 0x20;
inline constexpr std::uint32_t pose_word = 0x24;      // the view wobble runs only while 0
inline constexpr std::uint32_t yaw = 0x28;            // f32, added to yaw_extra
inline constexpr std::uint32_t pitch = 0x2C;          // f32
inline constexpr std::uint32_t yaw_extra = 0x30;      // f32
inline constexpr std::uint32_t roll = 0x34;           // f32
inline constexpr std::uint32_t position = 0x38;       // f32 x 3, the body the camera is mounted on
inline constexpr std::uint32_t eye_height = 0x44;     // f32
inline constexpr std::uint32_t base_orientation = 0x48;  // f32 x 4, quaternion x, y, z, w
inline constexpr std::uint32_t floor_triangle = 0x58;    // floor triangle under the camera, 0 none
inline constexpr std::uint32_t fov_weight = 0x5C;        // f32: 0 the surface's field of view, 1 own
inline constexpr std::uint32_t own_fov = 0x60;           // f32
inline constexpr std::uint32_t visibility_mask = 0x64;   // u32
inline constexpr std::uint32_t persp_norm = 0x68;        // u16
inline constexpr std::uint32_t fovy = 0x6C;              // f32
inline constexpr std::uint32_t aspect = 0x70;            // f32
inline constexpr std::uint32_t far_half_width = 0x74;    // f32
inline constexpr std::uint32_t far_half_height = 0x78;   // f32
inline constexpr std::uint32_t updated = 0x7C;           // s32, 1 once updated
inline constexpr std::uint32_t view_scale_x = 0x80;      // f32
inline constexpr std::uint32_t view_scale_y = 0x84;      // f32
inline constexpr std::uint32_t wobble_amplitude = 0x88;  // f32 x 2
inline constexpr std::uint32_t wobble_phase = 0x90;      // f32 x 2
inline constexpr std::uint32_t wobble_rate = 0x98;       // f32 x 2
inline constexpr std::uint32_t shake_source = 0xA0;      // the camera's own shake source
inline constexpr std::uint32_t shake_position = 0xA8;    // f32 x 3 (inside the source)
inline constexpr std::uint32_t shake_radius = 0xB4;      // f32 (inside the source)
inline constexpr std::uint32_t shake_channels = 0xB8;    // three channels of 20 bytes
inline constexpr std::uint32_t jitter_amplitude = 0xF4;  // f32 x 2
inline constexpr std::uint32_t viewport_scale = 0x110;   // f32 x, y
inline constexpr std::uint32_t static_effect = 0x120;    // s32
inline constexpr std::uint32_t recovery_counter = 0x124; // u16, 0..50
inline constexpr std::uint32_t recovery_word = 0x126;    // s16
inline constexpr std::uint32_t eye = 0x128;              // f32 x 3
inline constexpr std::uint32_t pitch_used = 0x134;       // f32
inline constexpr std::uint32_t yaw_used = 0x138;         // f32
inline constexpr std::uint32_t roll_used = 0x13C;        // f32
inline constexpr std::uint32_t full_orientation = 0x140; // f32 x 4, roll x (pitch x yaw x base)
inline constexpr std::uint32_t orientation = 0x150;      // f32 x 4, pitch x yaw x base
inline constexpr std::uint32_t camera_to_world = 0x160;  // f32[16]
inline constexpr std::uint32_t world_to_camera = 0x1A0;  // f32[16]
inline constexpr std::uint32_t view_projection = 0x1E0;  // f32[16], view x projection x mirror
inline constexpr std::uint32_t view_matrix = 0x220;      // f32[16]
inline constexpr std::uint32_t frustum_points = 0x260;   // f32[5][3]: eye, four far corners
inline constexpr std::uint32_t viewport_width = 0x29C;   // f32, pixels
inline constexpr std::uint32_t viewport_height = 0x2A0;
inline constexpr std::uint32_t viewport_left = 0x2A4;
inline constexpr std::uint32_t viewport_top = 0x2A8;
inline constexpr std::uint32_t viewport = 0x2B0;         // Vp[2], one per frame-buffer half
inline constexpr std::uint32_t frustum_planes = 0x2F0;   // f32[6][4] (nx, ny, nz, d)
inline constexpr std::uint32_t frustum_box = 0x350;      // f32[6]: minimum x, y, z, maximum x, y, z
inline constexpr std::uint32_t eye_box = 0x368;          // f32[6]
inline constexpr std::uint32_t fixed_view_projection = 0x380;  // Mtx[2]
inline constexpr std::uint32_t look_at = 0x400;                // LookAt[2]
inline constexpr std::uint32_t fixed_persp_norm = 0x440;       // u16
inline constexpr std::uint32_t fixed_projection = 0x448;       // Mtx, copied at +0x488
inline constexpr std::uint32_t fixed_projection_copy = 0x488;
inline constexpr std::uint32_t env_surface = 0x518;      // s32, -1 none
inline constexpr std::uint32_t env_blend = 0x51C;        // f32
inline constexpr std::uint32_t fog_colour = 0x520;       // u8[4]
inline constexpr std::uint32_t fog_colour_start = 0x524; // u8[4]
inline constexpr std::uint32_t far_distance = 0x528;     // f32
inline constexpr std::uint32_t far_distance_start = 0x52C;
inline constexpr std::uint32_t surface_fov = 0x530;      // f32
inline constexpr std::uint32_t surface_fov_start = 0x534;
inline constexpr std::uint32_t colour_flash = 0x538;     // flash words, +0x538 and +0x544..+0x551
inline constexpr std::uint32_t fog_near = 0x53C;         // u32, 0..995
inline constexpr std::uint32_t fog_near_start = 0x540;
inline constexpr std::uint32_t damage_flash = 0x544;
inline constexpr std::uint32_t layer_set = 0x558;        // the area layers of this camera
inline constexpr std::uint32_t messages = 0xE28;         // list record
inline constexpr std::uint32_t orientation_matrix = 0xE3C;  // f32[16], matrix of +0x150
inline constexpr std::uint32_t yaw_matrix = 0xE7C;          // f32[16], rotation about y by +0x138

// Console records held in the camera.
inline constexpr std::uint32_t fixed_matrix_size = 64;  // Mtx
inline constexpr std::uint32_t look_at_size = 32;
inline constexpr std::uint32_t viewport_record_size = 16;

// Shake channel (20 bytes) and shake source (84 bytes).
namespace shake {
inline constexpr std::uint32_t channel_size = 20;
inline constexpr std::uint32_t channel_mode = 0x00;  // s32: 0 random jitter, 1 sine wave
inline constexpr std::uint32_t channel_target = 0x04;     // f32
inline constexpr std::uint32_t channel_held = 0x08;       // f32
inline constexpr std::uint32_t channel_amplitude = 0x0C;  // f32, 0.0 = died out
inline constexpr std::uint32_t channel_phase = 0x10;      // f32
inline constexpr std::uint32_t source_size = 84;
inline constexpr std::uint32_t source_next = 0x04;
inline constexpr std::uint32_t source_position = 0x08;  // f32 x 3
inline constexpr std::uint32_t source_radius = 0x14;    // f32
inline constexpr std::uint32_t source_channels = 0x18;  // three channels
}  // namespace shake

// Camera mode table: 8-byte entries, +0 entry routine, +4 per-frame routine (0 none).
inline constexpr std::uint32_t mode_table = 0x80105780;
inline constexpr std::uint32_t mode_entry_size = 8;

}  // namespace game::camera
