#pragma once
// A synthetic game for tests of the game start: a cartridge image stored in a data
// folder, its registration, a code section inside the boot copy and one the game maps
// itself, and patch data.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "vexo/games.hpp"

namespace start_test {

inline constexpr const char* game_id = "varkon3.n64.us";
inline constexpr const char* mod_game_id = "varkon3";
inline constexpr std::int64_t entry_vram = static_cast<std::int32_t>(0x80000400u);
inline constexpr std::uint32_t boot_rom_offset = 0x1000;

// The section the game maps at its own address when it starts (on_init).
inline constexpr std::uint32_t mapped_rom_offset = 0x101000;
inline constexpr std::uint32_t mapped_vram = 0x00400000;
inline constexpr std::uint32_t mapped_size = 0x10000;

// Game addresses of the native functions entered in the two sections.
inline constexpr std::uint32_t boot_function_vram = 0x80000500;
inline constexpr std::uint32_t mapped_function_vram = 0x00400100;

// The image: 0x180000 bytes, internal name "VARKON3".
const std::vector<std::uint8_t>& cartridge_image();
// The big-endian word of the image at a cartridge offset.
std::uint32_t image_word(std::uint32_t offset);
const std::vector<std::uint8_t>& patch_data();

// Registers the sections (with the two functions), the patch data and the game with the
// given callbacks; `image` is written as the stored image into `data_folder`, which
// becomes the data folder.
void install_game(const std::filesystem::path& data_folder, const std::vector<std::uint8_t>& image,
                  MipsFunction entry, MipsFunction on_init, MipsFunction thread_setup, MipsFunction boot_function,
                  MipsFunction mapped_function);

// What the port's on_init does for the mapped section: commits it, copies its code from
// the cartridge and enters its functions.
void map_game_section(std::uint8_t* rdram);

}  // namespace start_test
