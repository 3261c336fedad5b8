// The archive of a zip pack, mapped read-only for the life of the pack.
#include "lumora/textures/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Lumora {

bool MappedFile::open(const std::filesystem::path& path) {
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
    size_ = status.st_size;
    // An empty file cannot be mapped; it is an empty view.
    if (size_ == 0) return true;
    void* view = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fileHandle_, 0);
    if (view == MAP_FAILED) {
        std::fprintf(stderr, "mmap failed with error %d.\n", errno);
        close();
        return false;
    }
    view_ = static_cast<const std::uint8_t*>(view);
    return true;
}

void MappedFile::close() {
    if (view_ != nullptr) ::munmap(const_cast<std::uint8_t*>(view_), static_cast<std::size_t>(size_));
    if (fileHandle_ >= 0) ::close(fileHandle_);
    fileHandle_ = -1;
    view_ = nullptr;
    size_ = 0;
}

}  // namespace Lumora
