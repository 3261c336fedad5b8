#pragma once
// The launcher, the program's first screen: the program's name and version over one menu of
// entries for the registered game (load a cartridge image or start the game, controls,
// settings, mods, exit), and the two callbacks through which the program fills it and acts on
// every frame while it is shown.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

class GameModeMenu;
class Label;

enum class LauncherAlign : std::uint32_t { Left = 0, Center = 1, Right = 2 };

class GameOption : public Element {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    GameOption(ResourceId resource_id, Element* parent, std::string text, std::function<void()> pressed_action,
               LauncherAlign align);
    ~GameOption() override;
    std::string_view get_type_name() const override { return "GameOption"; }
    void handle_event(const Event& event) override;

    void set_text(std::string_view text) override;
    void set_pressed_action(std::function<void()> action) { pressed_action_ = std::move(action); }
    const std::string& text() const { return text_; }
    Label* label() const { return label_; }
    const Style& focus_style() const { return focus_style_; }

private:
    std::string text_;
    std::function<void()> pressed_action_;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style hover_disabled_style_;
    Label* label_ = nullptr;
};

class GameOptionsMenu : public Element {
public:
    GameOptionsMenu(ResourceId resource_id, Element* parent, std::string game_id, std::string mod_game_id,
                    std::string display_name, std::span<const std::uint8_t> thumbnail, LauncherAlign align);
    ~GameOptionsMenu() override;
    std::string_view get_type_name() const override { return "GameOptionsMenu"; }

    // Loads a cartridge image while none is stored; once one is, starts the game (through the
    // game-mode menu when enabled mods offer game modes).
    GameOption* add_start_game_or_load_rom_option(const std::string& load_text, const std::string& start_text);
    GameOption* add_setup_controls_option(const std::string& text);
    GameOption* add_settings_option(const std::string& text);
    GameOption* add_mods_option(const std::string& text);
    GameOption* add_exit_option(const std::string& text);
    GameOption* add_option(const std::string& text, std::function<void()> pressed_action);

    const std::vector<GameOption*>& entries() const { return entries_; }
    GameOption* start_entry() const { return start_entry_; }
    const std::string& game_id() const { return game_id_; }
    const std::string& mod_game_id() const { return mod_game_id_; }
    const std::string& display_name() const { return display_name_; }
    std::span<const std::uint8_t> thumbnail() const { return thumbnail_; }
    // Whether a valid cartridge image of the game is stored; turns true after a selection.
    bool has_rom() const { return has_rom_; }
    LauncherAlign align() const { return align_; }

private:
    void open_settings_tab(const std::string& tab_id);
    void select_rom(const std::function<void(bool)>& completion);

    std::vector<GameOption*> entries_;
    GameOption* start_entry_ = nullptr;
    std::string game_id_;
    std::string mod_game_id_;
    std::string display_name_;
    std::span<const std::uint8_t> thumbnail_;  // not owned: the program's game entry holds it
    bool has_rom_;
    LauncherAlign align_;
};

class LauncherMenu : public Element {
public:
    LauncherMenu(ResourceId resource_id, Element* parent, ContextId context);
    ~LauncherMenu() override;
    std::string_view get_type_name() const override { return "LauncherMenu"; }

    // Also makes the mod game id the one whose mods the UI shows.
    GameOptionsMenu* add_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                           const std::string& display_name, std::span<const std::uint8_t> thumbnail,
                                           LauncherAlign align);
    // Hides the entries and shows the game-mode menu, made on first use.
    void open_game_mode_menu(const std::string& game_id, const std::string& display_name,
                             std::span<const std::uint8_t> thumbnail);
    // Hides the game-mode menu, releases its images and shows the entries again, focusing the
    // start entry.
    void close_game_mode_menu();

    // Null until one is added.
    GameOptionsMenu* game_options_menu() const { return game_options_menu_; }
    GameModeMenu* game_mode_menu() const { return game_mode_menu_; }
    Label* version_label() const { return version_label_; }
    Element* options_area() const { return options_area_; }

private:
    Element* background_ = nullptr;
    Element* options_area_ = nullptr;
    Label* version_label_ = nullptr;
    Element* title_box_ = nullptr;
    GameOptionsMenu* game_options_menu_ = nullptr;
    GameModeMenu* game_mode_menu_ = nullptr;
};

using LauncherCallback = std::function<void(LauncherMenu* menu)>;

// Called once when the launcher is made; takes effect only when set before that.
void set_launcher_setup_callback(LauncherCallback callback);
// Called on every UI frame while the launcher is shown.
void set_launcher_frame_callback(LauncherCallback callback);

// Makes the launcher's context and menu (hidden) and runs the setup callback; once. Without a
// setup callback the default layout is built.
void create_launcher();
// The default layout: the first game of the runtime's game list, centred, with the standard
// entries "Load ROM" (or "Start Game"), "Controls", "Settings", "Mods" and "Exit". With no
// game registered the menu stays without entries.
void build_default_launcher(LauncherMenu* launcher);
// Runs the frame callback with the launcher menu when one is set.
void run_launcher_frame();
ContextId launcher_context_id();
// Null before create_launcher.
LauncherMenu* launcher_menu();

void update_game_mod_id(const std::string& mod_game_id);
const std::string& get_game_mod_id();

}  // namespace vexoui
