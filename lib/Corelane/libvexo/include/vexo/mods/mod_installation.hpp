#pragma once
// A mod installation staged from dropped files and waiting for the user's answer: each entry's new
// file sits beside its final place under a ".new" name until the installation is finished or cancelled.

#include <filesystem>
#include <string>
#include <vector>

namespace vexo::mods {

struct ModInstallEntry {
    std::filesystem::path final_path;   // where the mod file ends up
    std::filesystem::path staged_path;  // the ".new" file beside it
};

struct PendingModInstallation {
    std::vector<ModInstallEntry> entries;
};

// Puts every staged file in place; a file already at the final place is kept under its ".old" name
// (and put back when the staged file cannot take its place). Each failure adds a text starting with
// "Unable to rename ".
void finish_mod_installation(const PendingModInstallation& installation, std::vector<std::string>& errors);
// Removes the staged files; each failure adds a text.
void cancel_mod_installation(const PendingModInstallation& installation, std::vector<std::string>& errors);

}  // namespace vexo::mods
