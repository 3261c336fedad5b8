// game_coverage [--list-missing | --where NAME|ADDRESS]: how much of the game is
// translated, per section, or where one game function is defined.

#include <cstdio>
#include <cstring>

#include "game/tables.hpp"
#include "report.hpp"
#include "where.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--where") == 0) {
        const auto found = game::where_defined(argv[2], game::coverage(), game::definition_locations());
        if (!found) {
            std::fprintf(stderr, "no game function is named or placed at %s\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", found->c_str());
        return 0;
    }
    const bool list_missing = argc == 2 && std::strcmp(argv[1], "--list-missing") == 0;
    if (argc > 2 || (argc == 2 && !list_missing)) {
        std::fprintf(stderr, "usage: %s [--list-missing | --where NAME|ADDRESS]\n", argv[0]);
        return 2;
    }
    std::fputs(game::coverage_report(game::coverage(), list_missing).c_str(), stdout);
    return 0;
}
