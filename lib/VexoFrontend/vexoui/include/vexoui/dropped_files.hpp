#pragma once
// Files dropped on the window or chosen in the install dialog, installed as mods and texture
// packs with the user's consent where installed files would be replaced.

#include <string>
#include <vector>

namespace vexoui {

// The paths (UTF-8) in drop order. Ignored while a game runs or before the settings exist. Shows
// the mods tab and the installer's progress, errors and overwrite question; the installation
// itself runs with no UI lock or context held.
void drop_files(const std::vector<std::string>& paths);

// Has the live mod menu, if any, take its next update (after the game starts, to lock what may
// no longer change).
void request_mod_menu_update();

}  // namespace vexoui
