#pragma once
// The input script of `--input`: timed lines that replace the first controller's buttons
// and stick and feed mouse aiming, for repeatable runs without a person at the controls.
//
// A line is taken when the C scan format "%lf %x %f %f %f %f" reads at least its first
// two fields: time in seconds, buttons in hexadecimal (0x optional), then stick x, stick
// y, aim dx and aim dy; the fields that follow the last one read are 0, and whatever
// follows the sixth field or stops the scan is ignored. Lines whose first non-blank
// character is '#' are comments.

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

// `entry_with_zeros`: an entry whose stick or aim values that are not finite numbers
// were taken as 0.
enum class ScriptLine { entry, entry_with_zeros, ignored, skipped };

// Parses one line (without its line break): an entry, a comment or blank line, or a line
// from which fewer than two fields can be read.
ScriptLine parse_input_script_line(std::string_view line, InputScriptEntry& entry);

// Appends the entries of a script file to the process-wide script; every skipped line and
// every value taken as 0 is reported on stderr with the file's name and the line number. False, with
// nothing read, when the file cannot be opened or is a folder.
bool load_input_script(const std::string& path);

// The process-wide script, in file order.
const std::vector<InputScriptEntry>& input_script();

// The entry current `elapsed` seconds after the start: the last one in file order whose
// time has come.
std::optional<InputScriptEntry> current_script_entry(const std::vector<InputScriptEntry>& script, double elapsed);

}  // namespace varkon
