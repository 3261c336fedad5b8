/*
 * Builds a BPS patch in memory. The constructor writes the "BPS1" tag, the source and target sizes
 * and the metadata; each action call then appends one encoded command, and finish returns a copy
 * with twelve zero bytes added where the format's three CRC32 checksums go. Every number passes
 * through bps_number.
 */
#include "testkit/bps_builder.hpp"

namespace testkit {

namespace {

// The copy actions' offsets: magnitude shifted left, bit 0 set when negative.
std::uint64_t signed_number(std::int64_t distance) {
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 does not overflow.
    // For example, -3 gives magnitude 3 and encodes as 7, while 3 encodes as 6.
    const std::uint64_t magnitude = distance < 0 ? 0 - static_cast<std::uint64_t>(distance) : distance;
    return (magnitude << 1) | (distance < 0 ? 1 : 0);
}

}  // namespace

// Seven bits go in each byte, lowest first, and bit 7 marks the last byte. The value is
// decremented after each byte that is not last, so no value has two encodings. For example, 127
// gives {0xFF}, and 128 gives {0x00, 0x80}.
std::vector<std::uint8_t> bps_number(std::uint64_t value) {
    std::vector<std::uint8_t> encoded;
    while (true) {
        const auto low = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            encoded.push_back(low | 0x80);
            return encoded;
        }
        encoded.push_back(low);
        --value;
    }
}

BpsBuilder::BpsBuilder(std::uint64_t source_size, std::uint64_t target_size, std::span<const std::uint8_t> metadata)
    : bytes_{'B', 'P', 'S', '1'} {
    number(source_size);
    number(target_size);
    number(metadata.size());
    raw(metadata);
}

void BpsBuilder::number(std::uint64_t value) { raw(bps_number(value)); }

// The length is stored minus one, above the two-bit kind, so length must be at least 1. For
// example, a 5-byte target_read encodes ((5-1)<<2)|1 = 17.
void BpsBuilder::action(std::uint64_t kind, std::uint64_t length) { number(((length - 1) << 2) | kind); }

BpsBuilder& BpsBuilder::source_read(std::uint64_t length) {
    action(0, length);
    return *this;
}

// The length comes from the span, and the literal bytes follow the command directly.
BpsBuilder& BpsBuilder::target_read(std::span<const std::uint8_t> bytes) {
    action(1, bytes.size());
    return raw(bytes);
}

// The distance is signed because a copy may move the read position backwards as well as forwards.
BpsBuilder& BpsBuilder::source_copy(std::int64_t distance, std::uint64_t length) {
    action(2, length);
    number(signed_number(distance));
    return *this;
}

BpsBuilder& BpsBuilder::target_copy(std::int64_t distance, std::uint64_t length) {
    action(3, length);
    number(signed_number(distance));
    return *this;
}

BpsBuilder& BpsBuilder::raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// This is const and works on a copy, so it can be called more than once.
std::vector<std::uint8_t> BpsBuilder::finish() const {
    std::vector<std::uint8_t> patch = bytes_;
    patch.resize(patch.size() + 12, 0);
    return patch;
}

}  // namespace testkit
