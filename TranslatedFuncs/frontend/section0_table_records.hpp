#pragma once
// The section-0 tables the front end and the game code reach by id or by entry number: two
// self-ordering id tables, the numbered fixed-stride tables, the keyed table and the world
// record the world-entry query runs on.

#include <cstdint>

namespace game::s0table {

// The self-ordering tables: 18 records each, an id word followed by the record's data.
inline constexpr std::uint32_t record_count = 18;
inline constexpr std::uint32_t record_id = 0x00;
inline constexpr std::uint32_t record_data = 0x04;
inline constexpr std::uint32_t records28 = 0x800FF540;
inline constexpr std::uint32_t records28_stride = 28;
inline constexpr std::uint32_t records20 = 0x80102840;
inline constexpr std::uint32_t records20_stride = 20;

// Numbered tables: entry n lies at base + stride x n, entry 1 being the table's first.
inline constexpr std::uint32_t table24_base = 0x800F12B8;
inline constexpr std::uint32_t table24_stride = 24;
inline constexpr std::uint32_t table24_count = 25;
inline constexpr std::uint32_t table24_flag = 0x00;       // u8, non-zero: the entry goes first in mode 2's playlist
inline constexpr std::uint32_t table24_world_key = 0x10;  // s32, -1 none
inline constexpr std::uint32_t table24_name = 0x04;       // label word of the entry's name
inline constexpr std::uint32_t table24_label = 0x08;      // label word shown in the entry's grid cell
inline constexpr std::uint32_t table24_image = 0x16;      // s16, image id of the entry's picture
inline constexpr std::int32_t no_world_key = -1;
inline constexpr std::uint32_t table4_base = 0x800F1528;  // indexed from 0
inline constexpr std::uint32_t table4_stride = 4;
inline constexpr std::uint32_t table8_base = 0x800FF448;  // the award table
inline constexpr std::uint32_t table8_stride = 8;
inline constexpr std::uint32_t table8_count = 29;
inline constexpr std::uint32_t table8_predicate = 0x04;  // game address of the award's predicate, 0 none
inline constexpr std::uint32_t table20b_base = 0x800FF724;
inline constexpr std::uint32_t table20b_stride = 20;

// The keyed table: 24 entries of 20 bytes, searched by the word at +0.
inline constexpr std::uint32_t table20c = 0x800F15F0;
inline constexpr std::uint32_t table20c_stride = 20;
inline constexpr std::uint32_t table20c_count = 24;
inline constexpr std::uint32_t table20c_key = 0x00;
// What the entries of the keyed table describe: the feature of one granted bit (the key).
inline constexpr std::uint32_t table20c_kind = 0x04;     // u32, 0 a toggle, else an action
inline constexpr std::uint32_t table20c_text = 0x08;     // address of the description
inline constexpr std::uint32_t table20c_image = 0x0E;    // u16, image of a granted feature
inline constexpr std::uint32_t table20c_routine = 0x10;  // game routine run on confirming, 0 none

// The world record the world-entry query runs on, and the query's "any" selector.
inline constexpr std::uint32_t world_record = 0x8013DC70;
inline constexpr std::int32_t any_world_entry = -1;

}  // namespace game::s0table
