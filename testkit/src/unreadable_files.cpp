#include "testkit/unreadable_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <system_error>

namespace testkit {

namespace {

enum class ReadOutcome { read, open_failed, read_failed };

bool is_nonempty_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

ReadOutcome try_reading(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadOutcome::open_failed;
    char first[4];
    const ssize_t count = read(fd, first, sizeof first);
    close(fd);
    return count < 0 ? ReadOutcome::read_failed : ReadOutcome::read;
}

std::filesystem::path first_with(std::initializer_list<const char*> candidates, ReadOutcome outcome) {
    for (const char* candidate : candidates) {
        if (is_nonempty_regular_file(candidate) && try_reading(candidate) == outcome) return candidate;
    }
    return {};
}

}  // namespace

std::filesystem::path file_that_cannot_be_opened() {
    // Write-only attributes: the kernel refuses to open them for reading whatever the
    // process's privileges.
    return first_with({"/sys/bus/platform/uevent", "/sys/bus/cpu/uevent"}, ReadOutcome::open_failed);
}

std::filesystem::path file_whose_read_fails() {
    // The loopback device has no link speed or duplex: reading either attribute fails.
    return first_with({"/sys/class/net/lo/speed", "/sys/class/net/lo/duplex"}, ReadOutcome::read_failed);
}

}  // namespace testkit
