#pragma once
// The console library's controller-pak records and the serial command buffer its
// internal routines use.

#include <cstdint>

namespace game::pak {

// OSPfs (0x68 bytes).
namespace os_pfs {
inline constexpr std::uint32_t status = 0x00;            // s32
inline constexpr std::uint32_t queue = 0x04;             // u32
inline constexpr std::uint32_t channel = 0x08;           // s32
inline constexpr std::uint32_t inode_table = 0x54;       // s32: first block of the index pages
inline constexpr std::uint32_t inode_start_page = 0x60;  // s32: first data page of bank 0
inline constexpr std::uint32_t banks = 0x64;             // u8
inline constexpr std::uint32_t activebank = 0x65;        // u8
}  // namespace os_pfs

inline constexpr std::uint32_t blocks_per_page = 8;
inline constexpr std::uint32_t block_size = 32;
inline constexpr std::uint32_t page_size = 256;
inline constexpr std::uint32_t pages_per_bank = 128;

// Index entries.
inline constexpr std::uint16_t entry_last_page = 1;
inline constexpr std::uint16_t entry_free = 3;
inline constexpr std::uint32_t first_data_page_of_later_banks = 1;

// Results of the library.
inline constexpr std::int32_t result_ok = 0;
inline constexpr std::int32_t result_inconsistent = 3;

// The serial command buffer and the library's controller count.
inline constexpr std::uint32_t command_buffer = 0x801776F0;
inline constexpr std::uint32_t controller_count = 0x80173500;  // u8
inline constexpr std::uint8_t command_end = 0xFE;
inline constexpr std::uint32_t status_request_size = 8;  // one per controller

// The reply's error bits sit in the top two bits of its receive-size byte.
inline constexpr std::uint8_t reply_error_bits = 0xC0;
inline constexpr unsigned reply_error_shift = 4;
inline constexpr std::uint8_t pak_inserted = 0x01;
inline constexpr std::uint8_t pak_busy = 0x04;  // the address-checksum error bit: the pak is settling

}  // namespace game::pak
