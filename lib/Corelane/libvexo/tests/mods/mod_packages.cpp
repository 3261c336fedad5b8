/*
 * Builds mod packages for the tests as bytes or files: zips through libzip, hand-written zips
 * whose CRC, sizes and compression method come straight from the caller, folders of loose files,
 * and default mod.json manifests. alter_zip_entry damages an existing zip by changing one field of
 * a named entry in both of its headers, and zstd_entry prepares a compressed entry for raw_zip.
 * crc32_of supplies the checksum that raw entries need, and the byte and text converters let the
 * same content go to files, BPS patches and zip sources.
 */
#include "mod_packages.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <zip.h>
#include <zstd.h>

#include "scratch_folder.hpp"
#include "symbol_file_builder.hpp"

void write_zip(const std::filesystem::path& path, const PackageFiles& files) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : files) {
        // zip_source_buffer is given freep 0, so libzip reads the caller's strings without owning
        // them; they stay alive through zip_close, where the archive is written.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add refused is still the caller's to free, and zip_discard
            // drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> zip_bytes(const PackageFiles& files) {
    // Goes through a file in a scratch folder because write_zip writes to a path.
    ScratchFolder scratch;
    write_zip(scratch / "package.zip", files);
    return bytes_of(read_file(scratch / "package.zip"));
}

void write_folder(const std::filesystem::path& folder, const PackageFiles& files) {
    for (const auto& [name, content] : files) {
        // Names may contain folders, so each parent folder is created before the file is written.
        std::filesystem::create_directories((folder / name).parent_path());
        write_file(folder / name, content);
    }
}

// Bitwise CRC-32 as zip headers store it, starting from all ones and inverted at the end; 0u -
// (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is xored in
// only after shifting out a 1.
std::uint32_t crc32_of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

// Zip fields are little-endian: put16 writes the low byte first, and put32 the low half first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

// Writes each local header with its data, then the central directory pointing back at the saved
// offsets, then the end record. CRC, sizes and method are written as given and never checked, so
// tests can build entries that disagree with their data. For one entry named a holding two stored
// bytes, the local part is 30 + 1 + 2 = 33 bytes, so the directory starts at 33 and is 46 + 1 = 47
// bytes long.
std::vector<std::uint8_t> raw_zip(const std::vector<RawZipEntry>& entries) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint32_t> offsets;
    for (const RawZipEntry& entry : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        put32(out, 0x04034B50);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, entry.method);
        put32(out, 0);  // time and date
        put32(out, entry.crc);
        // The compressed size is the stored data's length; entry.size is written as the
        // uncompressed size.
        put32(out, static_cast<std::uint32_t>(entry.stored.size()));
        put32(out, entry.size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0);
        put_text(out, entry.name);
        put_text(out, entry.stored);
    }
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawZipEntry& entry = entries[i];
        put32(out, 0x02014B50);
        put16(out, 20);  // made by
        put16(out, 20);  // needed
        put16(out, 0);
        put16(out, entry.method);
        put32(out, 0);
        put32(out, entry.crc);
        put32(out, static_cast<std::uint32_t>(entry.stored.size()));
        put32(out, entry.size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0);  // extra
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offsets[i]);
        put_text(out, entry.name);
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_start;
    put32(out, 0x06054B50);
    // Disk numbers 0, then the entry count on this disk and in total.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory_start);
    // No archive comment.
    put16(out, 0);
    return out;
}

namespace {

std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Reads a little-endian word; the top byte is cast first so shifting it by 24 cannot reach the
    // sign bit of int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void set32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void alter_zip_entry(std::vector<std::uint8_t>& zip, const std::string& name, ZipEntryField field, std::int32_t delta) {
    // Offsets of the CRC, the uncompressed size, the name's length and the name, in a local
    // header and in a central directory header.
    struct Layout {
        std::uint32_t signature, crc, size, name_length, name;
    };
    constexpr Layout layouts[] = {{0x04034B50, 14, 22, 26, 30}, {0x02014B50, 16, 24, 28, 46}};
    int altered = 0;
    for (const Layout& layout : layouts) {
        // Every byte offset is tried; the bound keeps the signature, length and name-start reads
        // inside the buffer, and the name's end is checked against the size before comparing.
        for (std::size_t at = 0; at + layout.name <= zip.size(); ++at) {
            if (get32(zip, at) != layout.signature) continue;
            const std::size_t length = zip[at + layout.name_length] | zip[at + layout.name_length + 1] << 8;
            if (length != name.size() || at + layout.name + length > zip.size() ||
                !std::equal(name.begin(), name.end(), zip.begin() + static_cast<std::ptrdiff_t>(at + layout.name))) {
                continue;
            }
            const std::size_t place = at + (field == ZipEntryField::Crc ? layout.crc : layout.size);
            // The delta wraps modulo 2^32, so -1 on a CRC of 0 gives 0xFFFFFFFF.
            set32(zip, place, get32(zip, place) + static_cast<std::uint32_t>(delta));
            ++altered;
        }
    }
    // Exactly one match in the local headers and one in the central directory is required; a
    // missing name or a name found more often throws.
    if (altered != 2) throw std::runtime_error("entry " + name + " not found once in each header list");
}

RawZipEntry zstd_entry(const std::string& name, const std::string& content) {
    // ZSTD_compressBound gives room for the worst case, and the string is cut to the real size
    // after compression at level 3.
    std::string compressed(ZSTD_compressBound(content.size()), '\0');
    const std::size_t size = ZSTD_compress(compressed.data(), compressed.size(), content.data(), content.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error("zstd failed");
    compressed.resize(size);
    // Method 93 is recorded with the compressed bytes, while the size and CRC describe the
    // uncompressed content.
    return {name, compressed, 93, static_cast<std::uint32_t>(content.size()), crc32_of(content)};
}

std::string manifest_text(const std::string& id, const nlohmann::json& changes) {
    nlohmann::json manifest = {
        {"game_id", "varkon3"},
        {"id", id},
        {"display_name", id},
        {"version", "1.0.0"},
        {"authors", nlohmann::json::array()},
        {"minimum_vexo_version", "0.0.0"},
    };
    // merge_patch replaces or adds the given keys and removes any given as null, while a changes
    // value that is not an object leaves the defaults; manifest_text("dmg", {{"display_name",
    // "Damaged Mod"}}) keeps id dmg and changes only display_name.
    if (changes.is_object()) manifest.merge_patch(changes);
    return manifest.dump();
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Opened in binary mode and truncated, so an existing package is replaced byte for byte.
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

PackageFiles no_code_files() {
    // An empty symbol file from the builder and an empty binary make up the code files of a mod
    // without code.
    return {{"mod_syms.bin", text_of(mipsweave_test::SymbolFile{}.build())}, {"mod_binary.bin", ""}};
}
