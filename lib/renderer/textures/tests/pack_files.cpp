/*
 * Test fixtures for the pack tests. deflateRaw and zstdFrame compress content, and packZip lays
 * out each entry's local header and data, then a central directory and an end record. Any entry's
 * size, compressed size, local offset or CRC can be overridden to build archives whose headers
 * contradict their bytes. ScratchFolder makes a unique temporary folder, writes files into it and
 * removes it all on destruction. patternedBytes gives repeatable content that compresses unevenly.
 */
#include "pack_files.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <zlib.h>
#include <zstd.h>

namespace {

// Little-endian, low byte first; bits above 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

// Window bits of -15 give a raw deflate stream with no zlib header or trailer. The output is sized
// by deflateBound, so a single Z_FINISH call must complete.
std::string deflateRaw(const std::string& content) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One zstd frame at level 3, with the buffer sized by ZSTD_compressBound.
std::string zstdFrame(const std::string& content) {
    std::string out(ZSTD_compressBound(content.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress");
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> packZip(const std::vector<PackZipEntry>& entries) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> directory;
    for (const PackZipEntry& entry : entries) {
        // Method 8 deflates and 93 makes a zstd frame; any other method, such as 12, stores the
        // content unchanged.
        const std::string data = entry.method == 8 ? deflateRaw(entry.content)
                                 : entry.method == 93 ? zstdFrame(entry.content)
                                                      : entry.content;
        // The CRC covers the uncompressed content unless a claimed value replaces it.
        const std::uint32_t crc =
            entry.claimedCrc.value_or(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                                                                       static_cast<uInt>(entry.content.size()))));
        const std::uint64_t size = entry.claimedSize.value_or(entry.content.size());
        const std::uint64_t compressedSize = entry.claimedCompressedSize.value_or(data.size());
        // By default the offset is where this entry's local header begins, which is the current
        // end of out.
        const std::uint64_t offset = entry.claimedLocalOffset.value_or(out.size());
        // Once any value reaches 0xFFFFFFFF, the 32-bit fields all hold 0xFFFFFFFF and the real
        // values go in a zip64 extra field (id 1). That field is 4 + 16 = 20 bytes in the local
        // header and 4 + 24 = 28 in the directory.
        const bool wide = size >= 0xFFFFFFFFu || compressedSize >= 0xFFFFFFFFu || offset >= 0xFFFFFFFFu;
        const auto narrow = [wide](std::uint64_t value) { return wide ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); };

        put32(out, 0x04034b50);
        put16(out, wide ? 45 : 20);
        // Bit 11 of the general-purpose flags marks names as UTF-8.
        put16(out, 0x0800);
        put16(out, entry.method);
        put32(out, 0);
        put32(out, crc);
        put32(out, narrow(compressedSize));
        put32(out, narrow(size));
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, wide ? 20 : 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        if (wide) {
            put16(out, 1);
            put16(out, 16);
            put64(out, size);
            put64(out, compressedSize);
        }
        // The real data is written whatever compressed size is claimed, so a claim can disagree
        // with the bytes that follow.
        out.insert(out.end(), data.begin(), data.end());

        put32(directory, 0x02014b50);
        put16(directory, wide ? 45 : 20);
        put16(directory, wide ? 45 : 20);
        put16(directory, 0x0800);
        put16(directory, entry.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, narrow(compressedSize));
        put32(directory, narrow(size));
        put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        put16(directory, wide ? 28 : 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, narrow(offset));
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
        if (wide) {
            put16(directory, 1);
            put16(directory, 24);
            put64(directory, size);
            put64(directory, compressedSize);
            put64(directory, offset);
        }
    }
    // The end record has only 16-bit entry counts and 32-bit size and offset fields, and no zip64
    // end record is written.
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // The 22-byte end record: signature, two zero disk numbers, the entry counts, the directory
    // size and offset, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the XXXXXX in place and creates a folder with that unique name.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-pack-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = path_ / relative;
    // Parent folders are created first, so nested relative paths such as "pack/sub/deeper/b.dds"
    // can be written directly.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

std::filesystem::path ScratchFolder::write(const std::string& relative, const std::vector<std::uint8_t>& content) const {
    return write(relative, std::string(content.begin(), content.end()));
}

std::string patternedBytes(std::size_t count, std::uint32_t seed) {
    std::string bytes(count, '\0');
    // The same seed always gives the same bytes. Where (state >> 16) % 7 is 0, about one byte in
    // seven, the byte comes from the generator's top bits. Otherwise it is i / 64, giving runs of
    // 64 equal bytes, so the content compresses well but not to nothing.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>((state >> 16) % 7 == 0 ? state >> 24 : i / 64);
    }
    return bytes;
}
