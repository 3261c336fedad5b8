#pragma once
// The third generated file: where each game function is defined, for the coverage tool's
// `--where`. It changes whenever a definition moves, so it is kept apart from the tables.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "definition_scan.hpp"
#include "function_list.hpp"

namespace gen_game_tables {

// `definitions` maps a name to its one definition; functions without one are recorded
// with no file. Files are named relative to `root` when they lie inside it.
std::string definition_locations(const std::vector<GameFunction>& functions,
                                 const std::map<std::string, const Definition*>& definitions,
                                 const std::filesystem::path& root);

}  // namespace gen_game_tables
