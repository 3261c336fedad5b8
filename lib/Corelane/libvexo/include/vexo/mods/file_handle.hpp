#pragma once
// Read access to the files of a mod package, whether it is a zip archive (a file or bytes
// in memory) or a plain folder. Names are relative to the package root and matched
// exactly, case included.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vexo/mods/mod_types.hpp"

struct zip;

namespace vexo::mods {

// Files above this size are refused as missing: no real package file comes near it, and
// a crafted archive must not make the reader allocate what its header claims.
inline constexpr std::uint64_t max_package_file_size = 256ull * 1024 * 1024;

enum class FileRead {
    Read,        // the whole file, as it was stored
    Missing,     // no such file (for a folder: no regular file of that name)
    Unreadable,  // there, but not readable whole: damaged, cut short, too large, or a read failed
};

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The whole file into `bytes`, which is left empty unless the result is Read.
    virtual FileRead read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) = 0;
    virtual bool file_exists(const std::string& name) = 0;

    // The whole file; `found` is false (and the result empty) unless it was read whole.
    std::vector<std::uint8_t> read_file(const std::string& name, bool& found) {
        std::vector<std::uint8_t> bytes;
        found = read_whole_file(name, bytes) == FileRead::Read;
        return bytes;
    }
};

class ZipModFileHandle final : public ModFileHandle {
public:
    // An archive file, kept open while the handle lives: FileReadError when it cannot be
    // opened, InvalidZipFile when it is not a zip archive.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // Archive bytes that the caller keeps alive for the handle's whole life.
    ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error);
    ~ZipModFileHandle() override;
    ZipModFileHandle(const ZipModFileHandle&) = delete;
    ZipModFileHandle& operator=(const ZipModFileHandle&) = delete;

    // An entry is read whole only when its bytes agree with its header: size and CRC.
    FileRead read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) override;
    bool file_exists(const std::string& name) override;
    // Reads every entry to its end without keeping it; false when any is not readable whole.
    bool all_entries_whole();

private:
    zip* archive_ = nullptr;  // owns the open archive file, if any
};

// A folder package. Files are read without following symbolic links, and a name never
// leaves the folder (no absolute names, no "." or ".." parts).
class LooseModFileHandle final : public ModFileHandle {
public:
    LooseModFileHandle(const std::filesystem::path& root, ModOpenError& error);

    FileRead read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) override;
    bool file_exists(const std::string& name) override;

private:
    std::filesystem::path root_;
};

}  // namespace vexo::mods
