#pragma once
// The zip reading that installing needs beyond a package's file handle: entry names, the
// case-folding name lookup, and entries streamed chunk by chunk into files.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

struct zip;

namespace vexo::mods {

class InstallArchive {
public:
    explicit InstallArchive(const std::filesystem::path& path);
    ~InstallArchive();
    InstallArchive(const InstallArchive&) = delete;
    InstallArchive& operator=(const InstallArchive&) = delete;

    bool is_open() const { return archive_ != nullptr; }
    std::uint64_t entry_count() const;
    std::optional<std::string> entry_name(std::uint64_t index) const;
    // A root entry of exactly this name, letter case aside.
    bool has_entry_ignoring_case(const std::string& name) const;
    // Writes the entry's bytes into `out`; false when the entry cannot be read or written whole.
    bool extract(std::uint64_t index, std::FILE* out) const;

private:
    zip* archive_ = nullptr;
};

}  // namespace vexo::mods
