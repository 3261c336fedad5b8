#pragma once
// Writes big-endian values into a synthetic cartridge image at cartridge offsets, the way
// data lies on the cartridge; a write that does not fit the image throws.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace testkit {

class CartridgeWriter {
public:
    explicit CartridgeWriter(std::vector<std::uint8_t>& image) : image_(image) {}

    void put_u8(std::size_t offset, std::uint8_t value);
    void put_u16(std::size_t offset, std::uint16_t value);
    void put_u32(std::size_t offset, std::uint32_t value);
    void put_bytes(std::size_t offset, std::span<const std::uint8_t> bytes);
    // Fills `size` bytes with zeros.
    void clear(std::size_t offset, std::size_t size);

private:
    std::uint8_t* reserve(std::size_t offset, std::size_t size);

    std::vector<std::uint8_t>& image_;
};

}  // namespace testkit
