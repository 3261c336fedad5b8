#pragma once
// Finding the game function definitions (GAME_FUNCTION(name) followed by a body) in the
// C++ sources that make up the game code.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gen_game_tables {

struct Definition {
    std::string name;
    std::filesystem::path file;
    int line;
};

// Definitions in one source text, in text order (file left empty). Comments, string and
// character literals and preprocessor lines are skipped; `GAME_FUNCTION(name);` is a
// declaration and not reported.
std::vector<Definition> find_definitions(std::string_view source);

// Definitions in every .cpp file under the given folders, searched recursively, except
// inside folders named `tests`. Files are visited in sorted path order. Throws
// std::runtime_error when a folder or file cannot be read.
std::vector<Definition> scan_definitions(const std::vector<std::filesystem::path>& folders);

}  // namespace gen_game_tables
