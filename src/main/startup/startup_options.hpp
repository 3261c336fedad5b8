#pragma once
// The program's command line and the process-wide settings it gives.

#include <cstdint>
#include <string>
#include <vector>

namespace varkon {

struct StartupOptions {
    bool boot = false;  // --boot: start the stored cartridge image at the first launcher frame
    std::int32_t window_width = 1600;
    std::int32_t window_height = 1200;
    std::vector<std::string> input_files;          // --input, in order
    std::vector<double> stack_dump_delays;         // --stacks, in seconds
    // One line for each argument that was not taken as given, saying what was done instead.
    std::vector<std::string> notes;
};

// Scans the arguments after the program name left to right; options may repeat. An option
// missing its value (the last argument), an unknown option and any other argument are
// ignored, each with a note. "--window WxH" reads "%dx%d": a number that does not convert
// keeps the earlier value; a value giving no number at all, or a width or height below 1,
// keeps the earlier size, with a note. "--stacks S" takes the leading decimal number of S,
// 0 when there is none.
StartupOptions parse_command_line(int argc, const char* const* argv);

// The settings of this run, filled by main before anything reads them.
StartupOptions& startup_options();

}  // namespace varkon
