/*
 * Finds per-user folders from the environment and from /proc, returning an empty path when it
 * cannot tell.
 */
#include "platform/paths.hpp"

#include <cstdlib>
#include <system_error>

namespace platform {

std::filesystem::path local_app_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts; otherwise HOME/.local/share is used.
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share";
    return {};
}

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace platform
