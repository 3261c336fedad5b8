#pragma once
// The game's function list as the build reads it (functions.tsv), for tests that check
// the generated tables against it.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ListedFunction {
    std::uint32_t address;
    unsigned section;
    std::string name;
    bool native;
    std::uint32_t size;
};

inline std::vector<ListedFunction> read_function_list() {
    std::ifstream in(GAME_FUNCTION_LIST);
    std::vector<ListedFunction> functions;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string address, kind;
        ListedFunction function{};
        fields >> address >> function.section >> function.name >> kind >> function.size;
        function.address = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        function.native = kind == "native";
        functions.push_back(function);
    }
    return functions;
}
