#pragma once
// The native file-open dialogs, run as zenity subprocesses (an argument list, no shell). They block
// the calling thread and call the callback on it, exactly once.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexoui {

// success false and an empty path when the user cancels or the dialog cannot run.
void pick_file(const std::function<void(bool success, const std::filesystem::path& path)>& callback);
// The chosen paths in the dialog's order; success false and no paths on cancel or failure.
void pick_files(const std::function<void(bool success, const std::vector<std::filesystem::path>& paths)>& callback);

// The program run as the dialog; "zenity" unless a test puts a stand-in in its place.
void set_file_dialog_program(const std::string& program);

}  // namespace vexoui
