#pragma once
// The game's function list: one row per game function, tab-separated, with a header row:
// address, section, name, kind (translated or native), size (bytes of MIPS code).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gen_game_tables {

struct GameFunction {
    std::uint32_t address;
    unsigned section;
    std::string name;
    bool native;
    std::uint32_t size;  // 0 for a native replacement
};

// Rows in file order. Throws std::runtime_error naming the file and line on a malformed
// row, a repeated name or a repeated address.
std::vector<GameFunction> read_function_list(const std::filesystem::path& path);

}  // namespace gen_game_tables
