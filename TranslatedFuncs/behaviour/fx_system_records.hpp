#pragma once
// The effect system record (the pool of 128 elements, its lists and the definitions block), the
// definition data the spawner reads, and the globals of the effect system.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../world/world_records.hpp"

namespace game::effect {

namespace system {
inline constexpr std::uint32_t address = 0x8013F838;  // inside the world record
inline constexpr std::uint32_t slot_count = 128;
inline constexpr std::uint32_t slots = 0x00000;
inline constexpr std::uint32_t free_list = 0x10400;    // intrusive list, links element pool_prev/pool_next
inline constexpr std::uint32_t draw_list = 0x10414;    // intrusive list, links element draw_prev/draw_next
inline constexpr std::uint32_t active_lists = 0x10428; // three intrusive lists, links pool_prev/pool_next
inline constexpr std::uint32_t active_list_count = 3;
inline constexpr std::uint32_t definitions = 0x10464;  // address of the definitions block
inline constexpr std::uint32_t last_created = 0x10468; // address of the last element of the latest spawn, or 0
inline constexpr std::uint32_t size = 0x1046C;
}  // namespace system

// The definitions block is a chunked block: chunk 1 holds the count and the sorted ids, chunk 2
// the entries in the same order.
namespace definitions {
inline constexpr std::uint32_t ids_chunk = 1;
inline constexpr std::uint32_t entries_chunk = 2;
inline constexpr std::uint32_t id_count = 0x04;   // in chunk 1
inline constexpr std::uint32_t first_id = 0x08;   // in chunk 1, s32 each
inline constexpr std::uint32_t first_entry = 0x08; // in chunk 2
}  // namespace definitions

// One definition entry (60 bytes).
namespace entry {
inline constexpr std::uint32_t size = 60;
inline constexpr std::uint32_t flags = 0x00;          // u32, flag_* below
inline constexpr std::uint32_t texture = 0x04;        // s16
inline constexpr std::uint32_t model_kind = 0x06;     // s8, -1 none
inline constexpr std::uint32_t light_kind = 0x07;     // s8, -1 none
inline constexpr std::uint32_t light_off = 0x08;      // s8, 1 turns the light strength off (with flag_light_byte)
inline constexpr std::uint32_t responses = 0x09;      // u8 x3
inline constexpr std::uint32_t spawn_sound = 0x0C;    // s16, 0 none
inline constexpr std::uint32_t steering_word = 0x0E;  // s16
inline constexpr std::uint32_t mode_mask = 0x12;      // u8
inline constexpr std::uint32_t alt_scale = 0x14;      // u32
inline constexpr std::uint32_t reactions = 0x18;      // address
inline constexpr std::uint32_t offset_spread = 0x1C;  // address, 3 spread pairs
inline constexpr std::uint32_t angle_spread = 0x20;   // address, 6 spread pairs
inline constexpr std::uint32_t size_spread = 0x24;    // address, 6 spread pairs
inline constexpr std::uint32_t direction_spread = 0x28; // address, 3 spread pairs
inline constexpr std::uint32_t wobble_spread = 0x2C;  // address, 6 spread pairs, s8 ramp length at +0x18
inline constexpr std::uint32_t wobble_ramp = 0x18;    // s8 inside the wobble table
inline constexpr std::uint32_t motion = 0x30;         // address of the motion table
inline constexpr std::uint32_t colour = 0x34;         // address of the colour record
inline constexpr std::uint32_t parameters = 0x38;     // address of the parameters record

inline constexpr std::uint32_t flag_random_phase = 0x00000002;
inline constexpr std::uint32_t flag_source_lowered = 0x00000008;
inline constexpr std::uint32_t flag_fixed_direction = 0x00000010;  // a follow-up leaves in a fixed direction
inline constexpr std::uint32_t flag_caller_velocity = 0x00000020;
inline constexpr std::uint32_t flag_one_per_emitter = 0x00000080;
inline constexpr std::uint32_t flag_collide_2000 = 0x00000800;
inline constexpr std::uint32_t flag_draw_front = 0x00002000;
inline constexpr std::uint32_t flag_source_relative = 0x00008000;
inline constexpr std::uint32_t flag_owner_aim = 0x00040000;
inline constexpr std::uint32_t flag_light_byte = 0x00080000;
inline constexpr std::uint32_t flag_collide_40000 = 0x00100000;
inline constexpr std::uint32_t flag_near_cull = 0x00200000;
inline constexpr std::uint32_t flag_far_cull = 0x00400000;
inline constexpr std::uint32_t flag_identity = 0x01000000;
inline constexpr std::uint32_t flag_mode_byte_required = 0x02000000;
inline constexpr std::uint32_t flag_mode_byte_forbidden = 0x04000000;
inline constexpr std::uint32_t flag_collide_4000 = 0x40000000;

inline constexpr std::uint32_t collide_40000 = 0x40000;
inline constexpr std::uint32_t collide_2000 = 0x2000;
inline constexpr std::uint32_t collide_4000 = 0x4000;
}  // namespace entry

// Effect parameters record (entry word +0x38).
namespace params {
inline constexpr std::uint32_t lifetime = 0x00;       // s16
inline constexpr std::uint32_t lifetime_range = 0x02; // s16
inline constexpr std::uint32_t chance = 0x04;         // s8, percent
inline constexpr std::uint32_t draw_mode = 0x05;      // s8, draw_mode_hidden keeps it off the draw list
inline constexpr std::uint32_t count = 0x06;          // s8
inline constexpr std::uint32_t count_range = 0x07;    // s8
inline constexpr std::uint32_t list_index = 0x08;     // s8, 0..2
inline constexpr std::uint32_t rate = 0x0B;           // s8
inline constexpr std::uint32_t trail_count = 0x0C;    // s8
inline constexpr std::uint32_t start_delay = 0x0D;    // s8
inline constexpr std::uint32_t facing = 0x0E;         // s8 selector 0..6
inline constexpr std::uint32_t alert_level = 0x0F;    // u8, 0 none
inline constexpr std::uint32_t size = 0x10;
inline constexpr std::int8_t chance_always = 100;
inline constexpr std::int8_t draw_mode_hidden = 3;
}  // namespace params

// Effect colour record (entry word +0x34).
namespace colour {
inline constexpr std::uint32_t a = 0x00;           // u8 x3
inline constexpr std::uint32_t b = 0x03;           // u8 x3
inline constexpr std::uint32_t hue_jitter = 0x0C;  // s8
inline constexpr std::uint32_t desaturate_jitter = 0x0D; // s8
inline constexpr std::uint32_t darken_jitter = 0x0E;     // s8
inline constexpr std::uint32_t size = 0x10;
}  // namespace colour

// Motion table (entry word +0x30): spread pairs and short floats.
namespace motion {
inline constexpr std::uint32_t gravity_pair = 0x00;  // spread pair
inline constexpr std::uint32_t speed_pair = 0x04;    // spread pair
inline constexpr std::uint32_t shorts = 0x08;        // 4 short floats -> element motion
inline constexpr std::uint32_t acceleration = 0x10;  // short float
inline constexpr std::uint32_t speed_limit = 0x12;   // short float
inline constexpr std::uint32_t size = 0x14;
}  // namespace motion

// A spread pair: one word, upper half the base and lower half the range, both short floats.
namespace spread {
inline constexpr std::uint32_t pair_size = 4;
}

// Globals of the effect system.
namespace globals {
inline constexpr std::uint32_t paused = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t scratch_pointer = 0x80126FE0;      // address
inline constexpr std::uint32_t scratch_idle = 0x80126FF0;         // the record used outside a spawn
inline constexpr std::uint32_t scratch_size = 264;
inline constexpr std::uint32_t inherited_direction = 0x801270E0;  // f32 x3
inline constexpr std::uint32_t collision_template = 0x80127360;   // 7 words
inline constexpr std::uint32_t game_mode = game_state::state_mode;  // s32
inline constexpr std::uint32_t mode_byte = 0x801659B9;            // u8
inline constexpr std::uint32_t reference_record = 0x801647A4;     // address
inline constexpr std::uint32_t camera = 0x801647E0;               // address
inline constexpr std::uint32_t camera_mode = 0x801647F0;          // s32
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C;   // s32
inline constexpr std::uint32_t launch_scale = 0x80104E90;         // f32
inline constexpr std::uint32_t event_factor = 0x80104E94;         // f32
inline constexpr std::uint32_t gravity_scale = 0x80124EC4;        // f32
inline constexpr std::uint32_t element_type_record = 0x80138700;
inline constexpr std::uint32_t shared_matrix = 0x801386C0;        // 4x4 f32
inline constexpr std::uint32_t flat_matrix = 0x801388A0;          // 4x4 f32, a quarter turn about X
inline constexpr std::uint32_t world_record = ::game::world::record;
inline constexpr std::uint32_t drawing_record = 0x8015B168;
inline constexpr std::uint32_t light_pool = 0x8015A97C;
// Cartridge constants (f32).
inline constexpr std::uint32_t wobble_phase_scale = 0x800FA9FC;
inline constexpr std::uint32_t wobble_rate_scale = 0x800FAA00;
inline constexpr std::uint32_t unit_length = 0x800FAA04;
inline constexpr std::uint32_t far_cull = 0x800FAA08;
inline constexpr std::uint32_t near_cull = 0x800FAA0C;
inline constexpr std::uint32_t source_scale = 0x800FAA2C;
inline constexpr std::uint32_t source_scale_alt = 0x800FAA30;
inline constexpr std::uint32_t object_source_scale = 0x800FAA34;
inline constexpr std::uint32_t light_strength = 0x800FAA38;
inline constexpr std::uint32_t spread_scale = 0x800FAA88;
inline constexpr std::uint32_t light_factor = 0x800FA690;
inline constexpr std::uint32_t ground_distance = 0x800FA834;
}  // namespace globals

}  // namespace game::effect
