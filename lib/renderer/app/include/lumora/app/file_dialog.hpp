#pragma once
// The desktop's file dialogs, run as a zenity subprocess. Every call blocks until the user
// closes the dialog and returns the chosen path, or an empty path when the dialog was
// cancelled or could not be shown.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "lumora/interpreter/file_filter.hpp"

namespace Lumora::FileDialog {

std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters);
std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters);
std::filesystem::path getDirectoryPath();

// Set while one of the dialogs is open.
extern std::atomic<bool> isOpen;

// The dialog program ("zenity" by default); tests put a scripted stand-in here.
void setProgram(const std::string& program);

// zenity's form of a filter: "Description | *.ext1 *.ext2".
std::string zenityFilter(const FileFilter& filter);

}  // namespace Lumora::FileDialog
