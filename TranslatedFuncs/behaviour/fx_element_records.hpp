#pragma once
// The effect element: one pooled particle of 520 bytes inside the effect system record, with
// its position, motion, sizes, colours, attachments, list links and flags.

#include <cstdint>

namespace game::effect::element {

inline constexpr std::uint32_t size = 520;

inline constexpr std::uint32_t kind = 0x000;               // u8, always kind_element
inline constexpr std::uint8_t kind_element = 2;            // tells an element from an object (kind 0 or 1)
inline constexpr std::uint32_t effect_id = 0x004;          // u16
inline constexpr std::uint32_t position = 0x008;           // f32 x3
inline constexpr std::uint32_t follow_scratch = 0x014;     // word; cleared when re-placed
inline constexpr std::uint32_t type_record = 0x018;        // address, element_type_record
inline constexpr std::uint32_t velocity = 0x01C;           // f32 x3
inline constexpr std::uint32_t collision_status = 0x038;   // u32
inline constexpr std::uint32_t hit_index = 0x03C;          // s32
inline constexpr std::uint32_t local_position = 0x050;     // f32 x3: spawn position, or the point in the carrier's frame
inline constexpr std::uint32_t flags = 0x05C;              // u32, flag_* below
inline constexpr std::uint32_t draw_matrices = 0x060;      // two 64-byte fixed-point matrices, by frame-buffer index
inline constexpr std::uint32_t draw_matrix_size = 64;
inline constexpr std::uint32_t hit_scratch = 0x110;        // f32 x3, 0 at spawn
inline constexpr std::uint32_t definition = 0x120;         // address of the definition entry
inline constexpr std::uint32_t texture_a = 0x124;          // u32, bits 30-31 draw bits
inline constexpr std::uint32_t texture_b = 0x128;          // u32
inline constexpr std::uint32_t emitter = 0x12C;            // address or 0
inline constexpr std::uint32_t parent = 0x130;             // address of the source element, or 0
inline constexpr std::uint32_t owner = 0x134;              // address or 0
inline constexpr std::uint32_t shared_counter = 0x138;     // address of a record whose first word counts users, or 0
inline constexpr std::uint32_t target = 0x13C;             // address or 0
inline constexpr std::uint32_t light = 0x140;              // point-light record or 0
inline constexpr std::uint32_t age = 0x144;                // f32, negative while waiting
inline constexpr std::uint32_t phase = 0x148;              // f32
inline constexpr std::uint32_t rate = 0x14C;               // f32
inline constexpr std::uint32_t lifetime = 0x150;           // s16
inline constexpr std::uint32_t byte_152 = 0x152;           // u8, 0 at spawn
inline constexpr std::uint32_t byte_153 = 0x153;           // u8, 0xFF at spawn
inline constexpr std::uint32_t total_age = 0x154;          // f32
inline constexpr std::uint32_t sizes = 0x158;              // f32 x3
inline constexpr std::uint32_t size_rates = 0x164;         // f32 x3
inline constexpr std::uint32_t previous_position = 0x170;  // f32 x3
inline constexpr std::uint32_t direction = 0x17C;          // f32 x3
inline constexpr std::uint32_t angles = 0x188;             // f32 x3
inline constexpr std::uint32_t angle_rates = 0x194;        // f32 x3
inline constexpr std::uint32_t light_strength = 0x1A0;     // f32
inline constexpr std::uint32_t wobble_phases = 0x1A4;      // f32 x2
inline constexpr std::uint32_t wobble_rates = 0x1AC;       // f32 x2
inline constexpr std::uint32_t wobble_amplitudes = 0x1B4;  // f32 x2
inline constexpr std::uint32_t collision_settings = 0x1BC; // 28 bytes; first word holds the collision flags
inline constexpr std::uint32_t collision_settings_words = 7;
inline constexpr std::uint32_t responses = 0x1C0;          // s8 x3
inline constexpr std::uint8_t response_owner_takes = 8;
inline constexpr std::uint32_t template_byte = 0x1C3;      // u8
inline constexpr std::uint32_t gravity = 0x1C4;            // f32
inline constexpr std::uint32_t motion = 0x1C8;             // f32 x4
inline constexpr std::uint32_t facing = 0x1D8;             // s8
inline constexpr std::uint32_t part_index = 0x1D9;         // s8
inline constexpr std::uint32_t hit_byte = 0x1DA;           // u8
inline constexpr std::uint32_t colour_a = 0x1DB;           // u8 x3
inline constexpr std::uint32_t colour_b = 0x1DE;           // u8 x3
inline constexpr std::uint32_t light_on = 0x1E1;           // u8, 255 or 0
inline constexpr std::uint32_t model_count = 0x1E2;        // u8
inline constexpr std::uint32_t loop_sound = 0x1E4;         // sound node or 0
inline constexpr std::uint32_t event_factor = 0x1E8;       // f32
inline constexpr std::uint32_t caller_word = 0x1EC;        // word
inline constexpr std::uint32_t active_list = 0x1F0;        // address of the list header holding the element
inline constexpr std::uint32_t pool_prev = 0x1F4;          // free/active list links
inline constexpr std::uint32_t pool_next = 0x1F8;
inline constexpr std::uint32_t draw_prev = 0x1FC;          // effect draw list links
inline constexpr std::uint32_t draw_next = 0x200;

// Flags (+0x05C).
inline constexpr std::uint32_t flag_surface = 0x00000004;
inline constexpr std::uint32_t flag_reactions = 0x00000100;  // also: live, on an active list
inline constexpr std::uint32_t flag_never_ended = 0x00000800;
inline constexpr std::uint32_t flag_taken = 0x00001000;
inline constexpr std::uint32_t flag_no_collision = 0x00002000;
inline constexpr std::uint32_t flag_no_trail = 0x00008000;
inline constexpr std::uint32_t flag_rides_target = 0x00010000;
inline constexpr std::uint32_t flag_stuck = 0x00020000;
inline constexpr std::uint32_t flag_impact = 0x00040000;
inline constexpr std::uint32_t flag_matrix_built = 0x00100000;
inline constexpr std::uint32_t flag_no_spawn_sound = 0x00200000;
inline constexpr std::uint32_t flag_rides_owner = 0x00400000;
inline constexpr std::uint32_t flag_on_draw_list = 0x01000000;
inline constexpr std::uint32_t flag_collected = 0x02000000;
inline constexpr std::uint32_t flags_passed_on = 0x00200006;
// The flag bits a new element keeps from its allocation; the caller's word is ORed over them.
inline constexpr std::uint32_t flags_kept_at_spawn = 0xFFFF19FF;

// Facing modes (+0x1D8).
inline constexpr std::int8_t facing_direction = -8;
inline constexpr std::int8_t facing_none = -7;
inline constexpr std::int8_t facing_camera_b = -6;
inline constexpr std::int8_t facing_flat = -5;
inline constexpr std::int8_t facing_camera_a = -4;
inline constexpr std::int8_t facing_ground_near = -3;
inline constexpr std::int8_t facing_ground = -2;
inline constexpr std::int8_t facing_camera_c = -1;

// Draw bits in the first texture word.
inline constexpr unsigned draw_bits_shift = 30;

}  // namespace game::effect::element
