#pragma once
// SDL's game-controller mappings from the program's database file.

#include <filesystem>

namespace varkon {

// Hands the file to SDL's mapping loader. A file that is missing or cannot be read is
// reported ("Failed to load controller mappings: ...") on stderr; false then.
bool load_controller_database(const std::filesystem::path& path);

}  // namespace varkon
