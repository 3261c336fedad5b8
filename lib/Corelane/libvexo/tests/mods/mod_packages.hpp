#pragma once
// Mod packages made by the tests: zip archives written with libzip, archives assembled
// byte by byte where a case needs entries libzip would not write, folders, and manifests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using PackageFiles = std::vector<std::pair<std::string, std::string>>;  // name, content

void write_zip(const std::filesystem::path& path, const PackageFiles& files);
std::vector<std::uint8_t> zip_bytes(const PackageFiles& files);
void write_folder(const std::filesystem::path& folder, const PackageFiles& files);

// One entry as it is stored: `stored` holds the bytes after compression `method`, and the
// header claims `size` bytes once inflated.
struct RawZipEntry {
    std::string name;
    std::string stored;
    std::uint16_t method = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
};
std::vector<std::uint8_t> raw_zip(const std::vector<RawZipEntry>& entries);
RawZipEntry zstd_entry(const std::string& name, const std::string& content);
std::uint32_t crc32_of(const std::string& bytes);

// Adds `delta` to one field of the named entry, in its local header and in the central
// directory alike, as damage to a zip written by libzip.
enum class ZipEntryField { Crc, Size };
void alter_zip_entry(std::vector<std::uint8_t>& zip, const std::string& name, ZipEntryField field, std::int32_t delta);

// A manifest that opens: game "varkon3", the id as display name, version 1.0.0, no
// authors, minimum program version 0.0.0; an object of `changes` is merged over it (a
// null member removes the key).
std::string manifest_text(const std::string& id, const nlohmann::json& changes = nlohmann::json::object());

// The code files of a mod without code: a symbol file with no sections and an empty
// code image.
PackageFiles no_code_files();
std::string text_of(const std::vector<std::uint8_t>& bytes);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> bytes_of(const std::string& text);
