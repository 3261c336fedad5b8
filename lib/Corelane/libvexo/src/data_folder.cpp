/*
 * Stores the folder that holds configuration files, guarded by a mutex so any thread can set or
 * read it. It stays empty until `set_data_folder` is called.
 */
#include "vexo/data_folder.hpp"

#include <mutex>

namespace vexo {

namespace {
std::mutex data_folder_mutex;
std::filesystem::path data_folder;
}  // namespace

void set_data_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(data_folder_mutex);
    data_folder = folder;
}

std::filesystem::path get_data_folder() {
    std::lock_guard lock(data_folder_mutex);
    // Returns a copy, so callers keep a stable path even if it is set again later.
    return data_folder;
}

}  // namespace vexo
