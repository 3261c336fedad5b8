// The runtime's own command-line options: "--game" and "--game-mode".
#include <cstdio>
#include <optional>
#include <string_view>

#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/runtime_start.hpp"

namespace vexo {

namespace {

// What the parse found. mode_given and mode_missing are never both true, and both stay false when
// "--game-mode" never appears. A repeated option overwrites both flags, so its last occurrence
// wins.
struct RuntimeOptions {
    std::string game;
    std::string mode;
    bool mode_given = false;
    bool mode_missing = false;  // "--game-mode" came last, without a value
};

// Skips argv[0] and ignores unknown arguments. A value is whatever the next argument is: "--game
// --game-mode" sets game to "--game-mode". A "--game" at the very end prints the game list at once
// and leaves game empty.
RuntimeOptions parse_runtime_options(int argc, const char* const* argv) {
    RuntimeOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Taken before any ++i, so it asks whether an argument follows the option itself.
        const bool has_value = i + 1 < argc;
        if (argument == "--game") {
            if (has_value) {
                options.game = argv[++i];
            } else {
                std::fputs("No argument was specified for the game. Possible options are:\n", stderr);
                print_game_list();
            }
        } else if (argument == "--game-mode") {
            options.mode_given = has_value;
            options.mode_missing = !has_value;
            if (has_value) options.mode = argv[++i];
        }
    }
    return options;
}

// The first game registered under that mod game id, when it has a valid stored image.
const GameRegistration* choose_game(const std::string& mod_game_id) {
    // The first registration whose mod game id matches decides alone. Without a stored image it
    // returns nullptr and later matches are not tried, so the caller's "not available" message
    // follows this one.
    for (const auto& [game_id, game] : get_games()) {
        if (game.mod_game_id != mod_game_id) continue;
        if (has_stored_rom(game_id)) return &game;
        std::fprintf(stderr, "Game \"%s\" does not have a valid ROM. Please select a ROM on the launcher first.\n",
                     mod_game_id.c_str());
        return nullptr;
    }
    return nullptr;
}

// An auto-enabled mod counts as active just like one the user enabled.
bool is_mod_active(const std::string& mod_id) { return mods::is_mod_enabled(mod_id) || mods::is_mod_auto_enabled(mod_id); }

// The custom game mode with that mod id, when it is enabled.
std::optional<std::string> choose_game_mode(const std::vector<mods::ModDetails>& details, const std::string& mode) {
    for (const mods::ModDetails& detail : details) {
        // Only entries flagged as custom game modes can match. The returned id always equals
        // `mode`.
        if (detail.mod_id != mode || !detail.custom_gamemode) continue;
        if (is_mod_active(detail.mod_id)) return detail.mod_id;
        std::fprintf(stderr, "Game mode \"%s\" is disabled. Please enable it on the mods menu first.\n", mode.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void print_game_list() {
    for (const auto& [game_id, game] : get_games()) {
        // Every registered game is listed, with " (No ROM)" marking those whose stored image was
        // not marked valid.
        std::fprintf(stderr, "\"%s\" (%s)%s\n", game.mod_game_id.c_str(), game.display_name.c_str(),
                     has_stored_rom(game_id) ? "" : " (No ROM)");
    }
}

void print_game_mode_list(const std::vector<mods::ModDetails>& details) {
    for (const mods::ModDetails& detail : details) {
        // Only custom game modes are listed, and disabled ones are still shown with a marker.
        if (!detail.custom_gamemode) continue;
        std::fprintf(stderr, "\"%s\" (%s)%s\n", detail.mod_id.c_str(), detail.display_name.c_str(),
                     is_mod_active(detail.mod_id) ? "" : " (Disabled)");
    }
}

void handle_runtime_options(int argc, const char* const* argv) {
    const RuntimeOptions options = parse_runtime_options(argc, argv);
    // With no game nothing starts. A mode without a game is ignored silently, unless its value was
    // missing.
    if (options.game.empty()) {
        if (options.mode_missing) {
            std::fputs("No argument was specified for the game mode. The game must be specified first to show the "
                       "options.\n",
                       stderr);
        }
        return;
    }

    const GameRegistration* game = choose_game(options.game);
    if (game == nullptr) {
        std::fprintf(stderr, "Game \"%s\" is not available. Possible options are:\n", options.game.c_str());
        print_game_list();
        return;
    }

    std::string mode;
    // Mod details are fetched only when "--game-mode" appeared, and only for the chosen game's mod
    // game id.
    if (options.mode_given || options.mode_missing) {
        const std::vector<mods::ModDetails> details = mods::get_mod_details(game->mod_game_id);
        if (options.mode_missing) {
            std::fputs("No argument was specified for the game mode. Possible options are:\n", stderr);
            print_game_mode_list(details);
            return;
        }
        const std::optional<std::string> chosen = choose_game_mode(details, options.mode);
        if (!chosen) {
            std::fprintf(stderr, "Game mode \"%s\" is not available. Possible options are:\n", options.mode.c_str());
            print_game_mode_list(details);
            return;
        }
        mode = *chosen;
    }
    // An empty mode starts the game without a custom mode. start_game takes the registry's game
    // id, not the mod game id typed on the command line.
    start_game(game->game_id, mode);
}

}  // namespace vexo
