// Zip packages through libzip. Entries compressed with zstd are read raw and inflated
// with libzstd, since the system's libzip may not decode them itself.
#include <cstdio>

#include <zip.h>
#include <zstd.h>

#include "vexo/mods/file_handle.hpp"

namespace vexo::mods {

namespace {

// The compression method number of zstd in the zip format.
constexpr zip_uint16_t zip_method_zstd = 93;
// The end-of-central-directory record alone takes this many bytes.
constexpr std::uint64_t smallest_zip_size = 22;

zip* open_archive(zip_source_t* source) {
    if (source == nullptr) return nullptr;
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (archive == nullptr) zip_source_free(source);
    return archive;
}

// Reads exactly `size` bytes of an open entry.
bool read_exactly(zip* archive, zip_uint64_t index, zip_flags_t flags, std::vector<std::uint8_t>& out) {
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    if (file == nullptr) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const zip_int64_t got = zip_fread(file, out.data() + done, out.size() - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    zip_fclose(file);
    return done == out.size();
}

bool inflate_zstd(const std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& out) {
    const std::size_t produced = ZSTD_decompress(out.data(), out.size(), compressed.data(), compressed.size());
    return !ZSTD_isError(produced) && produced == out.size();
}

}  // namespace

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        error = ModOpenError::FileReadError;
        return;
    }
    std::error_code size_error;
    if (std::filesystem::file_size(path, size_error) < smallest_zip_size || size_error) {
        std::fclose(stream);
        error = ModOpenError::InvalidZipFile;
        return;
    }
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, nullptr);
    if (source == nullptr) std::fclose(stream);
    archive_ = open_archive(source);
    error = archive_ != nullptr ? ModOpenError::Good : ModOpenError::InvalidZipFile;
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error) {
    if (bytes.size() >= smallest_zip_size) {
        archive_ = open_archive(zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr));
    }
    error = archive_ != nullptr ? ModOpenError::Good : ModOpenError::InvalidZipFile;
}

ZipModFileHandle::~ZipModFileHandle() {
    if (archive_ != nullptr) zip_discard(archive_);
}

std::vector<std::uint8_t> ZipModFileHandle::read_file(const std::string& name, bool& found) {
    found = false;
    if (archive_ == nullptr) return {};
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return {};
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return {};
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & needed) != needed || stat.size > max_package_file_size) return {};

    std::vector<std::uint8_t> bytes(stat.size);
    if (stat.comp_method == zip_method_zstd) {
        if (stat.comp_size > max_package_file_size) return {};
        std::vector<std::uint8_t> compressed(stat.comp_size);
        if (!read_exactly(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED, compressed)) return {};
        if (!inflate_zstd(compressed, bytes)) return {};
    } else if (!read_exactly(archive_, static_cast<zip_uint64_t>(index), 0, bytes)) {
        return {};
    }
    found = true;
    return bytes;
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return archive_ != nullptr && zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

}  // namespace vexo::mods
