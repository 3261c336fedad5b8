#pragma once
// The console library's controller-pak records (OSPfs, OSPfsState), its result codes,
// and the pak's page format, shared by the rumble calls, the pak library left in the
// game and the port's pak files.

#include <cstdint>

namespace ostrel {

// OSPfs, 0x68 bytes.
namespace os_pfs {
inline constexpr std::uint32_t size = 0x68;
inline constexpr std::uint32_t status = 0x00;            // s32, pfs_status_* bits
inline constexpr std::uint32_t queue = 0x04;             // u32
inline constexpr std::uint32_t channel = 0x08;           // s32
inline constexpr std::uint32_t id = 0x0C;                // 32 bytes
inline constexpr std::uint32_t label = 0x2C;             // 32 bytes
inline constexpr std::uint32_t version = 0x4C;           // s32
inline constexpr std::uint32_t dir_size = 0x50;          // s32
inline constexpr std::uint32_t inode_table = 0x54;       // s32: first block of the index pages
inline constexpr std::uint32_t minode_table = 0x58;      // s32: first block of their mirrors
inline constexpr std::uint32_t dir_table = 0x5C;         // s32: first block of the directory
inline constexpr std::uint32_t inode_start_page = 0x60;  // s32: first data page of bank 0
inline constexpr std::uint32_t banks = 0x64;             // u8
inline constexpr std::uint32_t activebank = 0x65;        // u8
}  // namespace os_pfs

inline constexpr std::int32_t pfs_status_initialised = 1;
inline constexpr std::int32_t pfs_status_motor_initialised = 8;

// OSPfsState, 32 bytes.
namespace os_pfs_state {
inline constexpr std::uint32_t size = 0x20;
inline constexpr std::uint32_t file_size = 0x00;     // u32
inline constexpr std::uint32_t game_code = 0x04;     // u32
inline constexpr std::uint32_t company_code = 0x08;  // u16
inline constexpr std::uint32_t extension = 0x0A;     // 4 bytes
inline constexpr std::uint32_t name = 0x0E;          // 16 bytes
}  // namespace os_pfs_state

// Results of the pak and rumble calls.
namespace pfs_result {
inline constexpr std::int32_t ok = 0;
inline constexpr std::int32_t no_pak = 1;
inline constexpr std::int32_t inconsistent = 3;
inline constexpr std::int32_t controller_failure = 4;
inline constexpr std::int32_t invalid = 5;  // invalid argument, or no such file
inline constexpr std::int32_t data_full = 7;
inline constexpr std::int32_t directory_full = 8;
inline constexpr std::int32_t file_exists = 9;
inline constexpr std::int32_t wrong_pak = 10;     // a rumble pak where a controller pak was asked for
inline constexpr std::int32_t wrong_device = 11;  // not the pak that was asked for
}  // namespace pfs_result

// The pak's format: 32-byte blocks, 256-byte pages, banks of 128 pages, one index page
// per bank whose u16 entry for a page is the next page of its file as (bank << 8) | page,
// or one of the marks below.
namespace pak_format {
inline constexpr std::uint32_t block_size = 32;
inline constexpr std::uint32_t blocks_per_page = 8;
inline constexpr std::uint32_t page_size = block_size * blocks_per_page;
inline constexpr std::uint32_t pages_per_bank = 128;
inline constexpr std::uint32_t bank_size = page_size * pages_per_bank;
inline constexpr std::uint32_t max_banks = 62;
inline constexpr std::uint32_t directory_entries = 16;
inline constexpr std::uint32_t first_data_page_of_later_banks = 1;
inline constexpr std::uint16_t index_last_page = 0x0001;
inline constexpr std::uint16_t index_free = 0x0003;
}  // namespace pak_format

}  // namespace ostrel
