#pragma once
// A whole file mapped read-only into memory.

#include <cstdint>
#include <filesystem>

namespace Lumora {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    // Prints the failing call on stderr and returns false when the file cannot be mapped.
    bool open(const std::filesystem::path& path);
    void close();
    const std::uint8_t* data() const { return view_; }
    std::int64_t size() const { return size_; }

private:
    int fileHandle_ = -1;
    const std::uint8_t* view_ = nullptr;
    std::int64_t size_ = 0;
};

}  // namespace Lumora
