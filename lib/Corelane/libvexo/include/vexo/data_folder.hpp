#pragma once
// The program's data folder: stored cartridge images, saves, configurations and mods.

#include <filesystem>

namespace vexo {

// Set by the port before anything reads it.
void set_data_folder(const std::filesystem::path& folder);
std::filesystem::path get_data_folder();

}  // namespace vexo
