#pragma once
// The one game this program runs, as the runtime's registry knows it.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "vexo/games.hpp"

namespace varkon {

inline constexpr const char* game_id = "varkon3.n64.us";
inline constexpr const char* mod_game_id = "varkon3";
inline constexpr const char* game_display_name = "Varkon 3: Duskmire";
// The cartridge header's 20-byte name field.
inline constexpr const char* game_rom_title = "Varkon 3: Duskmire X";
inline constexpr std::int64_t game_entry_vram = static_cast<std::int32_t>(0x80000400);
// The launcher's picture of the game, in the UI's assets.
inline constexpr const char* game_thumbnail_file = "game_thumbnail.png";

// The XXH3-64 digest of the supported release's normalised cartridge image, supplied with
// the build (VEXO_GAME_DIGEST). Without one no image matches. Defined apart from the rest
// of the port (game_digest.cpp, the library varkon_game_digest), so that the tests can
// build the program for an image of their own.
std::uint64_t supported_rom_digest();
bool has_supported_rom_digest();

// The program's game entries, in order (one).
std::vector<vexo::GameRegistration>& games();

// Reads the thumbnail file into the entries; a file that cannot be read leaves an empty
// thumbnail. Returns whether it was read.
bool load_game_thumbnail(const std::filesystem::path& path);

// Registers every entry with the runtime, in order.
void register_games();

}  // namespace varkon
