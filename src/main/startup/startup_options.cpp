/*
 * Turns the command line into a StartupOptions value and keeps the one copy the process shares.
 * parse_command_line walks the arguments once. An option that takes a value consumes the argument
 * after it. Anything not used as given adds a note rather than stopping the parse. startup_options
 * hands out one function-local static, so main must fill it before readers such as the window code
 * look at it.
 */
#include "startup_options.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace varkon {

namespace {

std::string size_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// "--window WxH": a value that gives no number, or a size that is not positive, keeps the
// earlier size and gets a note.
void read_window_size(const char* value, StartupOptions& options) {
    // sscanf writes straight into the options, so the old size is saved first. "800" alone makes
    // sscanf return 1: it sets the width to 800 and leaves the height as it was.
    const std::int32_t width = options.window_width;
    const std::int32_t height = options.window_height;
    const std::string keeping = ", keeping " + size_text(width, height);
    if (std::sscanf(value, "%dx%d", &options.window_width, &options.window_height) < 1) {
        options.notes.push_back(std::string("--window ") + value + ": not WIDTHxHEIGHT" + keeping);
        return;
    }
    // Both sides are put back even when only one is bad, so "800x0" keeps 1600x1200.
    if (options.window_width < 1 || options.window_height < 1) {
        options.window_width = width;
        options.window_height = height;
        options.notes.push_back(std::string("--window ") + value + ": not a positive size" + keeping);
    }
}

// A lone "-" fails the length test and so falls through to the stray-argument note.
bool is_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

bool takes_value(std::string_view argument) {
    return argument == "--input" || argument == "--window" || argument == "--stacks";
}

}  // namespace

StartupOptions parse_command_line(int argc, const char* const* argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--boot") {
            options.boot = true;
        } else if (takes_value(argument) && i + 1 == argc) {
            options.notes.push_back(std::string(argument) + ": missing its value, ignored");
        } else if (argument == "--input") {
            options.input_files.emplace_back(argv[++i]);
        } else if (argument == "--window") {
            read_window_size(argv[++i], options);
        } else if (argument == "--stacks") {
            options.stack_dump_delays.push_back(std::strtod(argv[++i], nullptr));
        } else if (is_option(argument)) {
            options.notes.push_back(std::string(argument) + ": unknown option, ignored");
        } else {
            options.notes.push_back(std::string(argument) +
                                    ": stray argument, ignored (the program takes no cartridge path: it starts the "
                                    "image stored in its data folder)");
        }
    }
    return options;
}

StartupOptions& startup_options() {
    static StartupOptions options;
    return options;
}

}  // namespace varkon
