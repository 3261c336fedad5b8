#pragma once
// Read-only views of a texture pack: a folder (FileSystemDirectory) or a zip archive
// (FileSystemZip). Paths inside a pack are UTF-8, relative to the pack's root, with forward
// slashes. A reader asks getSize, makes a buffer of that size and calls load; a size of 0
// means the file is missing.

#include <cstdint>
#include <memory>
#include <string>

namespace Lumora {

// The largest file a pack may hold: more than a 16384 x 16384 RGBA8 texture with all its
// mips. Anything bigger counts as missing, so no reader allocates what a damaged or hostile
// pack claims.
inline constexpr std::uint64_t maxPackFileSize = std::uint64_t{2} << 30;

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's path, valid until the next increment.
    virtual const std::string& value() = 0;
    virtual void increment() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::shared_ptr<FileSystemIteratorImplementation> begin() = 0;
    // The same end iterator on every call.
    virtual std::shared_ptr<FileSystemIteratorImplementation> end() = 0;
    // Reads the file into the buffer; true only when exactly `size` bytes were produced.
    virtual bool load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) = 0;
    // The file's size; 0 when it is missing, cannot be examined or is above maxPackFileSize.
    virtual std::uint64_t getSize(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The path as the pack stores it; empty when the file is missing.
    virtual std::string makeCanonical(const std::string& path) = 0;
};

}  // namespace Lumora
