/*
 * Parses `--input` script lines with sscanf and appends entries to a process-wide vector. Stick
 * and aim values that are not finite are zeroed, and the line is flagged so the loader can report
 * it. Comment and blank lines are dropped. A lookup scans the whole vector for the last entry that
 * is due.
 */
#include "input_script.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace varkon {

namespace {

std::vector<InputScriptEntry> script;

bool is_blank_up_to_comment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n\v\f");
    // A '#' counts as a comment only when it is the first non-blank character. "1 #" reads a
    // single field and is skipped.
    return first == std::string_view::npos || line[first] == '#';
}

// A value the game cannot use (the stick's angle or the aim would become NaN) is taken
// as 0; true when one was.
bool zero_non_finite(float& value) {
    if (std::isfinite(value)) return false;
    value = 0.0f;
    return true;
}

}  // namespace

ScriptLine parse_input_script_line(std::string_view line, InputScriptEntry& entry) {
    if (is_blank_up_to_comment(line)) return ScriptLine::ignored;

    const std::string text(line);
    InputScriptEntry parsed;
    unsigned int buttons = 0;
    // sscanf returns EOF (negative) or the number of fields read; "%x" accepts an optional 0x.
    const int fields = std::sscanf(text.c_str(), "%lf %x %f %f %f %f", &parsed.time, &buttons, &parsed.stick_x,
                                   &parsed.stick_y, &parsed.aim_dx, &parsed.aim_dy);
    if (fields < 2) return ScriptLine::skipped;
    parsed.buttons = buttons;

    bool zeroed = false;
    for (float* value : {&parsed.stick_x, &parsed.stick_y, &parsed.aim_dx, &parsed.aim_dy}) {
        // The call comes first so every value is checked. With `zeroed ||` first, the values after
        // the first zeroed one would be skipped.
        zeroed = zero_non_finite(*value) || zeroed;
    }
    entry = parsed;
    return zeroed ? ScriptLine::entry_with_zeros : ScriptLine::entry;
}

bool load_input_script(const std::string& path) {
    // A folder opens as a stream but reads as nothing.
    std::error_code error;
    // The error_code overload does not throw; when the check fails, the function falls through to
    // the open.
    if (std::filesystem::is_directory(path, error)) return false;
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    // Counts from 1, including blank and comment lines, so the reported numbers match the file.
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        InputScriptEntry entry;
        switch (parse_input_script_line(line, entry)) {
            case ScriptLine::entry_with_zeros:
                std::fprintf(stderr, "--input: %s:%zu: an infinite or NaN stick or aim value is taken as 0\n",
                             path.c_str(), number);
                script.push_back(entry);
                break;
            case ScriptLine::entry:
                script.push_back(entry);
                break;
            case ScriptLine::skipped:
                std::fprintf(stderr, "--input: %s:%zu: skipped a line that does not start with \"time buttons\"\n",
                             path.c_str(), number);
                break;
            case ScriptLine::ignored:
                break;
        }
    }
    return true;
}

const std::vector<InputScriptEntry>& input_script() { return script; }

std::optional<InputScriptEntry> current_script_entry(const std::vector<InputScriptEntry>& entries, double elapsed) {
    std::optional<InputScriptEntry> current;
    for (const InputScriptEntry& entry : entries) {
        // Entries need not be sorted. With entries at 2.0 and then 1.0, at 3 seconds the 1.0 entry
        // wins because it comes last.
        if (entry.time <= elapsed) current = entry;
    }
    return current;
}

}  // namespace varkon
