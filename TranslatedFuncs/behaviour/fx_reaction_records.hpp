#pragma once
// The reaction table of an effect definition (what an element sends, spawns and plays when it
// ends or touches something), the contacts of the collision result record the reactions read,
// and the cartridge constants of the reactions and object contacts.

#include <cstdint>

namespace game::effect::reaction {

// Reaction table (definition entry word +0x18): 18 rows.
inline constexpr std::uint32_t row_count = 18;
inline constexpr std::uint32_t event_words = 0x00;  // two words per row, 8 x row
inline constexpr std::uint32_t follow_up_ids = 0x90;  // u16 per row
inline constexpr std::uint32_t event_ids = 0xB4;      // u16 per row
inline constexpr std::uint32_t sound_ids = 0xD8;      // u16 per row
inline constexpr std::uint16_t none = 0xFFFF;

// Rows by situation.
inline constexpr std::uint32_t row_contact = 0;
inline constexpr std::uint32_t row_surface = 1;
inline constexpr std::uint32_t row_extra_event = 4;
inline constexpr std::uint32_t row_on_surface_object = 6;
inline constexpr std::uint32_t row_end = 14;
inline constexpr std::uint32_t row_end_on_surface = 16;

// Definition flags read by the reactions.
inline constexpr std::uint32_t def_contact_direction = 0x10;
inline constexpr std::uint32_t def_contact_c_once = 0x800;
inline constexpr std::uint32_t def_surface_removes = 0x20000;
inline constexpr std::uint32_t def_place_mark = 0x800000;

// Element flags set by the reactions.
inline constexpr std::uint32_t flag_surface_or_d_reacted = 0x200;
inline constexpr std::uint32_t flag_contact_c_reacted = 0x400;
inline constexpr std::uint32_t flags_fixed = 0x30000;          // attached or stuck
inline constexpr std::uint32_t flag_slide_impact = 0x4000000;

// Element field: the factor that damps the angle rates at a level contact (f32).
inline constexpr std::uint32_t angle_rate_damping = 0x1CC;

// Response code that removes the element after its contact.
inline constexpr std::int8_t response_remove = 1;

// Flags of an event-table row read by the effect handlers.
inline constexpr std::uint32_t event_removes = 0x1;
inline constexpr std::uint32_t event_to_all = 0x2;
inline constexpr std::uint32_t event_scaled = 0x4;

// Flags handed to follow-up spawns.
inline constexpr std::uint32_t follow_up_flag = 1;
inline constexpr std::uint32_t trail_flags = 0x20E001;
inline constexpr std::int32_t trail_facing = -1;
inline constexpr std::int32_t object_facing = -8;

}  // namespace game::effect::reaction

// The collision result record as the reactions read it (filled by the collision query).
namespace game::effect::contact {

inline constexpr std::uint32_t object = 0x80126FF0;          // address of the object hit, or 0
inline constexpr std::uint32_t object_point = 0x80126FF8;    // f32 x3
inline constexpr std::uint32_t part_index = 0x80127004;      // s32, -1 none
inline constexpr std::uint32_t part_byte = 0x8012706D;       // u8
inline constexpr std::uint32_t situation_byte = 0x8012706E;  // u8
inline constexpr std::uint32_t c_point = 0x80127090;         // f32 x3
inline constexpr std::uint32_t c_facing = 0x8012709C;        // s32
inline constexpr std::uint32_t d_point = 0x801270A8;         // f32 x3
inline constexpr std::uint32_t surface_point = 0x801270B8;   // f32 x3
inline constexpr std::uint32_t surface_code = 0x801270C4;    // s32
inline constexpr std::uint32_t vector = 0x801270C8;          // f32 x3
inline constexpr std::uint32_t height = 0x801270D8;          // f32
inline constexpr std::uint32_t drift = 0x801270E0;           // f32 x3
inline constexpr std::uint32_t options = 0x801270F0;         // u32
inline constexpr std::uint32_t option_catch = 0x1000000;
inline constexpr std::int32_t no_part = -1;

}  // namespace game::effect::contact

// Cartridge constants (f32) of the reactions and object contacts.
namespace game::effect::reaction_constants {

inline constexpr std::uint32_t trail_spacing = 0x800FA9F8;
inline constexpr std::uint32_t stick_direction_length = 0x800FA748;
inline constexpr std::uint32_t stick_push_out = 0x800FA74C;
inline constexpr std::uint32_t stick_point_gravity = 0x800FA750;
inline constexpr std::uint32_t local_velocity_length = 0x800FA754;
inline constexpr std::uint32_t stick_part_gravity = 0x800FA758;
inline constexpr std::uint32_t drift_length = 0x800FA7FC;
inline constexpr std::uint32_t drift_factor = 0x800FA800;

}  // namespace game::effect::reaction_constants

// Fields of the object hit that the object contacts read beyond the common object layout.
namespace game::effect::hit_object {

inline constexpr std::uint32_t hit_matrices = 0x0B8;    // address of 64-byte fixed-point part matrices
inline constexpr std::uint32_t contact_hook = 0x2D0;    // game address or 0
inline constexpr std::uint32_t body_base = 0xDC4;       // f32
inline constexpr std::uint32_t body_test = 0xDC8;       // word, 0 = no height test
inline constexpr std::uint32_t owner_hold_word = 0x670; // of the owner of ids 53 and 54
inline constexpr std::uint32_t brain_no_follow_up_flag = 0x2;  // of the word at +0x180
inline constexpr std::uint32_t flag_part_hits = 0x1000000;
inline constexpr std::uint32_t flag_holds_parts = 0x2000000;
inline constexpr std::uint32_t flags_part_records = 0x3000000;
inline constexpr std::uint32_t matrix_size = 64;

}  // namespace game::effect::hit_object
