/*
 * Builds big-endian byte images in memory, and the container layouts that the level data is made
 * of. LevelBytes grows on every write and zero-fills any gap, so fields may be set in any order.
 * ChunkedBlock writes a count, then count + 1 offsets from the block start, the last one marking
 * the end, and then its entries, each padded to four bytes. The counted helpers put an element
 * size and a count in front of fixed-size elements, and byte_grid stores records column by column.
 */
#include "testkit/level_bytes.hpp"

#include <bit>
#include <stdexcept>

namespace testkit {

LevelBytes LevelBytes::words(std::initializer_list<std::uint32_t> words) {
    LevelBytes out;
    std::size_t at = 0;
    for (std::uint32_t w : words) {
        out.u32(at, w);
        at += 4;
    }
    return out;
}

LevelBytes& LevelBytes::u8(std::size_t at, std::uint8_t value) {
    if (at >= bytes_.size()) bytes_.resize(at + 1, 0);
    bytes_[at] = value;
    return *this;
}

LevelBytes& LevelBytes::u16(std::size_t at, std::uint16_t value) {
    // High byte first: 0x1234 at 10 puts 0x12 at 10 and 0x34 at 11.
    u8(at, static_cast<std::uint8_t>(value >> 8));
    return u8(at + 1, static_cast<std::uint8_t>(value));
}

LevelBytes& LevelBytes::u32(std::size_t at, std::uint32_t value) {
    u16(at, static_cast<std::uint16_t>(value >> 16));
    return u16(at + 2, static_cast<std::uint16_t>(value));
}

LevelBytes& LevelBytes::f32(std::size_t at, float value) { return u32(at, std::bit_cast<std::uint32_t>(value)); }

void LevelBytes::append(const LevelBytes& more) { bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end()); }

void LevelBytes::resize(std::size_t size) { bytes_.resize(size, 0); }

// Rounds up to a multiple of four: 5 bytes become 8, and 8 stays 8.
void LevelBytes::pad_to_word() { bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}, 0); }

std::size_t ChunkedBlock::add(LevelBytes entry) {
    entry.pad_to_word();
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

// i may equal the entry count, which gives the end offset. Two entries of 8 and 4 bytes give a
// 16-byte header and offsets 16, 24 and 28.
std::uint32_t ChunkedBlock::offset_of(std::size_t i) const {
    if (i > entries_.size()) throw std::out_of_range("chunked block entry past the end offset");
    std::size_t offset = 4 + 4 * (entries_.size() + 1);
    for (std::size_t k = 0; k < i; ++k) offset += entries_[k].size();
    return static_cast<std::uint32_t>(offset);
}

LevelBytes ChunkedBlock::bytes() const {
    LevelBytes out;
    out.u32(0, static_cast<std::uint32_t>(entries_.size()));
    for (std::size_t i = 0; i <= entries_.size(); ++i) out.u32(4 + 4 * i, offset_of(i));
    for (const LevelBytes& entry : entries_) out.append(entry);
    return out;
}

LevelBytes counted_table(std::uint32_t element_size, std::span<const LevelBytes> elements) {
    LevelBytes out = LevelBytes::words({element_size, static_cast<std::uint32_t>(elements.size())});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Longer elements throw, and shorter ones are zero-padded to element_size.
        if (elements[i].size() > element_size) throw std::length_error("counted table element larger than its size");
        LevelBytes element = elements[i];
        element.resize(element_size);
        out.append(element);
    }
    return out;
}

LevelBytes counted_u16(std::span<const std::uint16_t> values) {
    LevelBytes out = LevelBytes::words({2, static_cast<std::uint32_t>(values.size())});
    // Values follow the 8-byte header, and the result is not padded to a word: three values make
    // 14 bytes.
    for (std::size_t i = 0; i < values.size(); ++i) out.u16(8 + 2 * i, values[i]);
    return out;
}

LevelBytes counted_u32(std::span<const std::uint32_t> values) {
    LevelBytes out = LevelBytes::words({4, static_cast<std::uint32_t>(values.size())});
    for (std::size_t i = 0; i < values.size(); ++i) out.u32(8 + 4 * i, values[i]);
    return out;
}

LevelBytes byte_grid(std::uint32_t record_size, std::span<const LevelBytes> records) {
    constexpr std::size_t header = 8;
    const auto height = static_cast<std::uint32_t>(records.size());
    // Byte c of record r lands at 8 + c * height + r. With record size 2 and three records, the
    // first bytes fill 8..10, the second bytes fill 11..13, and the size of 14 rounds up to 16.
    // Bytes past record_size are dropped, and missing bytes stay zero.
    LevelBytes grid((header + std::size_t{record_size} * height + 3) & ~std::size_t{3});
    grid.u32(0, record_size).u32(4, height);
    for (std::uint32_t r = 0; r < height; ++r) {
        const auto bytes = records[r].data();
        for (std::uint32_t c = 0; c < record_size && c < bytes.size(); ++c)
            grid.u8(header + std::size_t{c} * height + r, bytes[c]);
    }
    return grid;
}

}  // namespace testkit
