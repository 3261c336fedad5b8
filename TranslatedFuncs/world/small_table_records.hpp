#pragma once
// Small lookup tables of the game's data segments: the record-8 table that keeps each id
// in its own slot, the 20-byte entry tables, the pointer table with its default, and the
// level band tables of section 1.

#include <cstdint>

namespace game::small_tables {

// Record-8 table: 18 entries {s32 id, u32 value}; the slot of id n is entry n - 1.
inline constexpr std::uint32_t record8 = 0x80100430;
inline constexpr std::uint32_t record8_entries = 18;
inline constexpr std::uint32_t record8_size = 8;
inline constexpr std::uint32_t record8_value = 4;

// 20-byte entries; the finders compare word +4 or word +8 of entries 1 to 9.
inline constexpr std::uint32_t table20 = 0x800F31AC;
inline constexpr std::uint32_t table20c = 0x800F3288;
inline constexpr std::uint32_t table20_size = 20;
inline constexpr std::uint32_t table20_first_searched = 1;
inline constexpr std::uint32_t table20_last_searched = 9;

inline constexpr std::uint32_t pointer_table = 0x800F30F0;
inline constexpr std::uint32_t default_record = 0x800F30E0;

// Range record: s32 first at +4, s32 last at +8.
inline constexpr std::uint32_t range_first = 4;
inline constexpr std::uint32_t range_last = 8;
inline constexpr std::uint32_t range_size = 12;

// Five band ranges (below 2000, then one per thousand up to 5999) and five keyed records
// {s32 key, range record}.
inline constexpr std::uint32_t band_ranges = 0x0040F110;
inline constexpr std::uint32_t keyed_ranges = 0x0040F14C;
inline constexpr std::uint32_t keyed_size = 16;
inline constexpr std::uint32_t keyed_range = 4;
inline constexpr std::uint32_t range_records = 5;

inline constexpr std::uint32_t type_ids = 27;  // type ids 0 to 26

}  // namespace game::small_tables
