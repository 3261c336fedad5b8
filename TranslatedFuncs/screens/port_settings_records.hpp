#pragma once
// The per-port settings screen's globals: the port asked for by another screen, the port being
// edited and the address of its 8-byte record among the four at port_records.

#include <cstdint>

namespace game::portset {

inline constexpr std::uint32_t request = 0x80102A40;  // s32 port shown first on the next opening; -1 none
inline constexpr std::uint32_t port = 0x80102A44;     // s32 port edited; -1 while the screen is closed
inline constexpr std::uint32_t record = 0x80102A48;   // address of that port's record

inline constexpr std::uint32_t port_records = 0x80166080;
inline constexpr std::uint32_t record_size = 8;
inline constexpr std::int32_t no_port = -1;

// The fields of a port's record.
inline constexpr std::uint32_t slider_a = 0;   // u8, 8..248
inline constexpr std::uint32_t slider_b = 1;   // u8, 8..248
inline constexpr std::uint32_t choice_lo = 2;  // u8, with choice_hi the four-way choice lo + 2 hi
inline constexpr std::uint32_t choice_hi = 3;  // u8
inline constexpr std::uint32_t choice = 2;     // u16, both choice bytes as one halfword
inline constexpr std::uint32_t toggle_a = 4;   // u8, 0/1
inline constexpr std::uint32_t toggle_b = 5;   // u8, 0/1
inline constexpr std::uint32_t toggle_c = 6;   // u8, 0/1
inline constexpr std::uint32_t level = 7;      // u8, 0..20

}  // namespace game::portset
