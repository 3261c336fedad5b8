/*
 * Runs an external file picker program as a subprocess and turns its printed output into paths for
 * a caller's callback. The program name lives in a mutex-guarded global so that
 * set_file_dialog_program can change it from another thread. Each run copies the name under the
 * lock and then runs the dialog without holding it. pick_file and pick_files both wait for the
 * dialog to exit and call their callback before returning, passing false on a cancel, a failed
 * start or an empty choice.
 */
#include "vexoui/file_dialogs.hpp"

#include <mutex>
#include <optional>

#include "platform/subprocess.hpp"

namespace vexoui {

namespace {

std::mutex program_mutex;
std::string dialog_program = "zenity";

// zenity prints the chosen paths, one a line with a newline separator, and exits with 0;
// a cancel exits with 1.
std::optional<std::vector<std::filesystem::path>> run_file_selection(bool multiple) {
    std::vector<std::string> arguments;
    {
        std::lock_guard lock(program_mutex);
        arguments.push_back(dialog_program);
    }
    arguments.push_back("--file-selection");
    if (multiple) {
        arguments.push_back("--multiple");
        arguments.push_back("--separator=\n");
    }
    const platform::SubprocessResult result = platform::run_subprocess(arguments);
    if (!result.started || result.exit_status != 0) return std::nullopt;

    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    // Output is split at newlines with blank lines skipped, so the trailing newline after a single
    // path adds nothing.
    while (start < result.output.size()) {
        std::size_t end = result.output.find('\n', start);
        if (end == std::string::npos) end = result.output.size();
        if (end > start) paths.emplace_back(result.output.substr(start, end - start));
        start = end + 1;
    }
    if (paths.empty()) return std::nullopt;
    return paths;
}

}  // namespace

void pick_file(const std::function<void(bool success, const std::filesystem::path& path)>& callback) {
    const auto paths = run_file_selection(false);
    if (paths) {
        // Only the first path is passed on for a single selection.
        callback(true, paths->front());
    } else {
        callback(false, {});
    }
}

void pick_files(const std::function<void(bool success, const std::vector<std::filesystem::path>& paths)>& callback) {
    const auto paths = run_file_selection(true);
    if (paths) {
        callback(true, *paths);
    } else {
        callback(false, {});
    }
}

void set_file_dialog_program(const std::string& program) {
    std::lock_guard lock(program_mutex);
    dialog_program = program;
}

}  // namespace vexoui
