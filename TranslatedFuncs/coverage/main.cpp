// game_coverage [--list-missing]: how much of the game is translated, per section.

#include <cstdio>
#include <cstring>

#include "game/tables.hpp"
#include "report.hpp"

int main(int argc, char** argv) {
    const bool list_missing = argc == 2 && std::strcmp(argv[1], "--list-missing") == 0;
    if (argc > 2 || (argc == 2 && !list_missing)) {
        std::fprintf(stderr, "usage: %s [--list-missing]\n", argv[0]);
        return 2;
    }
    std::fputs(game::coverage_report(game::coverage(), list_missing).c_str(), stdout);
    return 0;
}
