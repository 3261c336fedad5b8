#pragma once
// Texture packs made by the tests: scratch folders, and zip archives assembled byte by byte
// so that a case may give any method, size, offset or CRC an archive can claim.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PackZipEntry {
    std::string name;
    std::string content;
    // 0 stored, 8 deflate, 93 zstd; any other number stores `content` as it is.
    std::uint16_t method = 0;
    // What the central directory claims instead of the true values.
    std::optional<std::uint64_t> claimedSize;
    std::optional<std::uint64_t> claimedCompressedSize;
    std::optional<std::uint64_t> claimedLocalOffset;
    std::optional<std::uint32_t> claimedCrc;
};

std::vector<std::uint8_t> packZip(const std::vector<PackZipEntry>& entries);
// The entry data packZip writes for methods 8 and 93.
std::string deflateRaw(const std::string& content);
std::string zstdFrame(const std::string& content);

// A scratch folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the folder, making its folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;
    std::filesystem::path write(const std::string& relative, const std::vector<std::uint8_t>& content) const;

private:
    std::filesystem::path path_;
};

// Bytes that compress somewhat but not to nothing.
std::string patternedBytes(std::size_t count, std::uint32_t seed);
