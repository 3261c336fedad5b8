// A zip pack. The archive is opened once and indexed with libzip, which reads it through a
// source of ours that reads the open file by position. Stored entries are read through libzip;
// deflate and zstd (method 93) entries are read raw through libzip and inflated with zlib and
// libzstd straight into the caller's buffer. The source holds libzip to the archive's size
// when it was opened, so no entry is read outside the archive, whatever its headers claim, and
// a read the file no longer holds (it shrank under the program) is a read error: an entry
// loads only when all of its recorded compressed bytes are read and it produces exactly its
// recorded size and CRC. A libzip handle serves one thread at a time: a load borrows an idle
// one (with a zstd context) or opens one more over the file.
#include "lumora/textures/file_system_zip.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include "lumora/textures/read_only_file.hpp"

namespace Lumora {

namespace {

enum class ZipMethod : std::uint32_t { Stored = 0, Deflate = 1, Zstd = 2 };

constexpr zip_uint16_t zipMethodZstd = 93;
constexpr std::size_t rawChunkSize = 64 * 1024;

struct ZipEntry {
    zip_uint64_t index = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t crc = 0;
    ZipMethod method = ZipMethod::Stored;
};

using EntryMap = std::unordered_map<std::string, ZipEntry>;

bool methodOf(zip_uint16_t zipMethod, ZipMethod& method) {
    switch (zipMethod) {
    case ZIP_CM_STORE: method = ZipMethod::Stored; return true;
    case ZIP_CM_DEFLATE: method = ZipMethod::Deflate; return true;
    case zipMethodZstd: method = ZipMethod::Zstd; return true;
    default: return false;
    }
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Stored entries: libzip copies the bytes and checks the CRC at their end.
bool readStored(zip_t* handle, const ZipEntry& entry, std::uint8_t* buffer) {
    ZipFile file(zip_fopen_index(handle, entry.index, 0));
    if (file == nullptr) return false;
    std::uint64_t done = 0;
    while (done < entry.uncompressedSize) {
        const zip_int64_t read = zip_fread(file.get(), buffer + done, entry.uncompressedSize - done);
        if (read <= 0) return false;
        done += static_cast<std::uint64_t>(read);
    }
    // The entry must end here; reading its end also makes libzip compare the CRC.
    std::uint8_t beyond = 0;
    return zip_fread(file.get(), &beyond, 1) == 0 && zip_fclose(file.release()) == 0;
}

// Compressed entries: libzip hands out the raw bytes chunk by chunk, all of the recorded
// compressed size and no more; `inflate` takes each chunk and returns false to stop.
template <typename Inflate>
bool readRaw(zip_t* handle, const ZipEntry& entry, Inflate&& inflate) {
    ZipFile file(zip_fopen_index(handle, entry.index, ZIP_FL_COMPRESSED));
    if (file == nullptr) return false;
    std::array<std::uint8_t, rawChunkSize> raw;
    std::uint64_t total = 0;
    zip_int64_t read = 0;
    while ((read = zip_fread(file.get(), raw.data(), raw.size())) > 0) {
        total += static_cast<std::uint64_t>(read);
        if (!inflate(raw.data(), static_cast<std::size_t>(read))) return false;
    }
    return read == 0 && total == entry.compressedSize;
}

bool crcMatches(const ZipEntry& entry, const std::uint8_t* buffer) {
    return crc32_z(crc32(0, nullptr, 0), buffer, static_cast<z_size_t>(entry.uncompressedSize)) == entry.crc;
}

// Deflate entries are inflated straight into the buffer, which must fill exactly as the
// stream ends.
bool readDeflate(zip_t* handle, const ZipEntry& entry, std::uint8_t* buffer) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::uint8_t scratch = 0;
    // An empty entry gets one byte of scratch room; it must still produce nothing.
    stream.next_out = entry.uncompressedSize != 0 ? buffer : &scratch;
    stream.avail_out = entry.uncompressedSize != 0 ? static_cast<uInt>(entry.uncompressedSize) : 1;
    int status = Z_OK;
    const bool read = readRaw(handle, entry, [&](const std::uint8_t* bytes, std::size_t count) {
        if (status == Z_STREAM_END) return false;
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(count);
        status = inflate(&stream, Z_NO_FLUSH);
        // Input left over after the end of the stream, or a full buffer, ends the read.
        return (status == Z_OK && stream.avail_in == 0) || (status == Z_STREAM_END && stream.avail_in == 0);
    });
    const bool whole = read && status == Z_STREAM_END && stream.total_out == entry.uncompressedSize;
    inflateEnd(&stream);
    return whole && crcMatches(entry, buffer);
}

// Zstd entries are inflated straight into the buffer, which must fill exactly as the frame
// ends. The buffer is handed to zstd once as stable output, so zstd writes into it directly
// instead of through a window of its own.
bool readZstd(zip_t* handle, ZSTD_DCtx* context, const ZipEntry& entry, std::uint8_t* buffer) {
    ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
    // ZSTD_d_experimentalParam2 is ZSTD_d_stableOutBuffer.
    if (ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_experimentalParam2, 1))) return false;
    ZSTD_outBuffer output{buffer, static_cast<std::size_t>(entry.uncompressedSize), 0};
    std::size_t frameLeft = 1;
    const bool read = readRaw(handle, entry, [&](const std::uint8_t* bytes, std::size_t count) {
        ZSTD_inBuffer input{bytes, count, 0};
        while (input.pos < input.size) {
            const std::size_t inputBefore = input.pos;
            const std::size_t outputBefore = output.pos;
            frameLeft = ZSTD_decompressStream(context, &output, &input);
            if (ZSTD_isError(frameLeft)) return false;
            // No progress means a full buffer: the entry inflates beyond its recorded size.
            if (input.pos == inputBefore && output.pos == outputBefore) return false;
        }
        return true;
    });
    return read && frameLeft == 0 && output.pos == output.size && crcMatches(entry, buffer);
}

// The archive as libzip reads it: one per libzip handle, each with its own read position over
// the shared file.
struct ArchiveSource {
    const ReadOnlyFile* file = nullptr;
    zip_uint64_t offset = 0;
    zip_error_t error{};
};

zip_int64_t serveArchive(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<ArchiveSource*>(userdata);
    const zip_uint64_t size = source->file->size();
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t count = std::min(length, size - std::min(source->offset, size));
        if (count != 0 && !source->file->readAt(source->offset, data, static_cast<std::size_t>(count))) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t offset = zip_source_seek_compute_offset(source->offset, size, data, length, &source->error);
        if (offset < 0) return -1;
        source->offset = static_cast<zip_uint64_t>(offset);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->offset);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// What one load needs to itself: a libzip handle over the archive and a zstd context.
struct Reader {
    zip_t* zip = nullptr;
    ZSTD_DCtx* zstd = nullptr;
};

void closeReader(const Reader& reader) {
    if (reader.zip != nullptr) zip_discard(reader.zip);
    ZSTD_freeDCtx(reader.zstd);
}

}  // namespace

struct FileSystemZip::Archive {
    ReadOnlyFile file;
    EntryMap entries;
    std::shared_ptr<FileSystemIteratorImplementation> end;
    std::mutex idleMutex;
    std::vector<Reader> idleReaders;

    ~Archive() {
        for (const Reader& reader : idleReaders) closeReader(reader);
    }

    zip_t* openHandle() const {
        zip_error_t error;
        zip_error_init(&error);
        auto* served = new ArchiveSource{&file, 0, {}};
        zip_error_init(&served->error);
        zip_source_t* source = zip_source_function_create(serveArchive, served, &error);
        if (source == nullptr) {
            zip_error_fini(&served->error);
            delete served;
        }
        zip_t* handle = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (handle == nullptr && source != nullptr) zip_source_free(source);
        zip_error_fini(&error);
        return handle;
    }

    // An idle reader, or a new one when every reader is in use; none when it cannot be made.
    std::optional<Reader> borrowReader() {
        {
            const std::lock_guard lock(idleMutex);
            if (!idleReaders.empty()) {
                const Reader reader = idleReaders.back();
                idleReaders.pop_back();
                return reader;
            }
        }
        const Reader reader{openHandle(), ZSTD_createDCtx()};
        if (reader.zip == nullptr || reader.zstd == nullptr) {
            closeReader(reader);
            return std::nullopt;
        }
        return reader;
    }

    void returnReader(const Reader& reader) {
        const std::lock_guard lock(idleMutex);
        idleReaders.push_back(reader);
    }

    // Fills the entries from the central directory; false when any entry cannot be examined.
    bool index(zip_t* handle, const std::string& basePath) {
        const zip_int64_t count = zip_get_num_entries(handle, 0);
        if (count < 0) return false;
        constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(handle, i, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & needed) != needed) return false;
            std::string name(stat.name);
            for (char& c : name) {
                if (c == '\\') c = '/';
            }
            if (name.empty() || name.back() == '/') continue;
            if (!basePath.empty()) {
                if (name.compare(0, basePath.size(), basePath) != 0) continue;
                name.erase(0, basePath.size());
            }
            ZipEntry entry{i, stat.comp_size, stat.size, stat.crc, ZipMethod::Stored};
            if (!methodOf(stat.comp_method, entry.method) || entry.uncompressedSize > maxPackFileSize) continue;
            entries[name] = entry;
        }
        return true;
    }
};

namespace {

class ZipIterator final : public FileSystemIteratorImplementation {
public:
    explicit ZipIterator(EntryMap::const_iterator at) : at_(at) {}
    const std::string& value() override { return at_->first; }
    void increment() override { ++at_; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* zip = dynamic_cast<const ZipIterator*>(&other);
        return zip != nullptr && at_ == zip->at_;
    }

private:
    EntryMap::const_iterator at_;
};

}  // namespace

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& archivePath, const std::string& basePath) {
    auto archive = std::make_unique<Archive>();
    if (!archive->file.open(archivePath)) return nullptr;
    const std::optional<Reader> reader = archive->borrowReader();
    if (!reader) return nullptr;
    const bool indexed = archive->index(reader->zip, basePath.empty() ? basePath : basePath + "/");
    archive->returnReader(*reader);
    if (!indexed) return nullptr;
    archive->end = std::make_shared<ZipIterator>(archive->entries.cend());
    return std::unique_ptr<FileSystemZip>(new FileSystemZip(std::move(archive)));
}

FileSystemZip::FileSystemZip(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}

FileSystemZip::~FileSystemZip() = default;

std::shared_ptr<FileSystemIteratorImplementation> FileSystemZip::begin() {
    return std::make_shared<ZipIterator>(archive_->entries.cbegin());
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemZip::end() { return archive_->end; }

bool FileSystemZip::load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) {
    const auto found = archive_->entries.find(path);
    if (found == archive_->entries.end()) return false;
    const ZipEntry& entry = found->second;
    if (size != entry.uncompressedSize) return false;
    if (entry.method == ZipMethod::Stored && entry.compressedSize != entry.uncompressedSize) return false;
    const std::optional<Reader> reader = archive_->borrowReader();
    if (!reader) return false;
    bool read = false;
    switch (entry.method) {
    case ZipMethod::Stored: read = readStored(reader->zip, entry, buffer); break;
    case ZipMethod::Deflate: read = readDeflate(reader->zip, entry, buffer); break;
    case ZipMethod::Zstd: read = readZstd(reader->zip, reader->zstd, entry, buffer); break;
    }
    archive_->returnReader(*reader);
    return read;
}

std::uint64_t FileSystemZip::getSize(const std::string& path) {
    const auto found = archive_->entries.find(path);
    return found == archive_->entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string& path) { return archive_->entries.count(path) != 0; }

}  // namespace Lumora
