#pragma once
// The four warp slots that bend and tint geometry near a point, and the table of handlers
// that each slot's type names.

#include <cstdint>

namespace game::warp {

// WarpSlot (124 bytes), four in a row.
inline constexpr std::uint32_t slots = 0x80125440;
inline constexpr std::uint32_t slot_size = 124;
inline constexpr std::uint32_t slot_count = 4;
inline constexpr std::uint32_t type = 0x00;            // s32, free_slot when unused
inline constexpr std::uint32_t state = 0x04;           // s32, ripple: growing or decaying
inline constexpr std::uint32_t age = 0x0C;             // f32, ripple: time since its phase began
inline constexpr std::uint32_t centre = 0x10;          // f32 x, y, z
inline constexpr std::uint32_t radius = 0x28;          // f32
inline constexpr std::uint32_t radius_squared = 0x2C;  // f32
inline constexpr std::uint32_t owner = 0x38;           // pull: the object holding it, 0 released
inline constexpr std::uint32_t ripple = 0x3C;          // ripple parameter block

inline constexpr std::int32_t decaying = 0;
inline constexpr std::int32_t growing = 1;

// The ripple's parameter block, 13 floats.
namespace wave {
inline constexpr std::uint32_t peak = 0x00;
inline constexpr std::uint32_t amplitude = 0x04;
inline constexpr std::uint32_t growth = 0x08;
inline constexpr std::uint32_t decay = 0x0C;
inline constexpr std::uint32_t distance_factor = 0x10;
inline constexpr std::uint32_t time_factor = 0x14;
inline constexpr std::uint32_t crest_tint = 0x18;   // r, g, b
inline constexpr std::uint32_t trough_tint = 0x24;  // r, g, b
inline constexpr std::uint32_t time = 0x30;
}  // namespace wave

// A vertex list the vertex handlers bend: a count and the console's 16-byte vertices.
namespace vertex_list {
inline constexpr std::uint32_t count = 0x4;
inline constexpr std::uint32_t first = 0x8;
}  // namespace vertex_list

namespace vertex {
inline constexpr std::uint32_t size = 16;
inline constexpr std::uint32_t x = 0x0;  // s16, then y and z
inline constexpr std::uint32_t colour = 0xC;  // u8 r, g, b, a
}  // namespace vertex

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
