#include "startup_options.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace varkon {

StartupOptions parse_command_line(int argc, const char* const* argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--boot") {
            options.boot = true;
        } else if (argument == "--input" && has_value) {
            options.input_files.emplace_back(argv[++i]);
        } else if (argument == "--window" && has_value) {
            std::sscanf(argv[++i], "%dx%d", &options.window_width, &options.window_height);
        } else if (argument == "--stacks" && has_value) {
            options.stack_dump_delays.push_back(std::strtod(argv[++i], nullptr));
        }
    }
    return options;
}

StartupOptions& startup_options() {
    static StartupOptions options;
    return options;
}

}  // namespace varkon
