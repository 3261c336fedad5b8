#pragma once
// Making finished files durable before they replace others.

#include <filesystem>

namespace platform {

// Writes the file's data through to the storage device. False when the file cannot be
// opened or the device reports an error.
bool sync_file(const std::filesystem::path& path);

// Makes the folder's entries (names created, renamed or removed in it) durable.
bool sync_folder(const std::filesystem::path& folder);

}  // namespace platform
