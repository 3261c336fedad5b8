#pragma once
// The launcher, the program's first screen: one options menu per game with its entries,
// and the two callbacks through which the program fills it and acts on every frame.
//
// Until the launcher's own screen exists, its context shows a plain panel built from the menu
// (build_launcher_document); nothing presses its entries yet.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

class Element;

enum class LauncherAlign : std::uint32_t { Left = 0, Center = 1, Right = 2 };

// What an entry does when pressed.
enum class GameOptionKind : std::uint32_t {
    StartGameOrLoadRom,  // loads a cartridge image while none is stored, else starts the game
    SetupControls,       // opens the settings on the controls tab
    Settings,            // opens the settings on the general tab
    Mods,                // opens the settings on the mods tab
    Exit,                // quits the program
};

struct GameOption {
    GameOptionKind kind;
    std::string text;            // the text shown
    std::string start_text;      // StartGameOrLoadRom: the text once an image is stored
};

class GameOptionsMenu {
public:
    GameOptionsMenu(std::string game_id, std::string mod_game_id, std::string display_name,
                    std::span<const std::uint8_t> thumbnail, LauncherAlign align);

    GameOption* add_start_game_or_load_rom_option(const std::string& load_text, const std::string& start_text);
    GameOption* add_setup_controls_option(const std::string& text);
    GameOption* add_settings_option(const std::string& text);
    GameOption* add_mods_option(const std::string& text);
    GameOption* add_exit_option(const std::string& text);

    const std::vector<std::unique_ptr<GameOption>>& entries() const { return entries_; }
    const std::string& game_id() const { return game_id_; }
    const std::string& mod_game_id() const { return mod_game_id_; }
    const std::string& display_name() const { return display_name_; }
    std::span<const std::uint8_t> thumbnail() const { return thumbnail_; }
    // Whether a valid cartridge image of the game was stored when the menu was made.
    bool has_rom() const { return has_rom_; }
    LauncherAlign align() const { return align_; }

private:
    GameOption* add_option(GameOption option);

    std::vector<std::unique_ptr<GameOption>> entries_;
    std::string game_id_;
    std::string mod_game_id_;
    std::string display_name_;
    std::span<const std::uint8_t> thumbnail_;  // not owned: the program's game entry holds it
    bool has_rom_;
    LauncherAlign align_;
};

class LauncherMenu {
public:
    // Also makes the mod game id the one whose mods the UI shows.
    GameOptionsMenu* add_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                           const std::string& display_name, std::span<const std::uint8_t> thumbnail,
                                           LauncherAlign align);
    // Null until one is added.
    GameOptionsMenu* game_options_menu() const { return game_options_menu_.get(); }

private:
    std::unique_ptr<GameOptionsMenu> game_options_menu_;
};

using LauncherCallback = std::function<void(LauncherMenu* menu)>;

// Called once when the launcher is made; takes effect only when set before that.
void set_launcher_setup_callback(LauncherCallback callback);
// Called on every UI frame while the launcher is shown.
void set_launcher_frame_callback(LauncherCallback callback);

// The text an option's line shows: a StartGameOrLoadRom entry offers to start the game once a
// valid image of it is stored, else to load one.
const std::string& launcher_option_text(const GameOptionsMenu& menu, const GameOption& option);

// Builds the launcher's page into `context`, which must be the calling thread's open one: a
// panel with the game's display name and one line per option of the menu's game, in the
// menu's order, aligned as the menu asks. The texts arrive with the context's next update.
// Returns the panel, or null (nothing built) while the menu has no game options.
Element* build_launcher_document(ContextId context, const LauncherMenu& menu);

// Makes the launcher's context and menu (hidden), runs the setup callback and builds the
// launcher's page from the menu; once.
void create_launcher();
// Runs the frame callback with the launcher menu when one is set.
void run_launcher_frame();
ContextId launcher_context_id();
// Null before create_launcher.
LauncherMenu* launcher_menu();

void update_game_mod_id(const std::string& mod_game_id);
const std::string& get_game_mod_id();

}  // namespace vexoui
