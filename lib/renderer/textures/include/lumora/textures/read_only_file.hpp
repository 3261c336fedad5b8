#pragma once
// A file opened read-only for the life of a pack and read by position. A read that the file
// no longer holds (it shrank under the program) fails like any other read error.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace Lumora {

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { close(); }

    // Prints the failing call on stderr and returns false when the file cannot be opened.
    bool open(const std::filesystem::path& path);
    void close();
    // The size the file had when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads exactly `count` bytes at `offset`; safe from several threads at once.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
    int fileHandle_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace Lumora
