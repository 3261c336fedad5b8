/*
 * Asks an external dialog program, zenity unless setProgram names another, for a file to open or
 * save or for a directory, by running it as a blocking subprocess. The public functions build
 * zenity arguments, and withFilters appends one filter argument per FileFilter. runDialog puts the
 * program name first, raises isOpen while the child runs and strips the trailing newline from the
 * child's output. An empty path means cancellation or failure.
 */
#include "lumora/app/file_dialog.hpp"

#include <mutex>
#include <sstream>

#include "platform/subprocess.hpp"

namespace Lumora::FileDialog {

std::atomic<bool> isOpen{false};

namespace {

// Guards dialogProgram, so setProgram may run on another thread while a dialog is being started.
std::mutex programMutex;
std::string dialogProgram = "zenity";

std::string currentProgram() {
    std::lock_guard lock(programMutex);
    return dialogProgram;
}

// zenity prints the chosen path followed by a newline and exits with 0; cancelling exits
// with 1 and prints nothing.
std::filesystem::path runDialog(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), currentProgram());
    isOpen.exchange(true);
    const platform::SubprocessResult result = platform::run_subprocess(arguments);
    isOpen.exchange(false);
    // A child that did not start or that exited non-zero yields an empty path, so cancel and error
    // look alike.
    if (!result.started || result.exit_status != 0) return {};
    std::string path = result.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

std::vector<std::string> withFilters(std::vector<std::string> arguments, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) arguments.push_back("--file-filter=" + zenityFilter(filter));
    return arguments;
}

}  // namespace

// Description "Images" with pattern "png,,dds" gives "Images | *.png *.dds"; empty entries are
// skipped.
std::string zenityFilter(const FileFilter& filter) {
    std::string text = filter.description + " |";
    std::istringstream extensions(filter.pattern);
    for (std::string extension; std::getline(extensions, extension, ',');) {
        if (!extension.empty()) text += " *." + extension;
    }
    return text;
}

std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters) {
    return runDialog(withFilters({"--file-selection"}, filters));
}

std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters) {
    return runDialog(withFilters({"--file-selection", "--save", "--confirm-overwrite"}, filters));
}

std::filesystem::path getDirectoryPath() { return runDialog({"--file-selection", "--directory"}); }

void setProgram(const std::string& program) {
    std::lock_guard lock(programMutex);
    dialogProgram = program;
}

}  // namespace Lumora::FileDialog
