#pragma once
// The console library's device handle for the parallel interface (OSPiHandle): the
// fields this system reads or fills.

#include <cstdint>

namespace ostrel::os_pi_handle {

inline constexpr std::uint32_t type = 0x04;          // u8
inline constexpr std::uint32_t latency = 0x05;       // u8
inline constexpr std::uint32_t page_size = 0x06;     // u8
inline constexpr std::uint32_t release = 0x07;       // u8
inline constexpr std::uint32_t pulse = 0x08;         // u8
inline constexpr std::uint32_t domain = 0x09;        // u8
inline constexpr std::uint32_t base_address = 0x0C;  // u32

}  // namespace ostrel::os_pi_handle
