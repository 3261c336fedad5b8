#pragma once
// Finding the UI's assets: the program may be started from any folder.

#include <filesystem>
#include <optional>
#include <string>

namespace varkon {

// The folder to make current: the executable's folder when `current` has no "assets"
// folder and that folder has one (links followed); none otherwise.
std::optional<std::filesystem::path> asset_folder_to_enter(const std::filesystem::path& current,
                                                           const std::filesystem::path& executable);

// Applies the rule to the process's current folder and executable. No message either way.
// Returns the folder the process started in (empty when it cannot be told).
std::filesystem::path enter_asset_folder();

// The line saying that `started_in` holds a "portable.txt" that is not used because
// `current` became the current folder, naming the data folder used instead; empty when
// `started_in` holds none or is still current.
std::string ignored_portable_note(const std::filesystem::path& started_in, const std::filesystem::path& current,
                                  const std::filesystem::path& data_folder);

}  // namespace varkon
