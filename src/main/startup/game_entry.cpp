/*
 * Builds the single game registration handed to the runtime and lets the launcher thumbnail be
 * filled in afterwards. games() creates its list on first use. load_game_thumbnail copies the
 * bytes it read into every entry. register_games passes on the entries as they stand when it runs.
 */
#include "game_entry.hpp"

#include <fstream>
#include <iterator>

#include "game/functions.hpp"
#include "memory_mapping.hpp"
#include "runtime_callbacks.hpp"

namespace varkon {

namespace {

std::vector<std::uint8_t>& thumbnail_bytes() {
    // A function-local static, so the bytes start empty and persist between calls.
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

vexo::GameRegistration make_game_entry() {
    return {
        .rom_hash = supported_rom_digest(),
        .rom_title = game_rom_title,
        .display_name = game_display_name,
        .game_id = game_id,
        .mod_game_id = mod_game_id,
        .save_kind = vexo::SaveKind::none,
        .thumbnail = {},
        .is_enabled = true,
        .entry_vram = game_entry_vram,
        .entry = game::boot_entry,
        .thread_setup = setup_thread_context,
        .on_init = on_game_init,
        .rom_transform_flag = 0,
        .rom_transform = nullptr,
    };
}

}  // namespace

std::vector<vexo::GameRegistration>& games() {
    // Created on the first call with one entry; every later call returns the same vector, so edits
    // made through it persist.
    static std::vector<vexo::GameRegistration> entries{make_game_entry()};
    return entries;
}

bool load_game_thumbnail(const std::filesystem::path& path) {
    std::vector<std::uint8_t>& bytes = thumbnail_bytes();
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A missing file leaves is_open false and a read error sets bad; either one empties the bytes
    // so that no partial picture is kept.
    const bool read = file.is_open() && !file.bad();
    if (!read) bytes.clear();
    for (vexo::GameRegistration& game : games()) game.thumbnail = bytes;
    // A file that opens but is empty returns false, and every entry then holds an empty thumbnail.
    return read && !bytes.empty();
}

void register_games() {
    for (const vexo::GameRegistration& game : games()) vexo::register_game(game);
}

}  // namespace varkon
