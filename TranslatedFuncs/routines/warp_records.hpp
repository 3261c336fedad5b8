#pragma once
// The four warp slots that bend and tint geometry near a point, and the table of handlers
// that each slot's type names.

#include <cstdint>

namespace game::warp {

// WarpSlot (124 bytes), four in a row.
inline constexpr std::uint32_t slots = 0x80125440;
inline constexpr std::uint32_t slot_size = 124;
inline constexpr std::uint32_t slot_count = 4;
inline constexpr std::uint32_t type = 0x00;  // s32, free_slot when unused

inline constexpr std::int32_t free_slot = -1;

inline constexpr std::uint32_t slot(std::uint32_t index) { return slots + slot_size * index; }

// WarpSlotType (28 bytes): handler addresses, 0 for none.
namespace handler {
inline constexpr std::uint32_t table = 0x801026E4;
inline constexpr std::uint32_t entry_size = 28;
inline constexpr std::uint32_t start = 0x00;
inline constexpr std::uint32_t vertices = 0x04;
inline constexpr std::uint32_t reach = 0x08;
inline constexpr std::uint32_t frame = 0x10;
inline constexpr std::uint32_t point = 0x14;

inline constexpr std::uint32_t of(std::int32_t type, std::uint32_t which) {
    return table + entry_size * static_cast<std::uint32_t>(type) + which;
}
}  // namespace handler

}  // namespace game::warp
