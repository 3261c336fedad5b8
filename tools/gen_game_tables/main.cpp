// gen_game_tables <function list> <output folder> <source folder>...
//
// Reads the game's function list, finds the game function definitions in the source
// folders and writes into the output folder: include/game/functions.hpp (declarations),
// stand_ins.cpp, game_tables.cpp and definition_locations.cpp (where each function is
// defined, files relative to the working folder). An output is only rewritten when its
// content changes, so the build does not recompile what did not.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "definition_scan.hpp"
#include "function_list.hpp"
#include "location_writer.hpp"
#include "table_writer.hpp"

namespace fs = std::filesystem;
using namespace gen_game_tables;

namespace {

std::string location(const Definition& definition) {
    return definition.file.string() + ":" + std::to_string(definition.line);
}

// The one definition of each defined name. Throws with one line per definition that
// names a function not in the list or repeats an earlier definition.
std::map<std::string, const Definition*> definitions_by_name(const std::vector<GameFunction>& functions,
                                    const std::vector<Definition>& definitions, const fs::path& list_path) {
    std::set<std::string> listed;
    for (const GameFunction& function : functions) listed.insert(function.name);

    std::map<std::string, const Definition*> first_definition;
    std::string errors;
    const auto report = [&errors](const std::string& message) {
        errors += (errors.empty() ? "" : "\n") + message;
    };
    for (const Definition& definition : definitions) {
        const std::string what = location(definition) + ": GAME_FUNCTION(" + definition.name + ")";
        if (!listed.contains(definition.name)) {
            report(what + " is not in the function list " + list_path.string());
        } else if (const auto [it, added] = first_definition.emplace(definition.name, &definition); !added) {
            report(what + " is already defined at " + location(*it->second));
        }
    }
    if (!errors.empty()) throw std::runtime_error(errors);
    return first_definition;
}

void write_if_changed(const fs::path& path, const std::string& content) {
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream current;
        if (in && (current << in.rdbuf()) && current.str() == content) return;
    }
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) throw std::runtime_error(temporary.string() + ": cannot write");
    }
    fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <function list> <output folder> <source folder>...\n", argv[0]);
        return 2;
    }
    try {
        const fs::path list_path = argv[1];
        const std::vector<GameFunction> functions = read_function_list(list_path);
        const fs::path output = argv[2];
        const std::vector<Definition> definitions = scan_definitions({argv + 3, argv + argc});
        const std::map<std::string, const Definition*> by_name = definitions_by_name(functions, definitions, list_path);
        std::set<std::string> defined;
        for (const auto& entry : by_name) defined.insert(entry.first);
        const std::string tables = game_tables(functions, defined);
        const std::string locations = definition_locations(functions, by_name, fs::current_path());
        write_if_changed(output / "include/game/functions.hpp", functions_header(functions));
        write_if_changed(output / "stand_ins.cpp", stand_ins(functions, defined));
        write_if_changed(output / "game_tables.cpp", tables);
        write_if_changed(output / "definition_locations.cpp", locations);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gen_game_tables: error: %s\n", error.what());
        return 1;
    }
    return 0;
}
