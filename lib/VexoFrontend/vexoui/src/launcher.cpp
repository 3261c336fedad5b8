#include "vexoui/launcher.hpp"

#include <mutex>

#include "ui_mutex.hpp"
#include "vexo/games.hpp"

namespace vexoui {

namespace {

LauncherCallback setup_callback;
LauncherCallback frame_callback;
std::unique_ptr<LauncherMenu> menu;
ContextId context;
std::string game_mod_id;

}  // namespace

GameOptionsMenu::GameOptionsMenu(std::string game_id, std::string mod_game_id, std::string display_name,
                                 std::span<const std::uint8_t> thumbnail, LauncherAlign align)
    : game_id_(std::move(game_id)),
      mod_game_id_(std::move(mod_game_id)),
      display_name_(std::move(display_name)),
      thumbnail_(thumbnail),
      has_rom_(vexo::has_stored_rom(game_id_)),
      align_(align) {}

GameOption* GameOptionsMenu::add_option(GameOption option) {
    entries_.push_back(std::make_unique<GameOption>(std::move(option)));
    return entries_.back().get();
}

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_text,
                                                               const std::string& start_text) {
    return add_option({GameOptionKind::StartGameOrLoadRom, load_text, start_text});
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_option({GameOptionKind::SetupControls, text, {}});
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    return add_option({GameOptionKind::Settings, text, {}});
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) {
    return add_option({GameOptionKind::Mods, text, {}});
}

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) {
    return add_option({GameOptionKind::Exit, text, {}});
}

GameOptionsMenu* LauncherMenu::add_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                     const std::string& display_name,
                                                     std::span<const std::uint8_t> thumbnail, LauncherAlign align) {
    game_options_menu_ = std::make_unique<GameOptionsMenu>(game_id, mod_game_id, display_name, thumbnail, align);
    update_game_mod_id(mod_game_id);
    return game_options_menu_.get();
}

void set_launcher_setup_callback(LauncherCallback callback) { setup_callback = std::move(callback); }

void set_launcher_frame_callback(LauncherCallback callback) {
    std::lock_guard lock(ui_mutex());
    frame_callback = std::move(callback);
}

void create_launcher() {
    std::lock_guard lock(ui_mutex());
    if (menu) return;
    context = create_context();
    menu = std::make_unique<LauncherMenu>();
    if (setup_callback) setup_callback(menu.get());
}

void run_launcher_frame() {
    std::lock_guard lock(ui_mutex());
    const bool opened = context.open_unless_open();
    if (frame_callback) frame_callback(menu.get());
    if (opened) context.close();
}

ContextId launcher_context_id() { return context; }

LauncherMenu* launcher_menu() { return menu.get(); }

void update_game_mod_id(const std::string& mod_game_id) {
    if (&mod_game_id != &game_mod_id) game_mod_id = mod_game_id;
}

const std::string& get_game_mod_id() { return game_mod_id; }

}  // namespace vexoui
