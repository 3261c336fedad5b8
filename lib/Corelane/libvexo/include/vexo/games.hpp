#pragma once
// The games the program can run, and the user's cartridge images for them: checking a
// chosen image, keeping its normalised copy (the stored image) in the data folder, and
// loading that copy when the game starts.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "vexo/mips_context.hpp"
#include "vexo/save_kind.hpp"

namespace vexo {

struct GameRegistration {
    std::uint64_t rom_hash;         // XXH3-64 (seed 0) of the whole normalised image
    std::string rom_title;          // internal name at image offset 0x20
    std::string display_name;       // must not be empty
    std::string game_id;            // names the stored image and keys the registry
    std::string mod_game_id;        // empty: no mod support
    SaveKind save_kind;
    std::span<const std::uint8_t> thumbnail;
    bool is_enabled;
    std::int64_t entry_vram;        // sign-extended; the first MiB of code is copied here
    MipsFunction entry;
    MipsFunction thread_setup;      // may be null
    MipsFunction on_init;           // may be null
    // 1: hooked game functions are rebuilt from the image the transform returns for the
    // loaded cartridge image (none: from no image); otherwise from the loaded image.
    std::uint8_t rom_transform_flag = 0;
    std::vector<std::uint8_t> (*rom_transform)(std::span<const std::uint8_t> image) = nullptr;
};

enum class RomCheckResult : std::uint32_t {
    ok = 0,                     // matches; the stored image was written
    unreadable = 1,             // the file cannot be read or is empty
    not_a_cartridge_image = 2,  // the first word is in none of the three byte orders
    wrong_game = 3,             // other digest, other internal name
    not_supported = 4,          // never returned
    wrong_version = 5,          // other digest, same internal name
    unknown_game = 6,           // the game id is not registered
    store_failed = 7,           // matches, but the stored image could not be written
};

// Keeps a copy; an id registered before keeps its first registration. An empty display
// name is a fatal error. Always true.
bool register_game(const GameRegistration& game);

// Registered games by id, in the order the game list and the --game search visit them.
// Read after every registration is done.
const std::map<std::string, GameRegistration>& get_games();
const GameRegistration* find_game(const std::string& game_id);

// No release of a game is larger: a larger file is refused as unreadable unread.
inline constexpr std::uint64_t max_cartridge_image_size = 64ull * 1024 * 1024;

// Checks the image file against the game's registration; on a match writes the
// normalised image as the game's stored image. The size and the first word are checked
// before the file is read.
RomCheckResult select_rom(const std::filesystem::path& path, const std::string& game_id);

// Writes the bytes as the whole file (through path + ".temp", renamed over the file only
// when every byte reached it). False when anything failed; an earlier file then stays.
bool write_rom_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Where the game's stored image lives: data folder / (game_id + ".z64").
std::filesystem::path stored_rom_path(const std::string& game_id);

// True when the game's stored image matches its digest. A stored image that does not is
// removed (a removal that fails is reported on stderr; the game then has no image).
bool check_stored_rom(const GameRegistration& game);

// The set of games with a valid stored image, filled at runtime start.
void mark_stored_rom_valid(const std::string& game_id);
bool has_stored_rom(const std::string& game_id);

// Makes the game's stored image the cartridge image in use when it matches its digest;
// otherwise removes it like check_stored_rom and returns false.
bool load_stored_rom(const std::string& game_id);

}  // namespace vexo
