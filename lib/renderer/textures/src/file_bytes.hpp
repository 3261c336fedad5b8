// Reading texture files held in memory: the DDS magic word, little-endian words at a byte
// offset and the rounding of sizes to an alignment.
#pragma once

#include <cstdint>
#include <cstring>

namespace Lumora::file_bytes {

// The first word of a DDS file, "DDS " read little-endian.
inline constexpr std::uint32_t ddsMagic = 0x20534444;

// The little-endian word at `offset`; the caller has checked that four bytes are there.
inline std::uint32_t readU32(const std::uint8_t* bytes, std::uint64_t offset) {
    std::uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

inline std::uint64_t roundUp(std::uint64_t value, std::uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace Lumora::file_bytes
