#pragma once
// The packed-block format of the cartridge resources: an 18-byte header (tag "RNC",
// method, unpacked and packed lengths, two CRCs, leeway, chunk count) and the packed data.

#include <cstdint>

namespace game::rnc {

inline constexpr std::uint32_t tag_mask = 0xFFFFFF00;
inline constexpr std::uint32_t tag = 0x524E4300;
inline constexpr std::uint32_t method = 3;           // byte
inline constexpr std::uint32_t unpacked_length = 4;  // u32
inline constexpr std::uint32_t packed_length = 8;    // u32
inline constexpr std::uint32_t header_size = 18;

inline constexpr std::uint32_t huffman_method = 1;
inline constexpr std::uint32_t lz_method = 2;

// What the decoders return in v0.
inline constexpr std::int32_t decoded = 0;
inline constexpr std::int32_t corrupt = -1;

}  // namespace game::rnc
