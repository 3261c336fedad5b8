/*
 * Parses `--input` script lines strictly and appends entries to a process-wide vector. A line is
 * split on blanks into 2 to 6 fields, and each field must convert completely. The time and the
 * decimal fields must be finite numbers. Buttons must be unsigned hex that fits in 32 bits. Any
 * other line is rejected as bad. A lookup scans the whole vector for the last entry that is due.
 */
#include "input_script.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace varkon {

namespace {

// Time, buttons and four decimals.
constexpr std::size_t max_fields = 6;

std::vector<InputScriptEntry> script;

// '\n' is not included; getline has already removed it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        // Runs of blanks yield no field, so leading, trailing and repeated blanks produce no empty
        // fields.
        if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

bool parse_double(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan", which isfinite rejects. Overflow such as "1e999" sets
    // ERANGE.
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool parse_float(const std::string& text, float& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool parse_buttons(const std::string& text, std::uint32_t& value) {
    // strtoull would accept a sign and negate, turning "-1" into all ones, so a leading sign is
    // refused.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 16);
    // Nine hex digits, such as "100000000", exceed 32 bits and fail.
    if (end != text.c_str() + text.size() || errno != 0 || parsed > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

}  // namespace

ScriptLine parse_input_script_line(std::string_view line, InputScriptEntry& entry) {
    const std::vector<std::string> fields = split_fields(line);
    // Fields are never empty, so fields[0][0] exists. A '#' later on, as in "1 0 #x", fails as a
    // number and makes the line bad.
    if (fields.empty() || fields[0][0] == '#') return ScriptLine::ignored;
    if (fields.size() < 2 || fields.size() > max_fields) return ScriptLine::bad;

    InputScriptEntry parsed;
    // Field i goes to decimals[i - 2]; the six-field limit keeps that index within 0 to 3.
    float* const decimals[] = {&parsed.stick_x, &parsed.stick_y, &parsed.aim_dx, &parsed.aim_dy};
    if (!parse_double(fields[0], parsed.time) || !parse_buttons(fields[1], parsed.buttons)) return ScriptLine::bad;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        // One bad decimal rejects the whole line, and `entry` stays untouched.
        if (!parse_float(fields[i], *decimals[i - 2])) return ScriptLine::bad;
    }
    entry = parsed;
    return ScriptLine::entry;
}

bool load_input_script(const std::string& path) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        InputScriptEntry entry;
        switch (parse_input_script_line(line, entry)) {
            case ScriptLine::entry:
                script.push_back(entry);
                break;
            case ScriptLine::bad:
                std::fprintf(stderr, "--input: %s:%zu: skipped a line that is not \"time buttons [x y [aim_x aim_y]]\"\n",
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
        // Entries need not be sorted; the last due entry in file order wins.
        if (entry.time <= elapsed) current = entry;
    }
    return current;
}

}  // namespace varkon
