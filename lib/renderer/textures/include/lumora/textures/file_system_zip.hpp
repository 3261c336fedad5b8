#pragma once
// A texture pack that is a zip archive (stored, deflate and zstd entries), opened once and
// indexed by its central directory. Loads may run on several threads at once; an archive that
// shrinks on disk while it is open makes the entries it no longer holds fail to load.

#include <filesystem>
#include <memory>
#include <string>

#include "lumora/textures/file_system.hpp"

namespace Lumora {

class FileSystemZip final : public FileSystem {
public:
    // The pack over the archive with its root at `basePath` inside it (empty for the archive's
    // root); none when the archive cannot be opened or indexed.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath, const std::string& basePath);
    ~FileSystemZip() override;

    std::shared_ptr<FileSystemIteratorImplementation> begin() override;
    std::shared_ptr<FileSystemIteratorImplementation> end() override;
    bool load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) override;
    std::uint64_t getSize(const std::string& path) override;
    bool exists(const std::string& path) override;
    // Zip names are normalised when the archive is indexed: the path comes back unchanged.
    std::string makeCanonical(const std::string& path) override { return path; }

private:
    struct Archive;
    explicit FileSystemZip(std::unique_ptr<Archive> archive);

    std::unique_ptr<Archive> archive_;
};

}  // namespace Lumora
