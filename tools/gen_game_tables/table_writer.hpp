#pragma once
// The generated declarations of every game function, the stand-ins of the functions not
// built yet (part of the game code), and the section and coverage tables (above every
// layer whose functions they name).

#include <set>
#include <string>
#include <vector>

#include "function_list.hpp"

namespace gen_game_tables {

std::string functions_header(const std::vector<GameFunction>& functions);

// `defined` holds the names that have a definition of their own; every other function
// gets a stand-in.
std::string stand_ins(const std::vector<GameFunction>& functions, const std::set<std::string>& defined);

// The coverage table marks the functions in `defined` as built. Throws
// std::runtime_error when the sections are not numbered 0..n-1.
std::string game_tables(const std::vector<GameFunction>& functions, const std::set<std::string>& defined);

}  // namespace gen_game_tables
