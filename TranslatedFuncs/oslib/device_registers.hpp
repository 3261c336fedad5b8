#pragma once
// The console's device registers (PI, disk drive) that the library code left in the
// game touches, and the development host's devices on the cartridge bus. They are not
// backed by RDRAM in this system: a register outside the committed memory reads 0 (an
// idle device) and ignores writes. The host's devices answer "no host present" unless a
// host device is installed (the tests install scripted hosts).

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

// The parallel host link: 16-bit registers whose low byte carries the value.
inline constexpr std::uint32_t link_window_start = 0xB2000000;
inline constexpr std::uint32_t link_window_end = 0xB2000024;
// The host's word devices: cartridge ROM window, host buffers and mailbox words.
inline constexpr std::uint32_t host_bus_start = 0xB0000000;
inline constexpr std::uint32_t host_bus_end = 0xB2000000;

// A host on the parallel link, seen register by register.
class HostLinkDevice {
public:
    virtual ~HostLinkDevice() = default;
    // False when nothing answers: a wait for the host gives up after its first poll.
    virtual bool host_present() const = 0;
    // `reg` is the register's game address (0xB2000000 + 4 n).
    virtual std::uint8_t read(std::uint32_t reg) = 0;
    virtual void write(std::uint32_t reg, std::uint8_t value) = 0;
};

// A host behind the word devices of the cartridge bus.
class HostBusDevice {
public:
    virtual ~HostBusDevice() = default;
    virtual std::uint32_t read_word(std::uint32_t addr) = 0;
    virtual void write_word(std::uint32_t addr, std::uint32_t value) = 0;
};

// The installed link host, or the stand-in that answers "no host present". Installing
// nullptr puts the stand-in back.
HostLinkDevice& host_link();
void install_host_link(HostLinkDevice* device);
// The installed bus host, or nullptr when none is (the words then read 0).
HostBusDevice* host_bus();
void install_host_bus(HostBusDevice* device);

// Registers of the link window: the byte load at the register's address + 1 and the
// halfword store at its address. Elsewhere they reach committed memory, or read 0.
std::uint8_t read_register_byte(const std::uint8_t* rdram, std::uint32_t addr);
void write_register_halfword(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t value);

// Word registers; the host's bus words go to the installed bus host.
std::uint32_t read_register(const std::uint8_t* rdram, std::uint32_t addr);
void write_register(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value);

// Waits while the PI shows a transfer or input-output in progress.
void wait_for_pi(const std::uint8_t* rdram);

// Programs the timing registers of the handle's domain from the handle (an OSPiHandle).
void set_pi_timing(std::uint8_t* rdram, std::uint32_t handle);

}  // namespace game::devices
