#pragma once
// The mod list file "mods.json": the ids the user enabled, the user's order of the mods
// and the game mode started last.

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vexo::mods {

// Reads the first JSON value of the file (what follows it is ignored), or of its ".bak"
// when the file cannot be read or parsed; false (outputs untouched) when neither can.
// Enabled ids are added to `enabled`; the order and the game mode are replaced (empty for
// a member of the wrong type); absent members change nothing.
bool read_mod_list_config(const std::filesystem::path& path, std::string& latest_game_mode,
                          std::unordered_set<std::string>& enabled, std::vector<std::string>& order);

// The strings of an array that holds only strings; otherwise false and `out` empty.
bool get_json_string_array(const nlohmann::json& value, std::vector<std::string>& out);

// Writes the file safely (".temp", then the old file kept as ".bak"); true when the file
// was replaced.
bool write_mod_list_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled, const std::vector<std::string>& order);

}  // namespace vexo::mods
