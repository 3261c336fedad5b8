#pragma once
// Files dropped on the window, for the mods screen to install, and the update requests of
// the mod menu. Both wait here until the screens take them.

#include <string>
#include <vector>

namespace vexoui {

// One call per drop, the paths (UTF-8) in drop order.
void drop_files(const std::vector<std::string>& paths);
// The drops not taken yet, oldest first; taking empties the list.
std::vector<std::vector<std::string>> take_dropped_files();

void request_mod_menu_update();
// True once per request batch: whether an update was asked since the last call.
bool take_mod_menu_update_request();

}  // namespace vexoui
