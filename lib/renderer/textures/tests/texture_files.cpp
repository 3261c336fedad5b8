/*
 * Builds test inputs byte by byte: DDS headers with an optional DX10 extension, low-mip cache
 * records appended to a growing buffer, PNG images encoded through stb_image_write, and
 * deterministic filler texels. Every four-byte field goes through put, which grows the buffer to
 * fit before copying, so fields can be written at fixed offsets in any order. DDSFile::bytes and
 * appendLowMipRecord both write their header fields first and then append the payload at the end
 * of the buffer.
 */
#include "texture_files.hpp"

#include <cstring>

#include <stb/stb_image_write.h>

namespace lumora_textures_testing {
namespace {

// Copies the value's four bytes as they lie in memory; writing past the end first zero-extends the
// buffer, so any gap between fields reads as zero.
void put(Bytes& bytes, std::uint64_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    std::memcpy(bytes.data() + offset, &value, 4);
}

}  // namespace

std::uint32_t fourCCOf(const char code[4]) {
    // The first character lands in the lowest byte, so after put writes the value the characters
    // appear in the file in their own order; for "DX10", 'D' is byte 0.
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
           std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

DDSFile DDSFile::dx10Of(std::uint32_t dxgiFormat, std::uint32_t width, std::uint32_t height, std::uint32_t mipCount) {
    DDSFile file;
    file.dx10 = true;
    // 0x4 marks the fourCC field as the one naming the format, and "DX10" defers the format to the
    // extension written after the header.
    file.pixelFlags = 0x4;
    file.fourCC = fourCCOf("DX10");
    file.dxgiFormat = dxgiFormat;
    file.width = width;
    file.height = height;
    file.mipCount = mipCount;
    return file;
}

Bytes DDSFile::bytes() const {
    // 128 bytes hold the four-byte magic and the 124-byte header, and the DX10 extension adds 20
    // more; fields never written, such as the pitch at 20 and the caps at 108, stay zero.
    Bytes out(dx10 ? 148 : 128, 0);
    put(out, 0, 0x20534444);
    put(out, 4, 124);
    put(out, 8, headerFlags);
    put(out, 12, height);
    put(out, 16, width);
    put(out, 24, depth);
    put(out, 28, mipCount);
    // Size of the embedded pixel-format block.
    put(out, 76, 32);
    put(out, 80, pixelFlags);
    put(out, 84, fourCC);
    put(out, 88, bitCount);
    for (int i = 0; i < 4; ++i) put(out, 92 + 4 * i, masks[i]);
    put(out, 112, caps2);
    if (dx10) {
        put(out, 128, dxgiFormat);
        put(out, 132, resourceDimension);
        put(out, 136, miscFlags);
        // Array size of one; the last extension field, at 144, stays zero.
        put(out, 140, 1);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes patternBytes(std::uint64_t count, std::uint8_t seed) {
    Bytes bytes(count);
    // Each byte is seed + 7i + (i >> 8) modulo 256: neighbours differ by 7, and because 7 × 256
    // wraps to zero, the i >> 8 term shifts each 256-byte run by one, so with seed 1 byte 0 is 1
    // and byte 256 is 2.
    for (std::uint64_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

void appendLowMipRecord(Bytes& file, const LowMipRecordFile& record) {
    const std::uint64_t start = file.size();
    // 0xFFFFFFFF in mipCountField means unset, so the header counts mipSizes; any other value is
    // written as it is, letting a record claim a count that differs from its arrays.
    const std::uint32_t mipCount =
        record.mipCountField != 0xFFFFFFFF ? record.mipCountField : static_cast<std::uint32_t>(record.mipSizes.size());
    put(file, start, record.magic);
    put(file, start + 4, record.version);
    put(file, start + 8, record.width);
    put(file, start + 12, record.height);
    put(file, start + 16, record.dxgiFormat);
    put(file, start + 20, mipCount);
    put(file, start + 24, static_cast<std::uint32_t>(record.path.size()));
    // The 28-byte header is followed by mipSizes and then rowPitches, four bytes each; (offset +=
    // 4) - 4 writes at the old offset and advances it. rowPitches is written at its own length,
    // whatever the mip count.
    std::uint64_t offset = start + 28;
    for (const std::uint32_t size : record.mipSizes) put(file, (offset += 4) - 4, size);
    for (const std::uint32_t pitch : record.rowPitches) put(file, (offset += 4) - 4, pitch);
    // For the default record the header, one size, one pitch and the five path bytes end at byte
    // 41, so its single 1024-byte mip starts at 512.
    file.insert(file.end(), record.path.begin(), record.path.end());
    for (std::size_t i = 0; i < record.mipSizes.size(); ++i) {
        // Padding counts from the start of the whole buffer, not of the record, so a later
        // record's mips also sit on 512-byte boundaries of the file.
        file.resize((file.size() + 511) / 512 * 512, 0);
        const Bytes mip = patternBytes(record.mipSizes[i], static_cast<std::uint8_t>(record.fill + i));
        file.insert(file.end(), mip.begin(), mip.end());
    }
}

Bytes pngOf(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto& bytes = *static_cast<Bytes*>(context);
            const auto* begin = static_cast<const std::uint8_t*>(data);
            bytes.insert(bytes.end(), begin, begin + size);
        },
        &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(), static_cast<int>(width * 4));
    return out;
}

}  // namespace lumora_textures_testing
