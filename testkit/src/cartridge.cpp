/*
 * Makes synthetic cartridge images and brings real ones to big-endian order. make_cartridge_image
 * fills an image with a position-dependent pattern, writes the big-endian magic and a space-padded
 * internal name, then converts the whole image to the requested order. to_big_endian reads the
 * order from the first four bytes and undoes the matching swap.
 */
#include "testkit/cartridge.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace testkit {

namespace {

// These are the same four bytes in three orders: as stored, with each 16-bit half swapped, and
// with each 32-bit word reversed.
constexpr std::uint8_t big_endian_magic[4] = {0x80, 0x37, 0x12, 0x40};
constexpr std::uint8_t byte_swapped_magic[4] = {0x37, 0x80, 0x40, 0x12};
constexpr std::uint8_t little_endian_magic[4] = {0x40, 0x12, 0x37, 0x80};

// Differs between neighbouring bytes and between the bytes of one word, so a byte in
// the wrong place shows.
std::uint8_t pattern_byte(std::size_t offset) {
    // It keeps the top byte of a 32-bit product, so the result depends on every low bit of the
    // offset.
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(offset) * 2654435761u) >> 24);
}

void swap_halfwords(std::vector<std::uint8_t>& bytes) {
    // A trailing odd byte is left where it is.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void reverse_words(std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
}

bool starts_with(const std::vector<std::uint8_t>& bytes, const std::uint8_t (&magic)[4]) {
    return bytes.size() >= 4 && std::equal(magic, magic + 4, bytes.begin());
}

}  // namespace

std::vector<std::uint8_t> make_cartridge_image(std::size_t size, std::string_view internal_name, RomByteOrder order) {
    if (internal_name.size() > rom_name_size) throw std::invalid_argument("internal name longer than 20 bytes");
    // Both swaps work on whole words only. A big-endian image may have any size.
    if (order != RomByteOrder::big_endian && size % 4 != 0)
        throw std::invalid_argument("swapped images must be a whole number of words");

    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = pattern_byte(i);
    // The magic is cut short for images under four bytes, and name bytes are written only where
    // they fall inside the image.
    std::copy_n(big_endian_magic, std::min<std::size_t>(4, size), image.begin());
    for (std::size_t i = 0; i < rom_name_size && rom_name_offset + i < size; ++i) {
        image[rom_name_offset + i] = i < internal_name.size() ? static_cast<std::uint8_t>(internal_name[i]) : ' ';
    }

    // The pattern is swapped together with the header, so to_big_endian gives back exactly the
    // big-endian image.
    if (order == RomByteOrder::byte_swapped) swap_halfwords(image);
    if (order == RomByteOrder::little_endian) reverse_words(image);
    return image;
}

std::vector<std::uint8_t> to_big_endian(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> bytes(image.begin(), image.end());
    // The image is padded with zeros to a whole word before detection, so a 6-byte input becomes 8
    // bytes and its last partial word is still reordered.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    if (starts_with(bytes, big_endian_magic)) return bytes;
    if (starts_with(bytes, byte_swapped_magic)) {
        swap_halfwords(bytes);
        return bytes;
    }
    if (starts_with(bytes, little_endian_magic)) {
        reverse_words(bytes);
        return bytes;
    }
    // This is reached for empty input too, because after padding it has no magic.
    throw std::invalid_argument("not a cartridge image in any known byte order");
}

}  // namespace testkit
