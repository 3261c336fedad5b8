#pragma once
// The console's device registers (PI, disk drive) that the library code left in the
// game touches. They are not backed by RDRAM in this system: a register outside the
// committed memory reads 0 (an idle device) and ignores writes.

#include <cstdint>

namespace game::devices {

inline constexpr std::uint32_t pi_dram_address = 0xA4600000;
inline constexpr std::uint32_t pi_cart_address = 0xA4600004;
inline constexpr std::uint32_t pi_read_length = 0xA4600008;
inline constexpr std::uint32_t pi_write_length = 0xA460000C;
inline constexpr std::uint32_t pi_status = 0xA4600010;
inline constexpr std::uint32_t pi_status_dma_busy = 1;
inline constexpr std::uint32_t pi_status_io_busy = 2;
inline constexpr std::uint32_t pi_status_clear_interrupt = 2;
// Timing registers of domain 1; domain 2's follow 0x10 bytes later.
inline constexpr std::uint32_t pi_domain1_latency = 0xA4600014;
inline constexpr std::uint32_t pi_domain1_pulse_width = 0xA4600018;
inline constexpr std::uint32_t pi_domain1_page_size = 0xA460001C;
inline constexpr std::uint32_t pi_domain1_release = 0xA4600020;
inline constexpr std::uint32_t pi_domain_stride = 0x10;

inline constexpr std::uint32_t drive_status = 0xA5000508;
inline constexpr std::uint32_t drive_control = 0xA5000510;

std::uint32_t read_register(const std::uint8_t* rdram, std::uint32_t addr);
void write_register(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value);

// Waits while the PI shows a transfer or input-output in progress.
void wait_for_pi(const std::uint8_t* rdram);

// Programs the timing registers of the handle's domain from the handle (an OSPiHandle).
void set_pi_timing(std::uint8_t* rdram, std::uint32_t handle);

}  // namespace game::devices
