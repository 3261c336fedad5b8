#pragma once
// What the program hands the launcher and the mod system: the game's menu, the --boot
// start, and the texture-pack content of mods.

#include "vexo/mods/mod_types.hpp"

namespace vexoui {
class LauncherMenu;
class GameOptionsMenu;
}  // namespace vexoui

namespace varkon {

// Launcher setup: the first game entry's options menu, filled by build_launcher_options.
void build_launcher(vexoui::LauncherMenu* menu);
// "Load ROM" / "Start Game", "Controls", "Settings", "Mods", "Exit".
void build_launcher_options(vexoui::GameOptionsMenu* menu);

// Launcher frame: with --boot, once, starts the first game entry when its stored image is
// valid (and hides the UI), else prints "--boot: no valid stored ROM, staying in the
// launcher" to stderr.
void boot_stored_rom();
// Allows boot_stored_rom to act again (for tests).
void reset_boot_state();

// Installs build_launcher and boot_stored_rom as the launcher's callbacks.
void install_launcher_hooks();

// The texture-pack content type of mods ("lumora.json", togglable while a game runs) and
// its container type "lmz".
void register_texture_pack_types();
void on_texture_pack_enabled(vexo::mods::ModContext& context, vexo::mods::OpenedMod& mod);
void on_texture_pack_disabled(vexo::mods::ModContext& context, vexo::mods::OpenedMod& mod);
void on_texture_packs_reordered(vexo::mods::ModContext& context);

}  // namespace varkon
