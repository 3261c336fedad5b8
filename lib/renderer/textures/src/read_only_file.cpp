// The archive of a zip pack, open for the life of the pack. Reads go through pread rather than
// a mapping: a mapped file that another program truncates faults the reader, while a read past
// the file's new end only comes back short.
#include "lumora/textures/read_only_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Lumora {

bool ReadOnlyFile::open(const std::filesystem::path& path) {
    close();
    fileHandle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileHandle_ < 0) {
        std::fprintf(stderr, "open for %s failed with error %d.\n", path.c_str(), errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fileHandle_, &status) != 0) {
        std::fprintf(stderr, "fstat failed with error %d.\n", errno);
        close();
        return false;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

void ReadOnlyFile::close() {
    if (fileHandle_ >= 0) ::close(fileHandle_);
    fileHandle_ = -1;
    size_ = 0;
}

bool ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
        const ssize_t read = ::pread(fileHandle_, at, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        // 0 is the file's end: it is shorter than it was.
        if (read <= 0) return false;
        at += read;
        offset += static_cast<std::uint64_t>(read);
        count -= static_cast<std::size_t>(read);
    }
    return true;
}

}  // namespace Lumora
