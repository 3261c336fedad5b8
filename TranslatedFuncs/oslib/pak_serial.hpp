#pragma once
// The serial command buffer the controller-pak library's internal routines use. Its
// records, results and page format are the console library's (ostrel/records).

#include <cstdint>

namespace game::pak {

// The serial command buffer and the library's controller count.
inline constexpr std::uint32_t command_buffer = 0x801776F0;
inline constexpr std::uint32_t controller_count = 0x80173500;  // u8
inline constexpr std::uint8_t command_end = 0xFE;
inline constexpr std::uint32_t status_request_size = 8;  // one per controller

// The reply's error bits sit in the top two bits of its receive-size byte.
inline constexpr std::uint8_t reply_error_bits = 0xC0;
inline constexpr unsigned reply_error_shift = 4;

}  // namespace game::pak
