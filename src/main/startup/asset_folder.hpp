#pragma once
// Finding the UI's assets: the program may be started from any folder.

#include <filesystem>
#include <optional>

namespace varkon {

// The folder to make current: the executable's folder when `current` has no "assets"
// folder and that folder has one (links followed); none otherwise.
std::optional<std::filesystem::path> asset_folder_to_enter(const std::filesystem::path& current,
                                                           const std::filesystem::path& executable);

// Applies the rule to the process's current folder and executable. No message either way.
void enter_asset_folder();

}  // namespace varkon
