#pragma once
// Pooled scene objects: the pool container's list heads and the element record's fields.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../world/world_records.hpp"

namespace game::objpool {

// Pool container (the scene record holds one at +0x12038).
inline constexpr std::uint32_t free_head = 0x3D00;    // linked through elem::next
inline constexpr std::uint32_t active_head = 0x3D04;  // newest first
inline constexpr std::uint32_t active_tail = 0x3D08;  // oldest

// The second pool keeps its heads in globals.
inline constexpr std::uint32_t second_free_head = 0x801539A8;
inline constexpr std::uint32_t second_active_head = 0x801539AC;
inline constexpr std::uint32_t second_active_tail = 0x801539B0;

namespace elem {
inline constexpr std::uint32_t kind = 0x00;         // byte
inline constexpr std::uint32_t scene_id = 0x04;     // s16
inline constexpr std::uint32_t position = 0x08;     // f32 x, y, z
inline constexpr std::uint32_t spawn_word = 0x14;
inline constexpr std::uint32_t draw_list = 0x18;
inline constexpr std::uint32_t velocity = 0x1C;     // f32 x, y, z
inline constexpr std::uint32_t table_entry = 0x50;
inline constexpr std::uint32_t word_54 = 0x54;      // -1 at spawn
inline constexpr std::uint32_t word_58 = 0x58;
inline constexpr std::uint32_t word_5c = 0x5C;
inline constexpr std::uint32_t word_170 = 0x170;
inline constexpr std::uint32_t word_174 = 0x174;    // a cartridge float at spawn
inline constexpr std::uint32_t word_178 = 0x178;
inline constexpr std::uint32_t word_17c = 0x17C;
inline constexpr std::uint32_t word_180 = 0x180;
inline constexpr std::uint32_t box = 0x184;         // f32 min x, y, z, max x, y, z
inline constexpr std::uint32_t float_19c = 0x19C;
inline constexpr std::uint32_t flags = 0x1A4;       // u16
inline constexpr std::uint32_t scene_registration = 0x1B0;
inline constexpr std::uint32_t word_1c8 = 0x1C8;
inline constexpr std::uint32_t life = 0x1D0;        // f32
inline constexpr std::uint32_t word_1d4 = 0x1D4;
inline constexpr std::uint32_t in_use = 0x1D8;      // bit 0
inline constexpr std::uint32_t owner_counter = 0x1DC;
inline constexpr std::uint32_t prev = 0x1E0;
inline constexpr std::uint32_t next = 0x1E4;
}  // namespace elem

// Flags at elem::flags.
inline constexpr std::uint16_t flag_drawable = 0x02;
inline constexpr std::uint16_t flag_not_collectable = 0x200;
inline constexpr std::uint16_t flag_never_culled = 0x400;

// A box: minimum x, y, z then maximum x, y, z.
namespace box {
inline constexpr std::uint32_t min = 0x00;
inline constexpr std::uint32_t max = 0x0C;
}  // namespace box

inline constexpr std::uint32_t scene_record = ::game::world::record;
inline constexpr std::uint32_t scene_visibility_box = 0x8016A4E0;
inline constexpr std::uint32_t view_box = 0x350;           // in a view record
inline constexpr std::uint32_t view_cull_record = 0x2F0;   // in a view record
inline constexpr std::uint32_t spawning_enabled = 0x80104EAC;
inline constexpr std::uint32_t frontend_mode = game_state::state_mode;
inline constexpr std::uint32_t draw_list_play = 0x80138CE0;
inline constexpr std::uint32_t draw_list_frontend = 0x80138E80;
inline constexpr std::uint32_t time_step = 0x80104E78;     // f32

// Collection results: up to 512 element addresses and their count.
inline constexpr std::uint32_t collect_entries = 0x144;
inline constexpr std::uint32_t collect_count = 0x944;
inline constexpr std::uint32_t collect_limit = 512;

}  // namespace game::objpool
