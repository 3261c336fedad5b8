#pragma once
// A texture pack that is a folder on disk. Paths that leave the folder (absolute paths, ".."
// components, links whose target lies outside) are never found.

#include <filesystem>
#include <memory>
#include <optional>

#include "lumora/textures/file_system.hpp"

namespace Lumora {

class FileSystemDirectoryIterator;

class FileSystemDirectory final : public FileSystem {
public:
    // The folder need not exist; walking a missing folder throws std::filesystem::filesystem_error.
    explicit FileSystemDirectory(std::filesystem::path basePath);

    std::shared_ptr<FileSystemIteratorImplementation> begin() override;
    std::shared_ptr<FileSystemIteratorImplementation> end() override;
    bool load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) override;
    std::uint64_t getSize(const std::string& path) override;
    // Throws std::filesystem::filesystem_error for errors other than a missing file.
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

private:
    // The file a pack path names, or none when the path leaves the pack.
    std::optional<std::filesystem::path> insidePath(const std::string& path) const;

    std::filesystem::path basePath_;
    std::shared_ptr<FileSystemDirectoryIterator> end_;
};

}  // namespace Lumora
