#pragma once
// DDS files, low-mip cache records and PNG images built in memory for the tests and the fuzz
// seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora_textures_testing {

using Bytes = std::vector<std::uint8_t>;

struct DDSFile {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t depth = 0;
    std::uint32_t mipCount = 1;
    std::uint32_t headerFlags = 0;
    std::uint32_t pixelFlags = 0x40;  // RGB
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 32;
    std::uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};  // R8G8B8A8_UNORM
    std::uint32_t caps2 = 0;
    bool dx10 = false;
    std::uint32_t dxgiFormat = 0;
    std::uint32_t resourceDimension = 3;
    std::uint32_t miscFlags = 0;
    Bytes data;  // texel data after the header

    static DDSFile dx10Of(std::uint32_t dxgiFormat, std::uint32_t width, std::uint32_t height,
                          std::uint32_t mipCount = 1);
    Bytes bytes() const;
};

std::uint32_t fourCCOf(const char code[4]);

// Distinct bytes: the value at each index differs from its neighbours'.
Bytes patternBytes(std::uint64_t count, std::uint8_t seed = 1);

struct LowMipRecordFile {
    std::uint32_t version = 3;
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t dxgiFormat = 28;
    std::string path = "a.dds";
    std::vector<std::uint32_t> mipSizes = {1024};
    std::vector<std::uint32_t> rowPitches = {256};
    std::uint32_t magic = 0x434D4F4C;
    std::uint32_t mipCountField = 0xFFFFFFFF;  // the mip list's length unless set
    std::uint8_t fill = 1;                     // first byte of each mip's pattern
};

// Appends the record at the end of `file`: header, arrays, path, then each mip at the next
// 512-byte boundary of the file, filled with a pattern.
void appendLowMipRecord(Bytes& file, const LowMipRecordFile& record);

Bytes pngOf(std::uint32_t width, std::uint32_t height, const Bytes& rgba);

}  // namespace lumora_textures_testing
