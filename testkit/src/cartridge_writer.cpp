/*
 * Writes big-endian values into the writer's image. Every write first goes through reserve, which
 * rejects any range that runs past the end of the image.
 */
#include "testkit/cartridge_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace testkit {

std::uint8_t* CartridgeWriter::reserve(std::size_t offset, std::size_t size) {
    // The size is compared with the room left instead of computing offset + size, so a huge size
    // cannot wrap around. The first test ensures the subtraction cannot wrap either. A zero-size
    // write exactly at the end is allowed.
    if (offset > image_.size() || size > image_.size() - offset) {
        throw std::out_of_range("cartridge write past the end of the image");
    }
    return image_.data() + offset;
}

void CartridgeWriter::put_u8(std::size_t offset, std::uint8_t value) { *reserve(offset, 1) = value; }

void CartridgeWriter::put_u16(std::size_t offset, std::uint16_t value) {
    std::uint8_t* at = reserve(offset, 2);
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void CartridgeWriter::put_u32(std::size_t offset, std::uint32_t value) {
    std::uint8_t* at = reserve(offset, 4);
    // The most significant byte goes first, so 0x11223344 is stored as 11 22 33 44.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void CartridgeWriter::put_bytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), reserve(offset, bytes.size()));
}

void CartridgeWriter::clear(std::size_t offset, std::size_t size) { std::fill_n(reserve(offset, size), size, 0); }

}  // namespace testkit
