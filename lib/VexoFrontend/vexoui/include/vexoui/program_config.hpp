#pragma once
// The program's identity as the UI shows it, and the folders it keeps its files in.

#include <filesystem>
#include <string>

namespace vexoui::programconfig {

// Set once at start-up, before anything reads them. An empty value counts as not set.
void set_program_name(const std::string& name);
void set_program_id(const std::string& id);

// Throw std::runtime_error naming the setter while the value is not set.
const std::string& get_program_name();
const std::string& get_program_id();

}  // namespace vexoui::programconfig

namespace vexoui {

// The current folder (absolute) when "portable.txt" exists in it; otherwise the user's
// local application-data folder joined with the program id, or an empty path when the
// host has no such folder. Not created here.
std::filesystem::path app_data_folder();

// "assets" / file_name, relative to the current folder.
std::filesystem::path asset_path(const std::string& file_name);

}  // namespace vexoui
