#pragma once
// Ground marks: the 80-byte records of the trail system, sorted into kind lists, and the
// quad they are drawn with.

#include <cstdint>

namespace game::ground_mark {

// In the trail system record.
inline constexpr std::uint32_t records = 0x7598;
inline constexpr std::uint32_t record_count = 100;
inline constexpr std::uint32_t kind_lists = 0x94D8;  // one intrusive list header per kind
inline constexpr std::uint32_t kind_count = 14;
inline constexpr std::uint32_t free_list = 0x95F0;
inline constexpr std::uint32_t free_count = 0x9600;  // s32: record_count when none is used

// Ground mark.
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t matrix = 0x08;        // fixed-point
inline constexpr std::uint32_t position_x = 0x20;    // s16: integer translation of the matrix
inline constexpr std::uint32_t position_y = 0x22;
inline constexpr std::uint32_t position_z = 0x24;
inline constexpr std::uint32_t owner_key = 0x48;

inline constexpr std::uint32_t faint_kind = 5;  // drawn last and fainter

// The shared quad: texture, vertices and render set-up lists (game data).
inline constexpr std::uint32_t texture = 0x80103920;
inline constexpr std::uint32_t vertices = 0x8013D400;
inline constexpr std::uint32_t setup_list = 0x800FFA70;
inline constexpr std::uint32_t faint_setup_list = 0x800FFB28;

// The visible box of the view (floats): minimum x, y, z, then maximum x, y, z.
inline constexpr std::uint32_t visible_min = 0x8016A4E0;
inline constexpr std::uint32_t visible_max = 0x8016A4EC;

}  // namespace game::ground_mark
