#pragma once
// The carry types of a large record: the descriptor table, the type records that name the
// kind each type counts on, and the per-kind table of the multi-player caps.

#include <cstdint>

namespace game::carry_type {

inline constexpr std::uint32_t descriptors = 0x8010BAC8;  // word per type id
inline constexpr std::uint32_t type_ids = 27;
inline constexpr std::uint32_t kinds = 13;

// Descriptor.
inline constexpr std::uint32_t single_player_info = 0x28;
inline constexpr std::uint32_t multiplayer_info = 0x2C;  // 0: use the single-player one

// Type record.
inline constexpr std::uint32_t info_kind = 0x00;  // s8, -1 no count
inline constexpr std::uint32_t info_cap = 0x02;   // s16, cap of the kind in mode 0

// Per-kind table, 12 bytes an entry.
inline constexpr std::uint32_t kind_table = 0x800FE4D4;
inline constexpr std::uint32_t kind_entry_size = 12;
inline constexpr std::uint32_t kind_icon = 0x00;             // s16
inline constexpr std::uint32_t kind_multiplayer_cap = 0x08;  // s32, before scaling

}  // namespace game::carry_type
