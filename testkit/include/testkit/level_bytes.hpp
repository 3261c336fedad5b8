#pragma once
// Level data as the cartridge holds it: big-endian bytes, chunked blocks (a count, one
// offset per entry and an end offset, each from the block's start, then the entries) and
// counted tables (an element size word, a count word, then the elements).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace testkit {

// A growable run of big-endian bytes; writes past the end grow it with zeros.
class LevelBytes {
public:
    LevelBytes() = default;
    explicit LevelBytes(std::size_t size) : bytes_(size, 0) {}
    static LevelBytes words(std::initializer_list<std::uint32_t> words);

    LevelBytes& u8(std::size_t at, std::uint8_t value);
    LevelBytes& u16(std::size_t at, std::uint16_t value);
    LevelBytes& u32(std::size_t at, std::uint32_t value);
    LevelBytes& f32(std::size_t at, float value);

    void append(const LevelBytes& more);
    // Cuts or grows with zeros to exactly `size` bytes.
    void resize(std::size_t size);
    // Zeros up to the next multiple of four.
    void pad_to_word();

    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> data() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Entries are laid out in order, each padded to a whole word so that nested blocks stay
// word-aligned; an entry's size counts its padding.
class ChunkedBlock {
public:
    std::size_t add(LevelBytes entry);
    std::size_t add(const ChunkedBlock& nested) { return add(nested.bytes()); }

    std::size_t count() const { return entries_.size(); }
    // Offset of entry i from the block's start; i = count() gives the end offset.
    std::uint32_t offset_of(std::size_t i) const;
    LevelBytes bytes() const;

private:
    std::vector<LevelBytes> entries_;
};

LevelBytes counted_table(std::uint32_t element_size, std::span<const LevelBytes> elements);
LevelBytes counted_u16(std::span<const std::uint16_t> values);
LevelBytes counted_u32(std::span<const std::uint32_t> values);

// Records as the cartridge keeps a table of them: a byte grid {record size, count} whose
// bytes run column by column (byte c of every record, then byte c + 1), padded to a word.
LevelBytes byte_grid(std::uint32_t record_size, std::span<const LevelBytes> records);

}  // namespace testkit
