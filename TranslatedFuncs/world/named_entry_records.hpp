#pragma once
// The named-entry table of a level: the caller's record of the loaded table, and the
// table's data (entry size, count, then entries that each begin with a zero-ended name).

#include <cstdint>

namespace game::named_entries {

// The caller's record.
inline constexpr std::uint32_t count = 0x0;
inline constexpr std::uint32_t handle = 0x4;  // 0: no table loaded

// The loaded data.
inline constexpr std::uint32_t entry_size = 0x0;
inline constexpr std::uint32_t entry_count = 0x4;
inline constexpr std::uint32_t entries = 0x8;
inline constexpr std::uint32_t copied_bytes = 16;

// Where it comes from: entry 22 of the level's resource list, loaded with these tags.
inline constexpr std::uint32_t resource_index = 22;
inline constexpr std::uint32_t list_tag = 0x800FA660;
inline constexpr std::uint32_t table_tag = 0x800FA670;
inline constexpr std::uint32_t load_completion = 0x00276250;  // res_callback

}  // namespace game::named_entries
