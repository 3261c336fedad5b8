#pragma once
// The controller accessories the port reports, and the game's controller-pak calls that
// the port answers from the pak images (controller_pak_store.hpp). The console library's
// pak functions are replaced in the game's section 1 by game::varkon_pak_init,
// varkon_pak_free_blocks, varkon_pak_file_state, varkon_pak_find_file,
// varkon_pak_allocate_file, varkon_pak_delete_file and varkon_pak_read_write_file
// (declared with every game function in game/functions.hpp).

#include <cstdint>

#include "vexo/game_function.hpp"

namespace varkon {

inline constexpr std::int32_t accessory_none = 0;
inline constexpr std::int32_t accessory_controller_pak = 1;
inline constexpr std::int32_t accessory_rumble_pak = 2;

// Controller 1 (channel 0) has a controller pak; the other ports have nothing.
std::int32_t pak_accessory_kind(std::int32_t channel);

// Results of the pak calls, as the console library numbers them.
inline constexpr std::int32_t pfs_ok = 0;
inline constexpr std::int32_t pfs_no_pak = 1;
inline constexpr std::int32_t pfs_controller_failure = 4;  // also: the pak file could not be saved
inline constexpr std::int32_t pfs_invalid = 5;             // invalid argument, or no such file
inline constexpr std::int32_t pfs_data_full = 7;
inline constexpr std::int32_t pfs_directory_full = 8;
inline constexpr std::int32_t pfs_file_exists = 9;
inline constexpr std::int32_t pfs_wrong_pak = 10;

// OSPfs fields beyond the ones the rumble calls use (ostrel::os_pfs).
namespace os_pfs_pak {
inline constexpr std::uint32_t id = 0x0C;                // 32 bytes
inline constexpr std::uint32_t label = 0x2C;             // 32 bytes
inline constexpr std::uint32_t version = 0x4C;           // s32
inline constexpr std::uint32_t dir_size = 0x50;          // s32
inline constexpr std::uint32_t inode_table = 0x54;       // s32, a block number
inline constexpr std::uint32_t minode_table = 0x58;      // s32, a block number
inline constexpr std::uint32_t dir_table = 0x5C;         // s32, a block number
inline constexpr std::uint32_t inode_start_page = 0x60;  // s32
inline constexpr std::uint32_t banks = 0x64;             // u8
}  // namespace os_pfs_pak

inline constexpr std::int32_t pfs_status_initialised = 1;

// OSPfsState, 32 bytes.
namespace os_pfs_state {
inline constexpr std::uint32_t file_size = 0x00;     // u32
inline constexpr std::uint32_t game_code = 0x04;     // u32
inline constexpr std::uint32_t company_code = 0x08;  // u16
inline constexpr std::uint32_t extension = 0x0A;     // 4 bytes
inline constexpr std::uint32_t name = 0x0E;          // 16 bytes
}  // namespace os_pfs_state

}  // namespace varkon

namespace game {

// The game's repair call for a damaged pak (a0 OSPfs): the port's images are never
// damaged in the console's sense, so it only answers v0 = 0.
VEXO_GAME_FUNCTION_ATTRIBUTES void varkon_pak_stub_ok(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game
