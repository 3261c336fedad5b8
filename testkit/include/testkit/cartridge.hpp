#pragma once
// Synthetic cartridge images, so tests never need the user's image.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace testkit {

enum class RomByteOrder {
    big_endian,    // .z64: starts 80 37 12 40
    byte_swapped,  // .v64: the bytes of every halfword swapped, starts 37 80 40 12
    little_endian, // .n64: the bytes of every word reversed, starts 40 12 37 80
};

inline constexpr std::size_t rom_name_offset = 0x20;
inline constexpr std::size_t rom_name_size = 20;

// An image of `size` bytes in `order`: the first word 0x80371240, `internal_name` at
// 0x20 (padded with spaces to 20 bytes; at most 20), and a pattern that depends on the
// address everywhere else. The other orders need a size that is a multiple of 4.
std::vector<std::uint8_t> make_cartridge_image(std::size_t size, std::string_view internal_name,
                                               RomByteOrder order = RomByteOrder::big_endian);

// The image in big-endian order, told by its first bytes; padded with zeros to a
// multiple of 4 first. Throws std::invalid_argument for an image in none of the orders.
std::vector<std::uint8_t> to_big_endian(std::span<const std::uint8_t> image);

}  // namespace testkit
