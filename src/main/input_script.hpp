#pragma once
// The input script of `--input`: timed lines that replace the first controller's buttons
// and stick and feed mouse aiming, for repeatable runs without a person at the controls.
//
// Each line is "time buttons [stick_x [stick_y [aim_dx [aim_dy]]]]": time in seconds,
// buttons in hexadecimal (0x optional), the rest decimal; missing fields are 0. Lines
// whose first non-blank character is '#' are comments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkon {

struct InputScriptEntry {
    double time = 0.0;          // seconds after the script's start
    std::uint32_t buttons = 0;  // console button word (low 16 bits used)
    float stick_x = 0.0f;       // -1 to 1
    float stick_y = 0.0f;
    float aim_dx = 0.0f;        // mouse-aim motion fed on every read while current
    float aim_dy = 0.0f;
};

enum class ScriptLine { entry, ignored, bad };

// Parses one line (without its line break): an entry, a comment or blank line, or a line
// that is not an entry (fewer than two fields, more than six, a field that is not a
// number, buttons beyond 32 bits, a number that is not finite).
ScriptLine parse_input_script_line(std::string_view line, InputScriptEntry& entry);

// Appends the entries of a script file to the process-wide script; every bad line is
// reported on stderr with the file's name and the line number and skipped. False, with
// nothing read, when the file cannot be opened.
bool load_input_script(const std::string& path);

// The process-wide script, in file order.
const std::vector<InputScriptEntry>& input_script();

// The entry current `elapsed` seconds after the start: the last one in file order whose
// time has come.
std::optional<InputScriptEntry> current_script_entry(const std::vector<InputScriptEntry>& script, double elapsed);

}  // namespace varkon
