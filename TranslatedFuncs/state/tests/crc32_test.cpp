// The progress record's checksum: the common CRC-32 check value, the running value carried
// across split buffers and the running value 1 that every stored record is sealed with.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace crc32_test {
namespace {

constexpr std::uint32_t buffer = 0x80200001;  // off a word boundary: bytes come in the console's order

class Crc32Test : public testkit::GameTest {
protected:
    void put_text(std::uint32_t addr, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    std::uint32_t crc(std::uint32_t addr, std::uint32_t length, std::uint32_t running) {
        call(game::crc32, {addr, length, running});
        return v0();
    }
};

// Bit by bit, one shift per input bit, as the polynomial division is defined.
std::uint32_t bitwise_crc(const std::vector<std::uint8_t>& bytes, std::uint32_t running) {
    std::uint32_t c = ~running;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

TEST_F(Crc32Test, TheNineDigitsGiveTheCommonCheckValue) {
    put_text(buffer, "123456789");
    EXPECT_EQ(crc(buffer, 9, 0), 0xCBF43926u);
}

TEST_F(Crc32Test, AnEmptyBufferReturnsTheRunningValue) {
    for (std::uint32_t running : {0u, 1u, 0xDEADBEEFu}) EXPECT_EQ(crc(buffer, 0, running), running);
}

TEST_F(Crc32Test, ASumContinuesAcrossSplitBuffers) {
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    put_bytes(buffer, bytes);
    const std::uint32_t whole = crc(buffer, 300, 1);
    EXPECT_EQ(whole, bitwise_crc(bytes, 1));
    for (std::uint32_t split : {1u, 4u, 151u, 299u}) {
        const std::uint32_t first = crc(buffer, split, 1);
        EXPECT_EQ(crc(buffer + split, 300 - split, first), whole) << "split at " << split;
    }
}

TEST_F(Crc32Test, ARecordSealedWithRunningValueOneFailsACheckFromZero) {
    put_text(buffer, "progress record");
    EXPECT_NE(crc(buffer, 15, 1), crc(buffer, 15, 0));
}

}  // namespace
}  // namespace crc32_test
