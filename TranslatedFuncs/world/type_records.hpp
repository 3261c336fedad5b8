#pragma once
// The type record of an object (object +0x18): level data, read only.

#include <cstdint>

namespace game::type_record {

inline constexpr std::uint32_t kind = 0x00;          // s32, 0 to 15
inline constexpr std::uint32_t flags = 0x04;          // pickups: the game modes that may take them
inline constexpr std::uint32_t radius = 0x0C;        // f32
inline constexpr std::uint32_t key = 0x10;           // s16
inline constexpr std::uint32_t model_near = 0x12;    // s8, -1 nothing
inline constexpr std::uint32_t model_far = 0x13;     // s8, -1 nothing
inline constexpr std::uint32_t byte_14 = 0x14;
inline constexpr std::uint32_t byte_16 = 0x16;
inline constexpr std::uint32_t kind_flags = 0x18;
inline constexpr std::uint32_t shape = 0x18;         // collision shape record
inline constexpr std::uint32_t hit_points = 0x1C;    // kinds 1 and 4; kind 11 base health
inline constexpr std::uint32_t base_speed = 0x20;    // kind 11
inline constexpr std::uint32_t switch_id = 0x22;     // s16, negative none
inline constexpr std::uint32_t trigger_word_a = 0x24;
inline constexpr std::uint32_t variant_idle = 0x26;  // kind 10
inline constexpr std::uint32_t trigger_word_b = 0x28;
inline constexpr std::uint32_t kind_radius = 0x2C;   // f32
inline constexpr std::uint32_t value_b = 0x30;       // f32
inline constexpr std::uint32_t variant_busy = 0x32;  // kind 10
inline constexpr std::uint32_t body_height = 0x34;   // f32
inline constexpr std::uint32_t dead_height = 0x38;   // f32
inline constexpr std::uint32_t fixed_height = 0x3C;  // f32, kind 4: the model height offset
inline constexpr std::uint32_t brain_byte_44 = 0x44;
inline constexpr std::uint32_t brain_byte_45 = 0x45;
inline constexpr std::uint32_t type_sound = 0x46;    // u16 sound id, 0 none
inline constexpr std::uint32_t image_choices = 0x4A; // 5 bytes
inline constexpr std::uint32_t kind1_flags = 0x50;
inline constexpr std::uint32_t value_54 = 0x54;
inline constexpr std::uint32_t kind4_node = 0x58;     // s32, node of the kind-4 event frame, negative none
inline constexpr std::uint32_t end_state_choice = 0x79;  // s8, -1: the timed end starts state 53, else 57
inline constexpr std::uint32_t value_halves = 0x7E;    // s16 x6 (+0x7E .. +0x88), answered by the sub-record getters
inline constexpr std::uint32_t anim_group_mask = 0x8A;  // u16
inline constexpr std::uint32_t variant_masks = 0x98;   // u16 x3, each three 5-bit groups, one per variant
// Rates of a character type that the computer player scales by its skill factor.
inline constexpr std::uint32_t kind11_goal_caution = 0x2C;   // f32, the goal choice's health margin
inline constexpr std::uint32_t kind11_turn_rate = 0x30;      // f32
inline constexpr std::uint32_t kind11_awareness = 0x34;      // f32, the enemy scan's range bands
inline constexpr std::uint32_t kind11_engage_speed = 0x38;   // f32, scaled by the skill twice
inline constexpr std::uint32_t kind11_values = 0xF0;    // 4 words
inline constexpr std::uint32_t kind11_factor_base = 0xF8;  // f32, third of those words
inline constexpr std::uint32_t kind11_triple = 0x100;   // 3 words
inline constexpr std::uint32_t kind11_minimum_counts = 0x10C;  // s32 x13, one per count kind
inline constexpr std::uint32_t kind11_regen_rate = 0x28;      // f32, multiplayer regeneration
inline constexpr std::uint32_t kind11_lowering_depth = 0x18C; // f32
inline constexpr std::uint32_t kind11_safe_fall = 0x190;      // f32, fall speed that hurts nothing
inline constexpr std::uint32_t kind11_fatal_fall = 0x194;     // f32, fall speed that does full damage

// Pick-ups (kind 0 objects that a player touches): who may take them and their reach.
inline constexpr std::uint32_t pickup_for_type_1 = 0x800000;   // bit of flags
inline constexpr std::uint32_t pickup_for_type_2 = 0x1000000;  // bit of flags
inline constexpr std::uint32_t pickup_bits = 0x18;             // bit 0: placed relative to the taker
inline constexpr std::uint32_t pickup_radius = 0x1C;           // f32
inline constexpr std::uint32_t pickup_height = 0x20;           // f32
inline constexpr std::uint32_t pickup_spawn_id = 0x24;         // s32

// Flags word bits.
inline constexpr std::uint32_t flag_floor_query = 0x4;
inline constexpr std::uint32_t flag_shown = 0x100;
inline constexpr std::uint32_t flag_no_persistent_bit = 0x200;
inline constexpr std::uint32_t flag_not_pushed = 0x200000;
// Top-cap contacts slide instead of passing through.
inline constexpr std::uint32_t flag_top_slides = 0x80000000;

inline constexpr std::int32_t kind_actor = 1;
inline constexpr std::int32_t kind_shape = 2;
inline constexpr std::int32_t kind_player_body = 11;

// Kind 1: how far an actor reaches, what it sees, and which second reference pick each
// state index allows.
inline constexpr std::uint32_t reach_near = 0x60;            // f32, reach of the first variant field
inline constexpr std::uint32_t reach_far = 0x64;             // f32, reach of the second variant field
inline constexpr std::uint32_t view_distance = 0x68;         // f32
inline constexpr std::uint32_t view_angle_horizontal = 0x6C; // f32
inline constexpr std::uint32_t view_angle_vertical = 0x70;   // f32
inline constexpr std::uint32_t byte_74 = 0x74;               // u8, 11 picks the kind-1 sweep filter
inline constexpr std::uint32_t reference_pick_masks = 0xA8;  // u16, five bits per state index

// Fields the navigation graph binding reads of a level record's data record.
namespace binding {
inline constexpr std::uint32_t flags = 0x18;       // 0x80, 0x40: the flag-coded item type
inline constexpr std::uint32_t coding = 0x1C;      // word 2: flag-coded type; its u16 non-zero: offset point
inline constexpr std::uint32_t type_index = 0x2C;  // s16, index for scene_type_field
inline constexpr std::uint32_t entry_id = 0x2E;    // s16, type-table entry for scene_helper_d
inline constexpr std::uint32_t height = 0x44;      // f32
inline constexpr std::uint32_t radius = 0x48;      // f32
inline constexpr std::uint32_t angle = 0x4C;       // f32
}  // namespace binding

}  // namespace game::type_record
