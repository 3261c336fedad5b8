/*
 * Keeps the registered games in a map keyed by game id and, in a separate set, the ids whose
 * stored ROM has been marked valid, each behind its own mutex. Registering a game that has a mod
 * game id also registers that id with the mod context, under the mods mutex.
 */
#include "vexo/games.hpp"

#include <mutex>
#include <set>

#include "ostrel/errors.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo {

namespace {

std::mutex games_mutex;
std::map<std::string, GameRegistration> games;

std::mutex stored_roms_mutex;
std::set<std::string> games_with_stored_rom;

}  // namespace

bool register_game(const GameRegistration& game) {
    if (game.display_name.empty()) {
        ostrel::show_error("Game display name was not set.");
        ostrel::fatal_exit("lib/Corelane/libvexo/src/vexo", 85, "register_game", 1);
    }
    {
        std::lock_guard lock(games_mutex);
        // try_emplace keeps an existing entry, so a later registration with the same game id is
        // dropped and true is still returned.
        games.try_emplace(game.game_id, game);
    }
    if (!game.mod_game_id.empty()) {
        std::lock_guard lock(mods::mods_mutex());
        mods::mod_context().register_game(game.mod_game_id);
    }
    return true;
}

const std::map<std::string, GameRegistration>& get_games() { return games; }

const GameRegistration* find_game(const std::string& game_id) {
    const auto found = games.find(game_id);
    return found == games.end() ? nullptr : &found->second;
}

void mark_stored_rom_valid(const std::string& game_id) {
    std::lock_guard lock(stored_roms_mutex);
    games_with_stored_rom.insert(game_id);
}

bool has_stored_rom(const std::string& game_id) {
    std::lock_guard lock(stored_roms_mutex);
    return games_with_stored_rom.contains(game_id);
}

}  // namespace vexo
