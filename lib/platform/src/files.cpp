/*
 * Flushes a file, or a folder's list of entries, to storage. It opens the path read-only, calls
 * fsync on the descriptor and closes it; if either call fails the result is false.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool sync_opened(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return synced && closed;
}

}  // namespace

bool sync_file(const std::filesystem::path& path) { return sync_opened(path, O_RDONLY); }

bool sync_folder(const std::filesystem::path& folder) {
    // An empty folder stands for the current directory, since open fails on an empty path.
    return sync_opened(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace platform
