#pragma once
// The two generated files: the declarations of every game function, and the file that
// defines the stand-ins, the section tables and the coverage table.

#include <set>
#include <string>
#include <vector>

#include "function_list.hpp"

namespace gen_game_tables {

std::string functions_header(const std::vector<GameFunction>& functions);

// `defined` holds the names that have a definition of their own; every other function
// gets a stand-in. Throws std::runtime_error when the sections are not numbered 0..n-1.
std::string game_tables(const std::vector<GameFunction>& functions, const std::set<std::string>& defined);

}  // namespace gen_game_tables
