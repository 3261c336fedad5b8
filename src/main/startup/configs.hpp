#pragma once
// The program's configurations: default bindings, the first-run General settings, the
// settings tabs, and their loading.

#include <filesystem>

namespace varkon {

inline constexpr const char* first_run_general_config = "{ \"mouse_sensitivity\": 50 }\n";

// Creates the folder (with its parents) and, when it holds no "general.json", writes
// first_run_general_config there. Nothing for an empty path. A folder that cannot be
// created or a file that cannot be examined throws std::filesystem::filesystem_error.
void write_first_run_general_config(const std::filesystem::path& folder);

// Default bindings, the first-run "general.json" in the data folder, the tabs General,
// Controls, Graphics (with the copy-frames option), Sound and Mods, then loading them.
void create_configs();

}  // namespace varkon
