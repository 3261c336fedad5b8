#pragma once
// The console library's controller records in RDRAM and the values they hold.

#include <cstdint>

namespace ostrel {

inline constexpr std::uint32_t controller_ports = 4;

// OSContStatus, one per port.
namespace cont_status {
inline constexpr std::uint32_t size = 4;
inline constexpr std::uint32_t type = 0x0;    // u16
inline constexpr std::uint32_t status = 0x2;  // u8
inline constexpr std::uint32_t error = 0x3;   // u8, the console's errno
}  // namespace cont_status

// OSContPad, one per port.
namespace cont_pad {
inline constexpr std::uint32_t size = 6;
inline constexpr std::uint32_t button = 0x0;   // u16
inline constexpr std::uint32_t stick_x = 0x2;  // s8
inline constexpr std::uint32_t stick_y = 0x3;  // s8
inline constexpr std::uint32_t error = 0x4;    // u8, the console's errno
}  // namespace cont_pad

inline constexpr std::uint16_t controller_type_joyport = 5;  // absolute stick on a joyport
inline constexpr std::uint8_t cont_status_pak_plugged = 1;
// The pak reported an address checksum error: it is still settling after being plugged.
inline constexpr std::uint8_t cont_status_pak_address_error = 4;
inline constexpr std::uint8_t cont_error_no_response = 8;

}  // namespace ostrel
