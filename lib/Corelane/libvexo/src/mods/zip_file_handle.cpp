// Zip packages through libzip. Entries compressed with zstd are read raw and inflated
// with libzstd, since the system's libzip may not decode them itself. Every entry is read to
// its end, never just to the size its header declares: only there does libzip compare the
// CRC, and only there do bytes past the declared size show.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include "vexo/mods/file_handle.hpp"

namespace vexo::mods {

namespace {

// The compression method number of zstd in the zip format.
constexpr zip_uint16_t zip_method_zstd = 93;
// The end-of-central-directory record alone takes this many bytes.
constexpr std::uint64_t smallest_zip_size = 22;
constexpr std::size_t chunk_size = 64 * 1024;

using ChunkSink = std::function<void(const std::uint8_t*, std::size_t)>;

zip* open_archive(zip_source_t* source) {
    if (source == nullptr) return nullptr;
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (archive == nullptr) zip_source_free(source);
    return archive;
}

// Streams the entry's bytes as libzip gives them (inflated, and checked against the CRC at
// the end, unless `flags` asks for the raw bytes) and counts them; false when a read fails
// or the count is not `size`.
bool stream_entry(zip* archive, zip_uint64_t index, zip_flags_t flags, std::uint64_t size, const ChunkSink& sink) {
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    if (file == nullptr) return false;
    std::array<std::uint8_t, chunk_size> chunk;
    std::uint64_t total = 0;
    zip_int64_t got = 0;
    while ((got = zip_fread(file, chunk.data(), chunk.size())) > 0) {
        total += static_cast<std::uint64_t>(got);
        if (total > size) break;
        sink(chunk.data(), static_cast<std::size_t>(got));
    }
    const bool closed = zip_fclose(file) == 0;
    return got == 0 && closed && total == size;
}

struct ZstdFreer {
    void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

// A zstd entry: its raw bytes are inflated chunk by chunk, and the inflated bytes must come
// to the declared size and CRC.
bool stream_zstd_entry(zip* archive, zip_uint64_t index, const zip_stat_t& stat, const ChunkSink& sink) {
    const std::unique_ptr<ZSTD_DStream, ZstdFreer> stream(ZSTD_createDStream());
    if (stream == nullptr) return false;
    std::array<std::uint8_t, chunk_size> inflated;
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    std::size_t frame_left = 1;  // what ZSTD_decompressStream last said is still to come
    bool failed = false;
    const auto inflate = [&](const std::uint8_t* bytes, std::size_t count) {
        ZSTD_inBuffer input{bytes, count, 0};
        bool output_full = true;
        while (!failed && (input.pos < input.size || output_full)) {
            ZSTD_outBuffer output{inflated.data(), inflated.size(), 0};
            frame_left = ZSTD_decompressStream(stream.get(), &output, &input);
            total += output.pos;
            if (ZSTD_isError(frame_left) || total > stat.size) {
                failed = true;
                return;
            }
            crc = crc32(crc, inflated.data(), static_cast<uInt>(output.pos));
            sink(inflated.data(), output.pos);
            output_full = output.pos == output.size;
        }
    };
    const bool read = stream_entry(archive, index, ZIP_FL_COMPRESSED, stat.comp_size, inflate);
    return read && !failed && frame_left == 0 && total == stat.size && crc == stat.crc;
}

// The entry's whole content into `sink`; false when it cannot be read whole or disagrees with
// its header.
bool read_whole_entry(zip* archive, zip_uint64_t index, const zip_stat_t& stat, const ChunkSink& sink) {
    if (stat.comp_method == zip_method_zstd) return stream_zstd_entry(archive, index, stat, sink);
    return stream_entry(archive, index, 0, stat.size, sink);
}

bool stat_entry(zip* archive, zip_uint64_t index, zip_stat_t& stat) {
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) return false;
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    return (stat.valid & needed) == needed;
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

FileRead ZipModFileHandle::read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (archive_ == nullptr) return FileRead::Missing;
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return FileRead::Missing;
    zip_stat_t stat;
    if (!stat_entry(archive_, static_cast<zip_uint64_t>(index), stat) || stat.size > max_package_file_size) {
        return FileRead::Unreadable;
    }
    bytes.reserve(stat.size);
    const bool read = read_whole_entry(archive_, static_cast<zip_uint64_t>(index), stat,
                                       [&](const std::uint8_t* chunk, std::size_t count) {
                                           bytes.insert(bytes.end(), chunk, chunk + count);
                                       });
    if (read) return FileRead::Read;
    bytes.clear();
    return FileRead::Unreadable;
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return archive_ != nullptr && zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

bool ZipModFileHandle::all_entries_whole() {
    if (archive_ == nullptr) return false;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0) return false;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        zip_stat_t stat;
        if (!stat_entry(archive_, index, stat) ||
            !read_whole_entry(archive_, index, stat, [](const std::uint8_t*, std::size_t) {})) {
            return false;
        }
    }
    return true;
}

}  // namespace vexo::mods
