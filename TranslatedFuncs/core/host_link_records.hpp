#pragma once
// The parallel host link: its registers on the cartridge bus, the mirror bytes through
// which they are written, the driver's globals and the monitor's records.

#include <cstdint>

namespace game::link {

// Registers (game addresses); each is read as the low byte at the address + 1.
inline constexpr std::uint32_t data = 0xB2000000;
inline constexpr std::uint32_t aux = 0xB2000004;
inline constexpr std::uint32_t cfg = 0xB2000008;
inline constexpr std::uint32_t ctrl = 0xB200000C;
inline constexpr std::uint32_t peer = 0xB2000010;
inline constexpr std::uint32_t status = 0xB2000014;
inline constexpr std::uint32_t rx_start = 0xB2000018;
inline constexpr std::uint32_t fifo = 0xB2000020;
inline constexpr std::uint32_t low_byte = 1;

// Mirror bytes of data, aux, cfg, ctrl and peer, in that order from this address.
inline constexpr std::uint32_t mirrors = 0x80125420;
inline constexpr std::uint32_t peer_mirror = 0x80125424;
inline constexpr std::uint32_t timed_out = 0x80125430;
inline constexpr std::uint32_t timeout_count = 0x80100420;

// The mirror byte of a written register (data, aux, cfg or ctrl).
constexpr std::uint32_t mirror_of(std::uint32_t reg) { return mirrors + (reg - data) / 4; }

namespace ctrl_bits {
inline constexpr std::uint32_t mode_mask = 0x07;
inline constexpr std::uint32_t block_send = 1;
inline constexpr std::uint32_t byte_receive = 2;
inline constexpr std::uint32_t byte_send = 3;
inline constexpr std::uint32_t strobe = 0x08;
}  // namespace ctrl_bits

namespace aux_bits {
inline constexpr std::uint32_t output = 0x01;
inline constexpr std::uint32_t aux1 = 0x02;
inline constexpr std::uint32_t attention = 0x04;
inline constexpr std::uint32_t block_in = 0x08;
}  // namespace aux_bits

namespace cfg_bits {
inline constexpr std::uint32_t burst = 0x02;
inline constexpr std::uint32_t enable = 0x40;
}  // namespace cfg_bits

namespace status_bits {
inline constexpr std::uint32_t ack = 0x01;
inline constexpr std::uint32_t attention_seen = 0x02;
inline constexpr std::uint32_t fifo_ready = 0x40;
}  // namespace status_bits

inline constexpr std::uint32_t peer_ready = 0x40;

inline constexpr std::uint32_t inner_polls = 20000;
inline constexpr std::uint8_t sync_request = 0x10;
inline constexpr std::uint8_t sync_answer = 0x11;

// The monitor's records.
inline constexpr std::uint32_t download_area = 0x80100000;
inline constexpr std::uint32_t download_record = 0x80100410;
inline constexpr std::uint32_t download_capacity = download_record - download_area;
namespace download {
inline constexpr std::uint32_t valid = 0x0;
inline constexpr std::uint32_t address = 0x4;
inline constexpr std::uint32_t length = 0x8;
}  // namespace download
inline constexpr std::uint32_t query_hook = 0x8010041C;
inline constexpr std::uint32_t ident_string = 0x800F3010;

}  // namespace game::link
