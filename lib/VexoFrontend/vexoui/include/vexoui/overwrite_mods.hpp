#pragma once
// The two answers of the "Overwrite Mods?" prompt that mod installation opens before it
// replaces installed mods. Each owns its own copy of the pending installation.

#include <functional>

#include "vexo/mods/mod_installation.hpp"

namespace vexoui {

struct OverwriteModsActions {
    // Closes the open mods, puts the staged files in place and has the mod list rebuilt.
    std::function<void()> overwrite;
    // Deletes the staged files.
    std::function<void()> cancel;
};

OverwriteModsActions make_overwrite_mods_actions(const vexo::mods::ModInstallation& pending);

// Asks the live mod menu, if any, to rebuild its list at its next update, rescanning the mods
// folder first when `reload` is set.
void request_mod_list_rebuild(bool reload);

}  // namespace vexoui
