// Bit fields read lowest bit first, across byte borders, unsigned and sign-extended.

#include <cstdint>

#include "../bit_reader_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t reader = 0x80300000;
// The buffer starts at an odd byte address, so every read has to work byte by byte rather than by
// whole words.
constexpr std::uint32_t buffer = 0x80300101;  // a byte address, not word aligned

class BitReaderTest : public testkit::GameTest {
protected:
    // Calls the signed or the unsigned reader with the reader record and the bit count, and
    // returns the result from v0.
    std::uint32_t read(std::int32_t n, bool sign = false) {
        call(sign ? game::bits_read_signed : game::bits_read, {reader, n});
        return v0();
    }
};

TEST_F(BitReaderTest, ReadsLowestBitFirstAndSignExtendsOnRequest) {
    // Reading lowest bit first, the low three bits 110 give 6 and the next five bits are all zero.
    put_u8(buffer, 0b00000110);
    // The position is preset to 77 so that the later check for 8 shows bits_init resets it to 0.
    put_u32(reader + game::bit_reader::position, 77);
    call(game::bits_init, {reader, buffer});
    EXPECT_EQ(u32_at(reader + game::bit_reader::buffer), buffer);
    EXPECT_EQ(read(3), 6u);
    EXPECT_EQ(read(5), 0u);
    EXPECT_EQ(u32_at(reader + game::bit_reader::position), 8u);

    call(game::bits_init, {reader, buffer});
    // Read as signed, the same three bits 110 have their top bit set, so they extend to -2, which
    // is 0xFFFFFFFE.
    EXPECT_EQ(read(3, true), 0xFFFFFFFEu);
    EXPECT_EQ(read(2, true), 0u);
}

TEST_F(BitReaderTest, FieldsCrossBytesAndEmptyCountsReadNothing) {
    put_u8(buffer, 0xA5);
    put_u8(buffer + 1, 0x3C);
    call(game::bits_init, {reader, buffer});
    // Zero and negative counts both return 0 and leave the position at 0.
    EXPECT_EQ(read(0), 0u);
    EXPECT_EQ(read(-4), 0u);
    EXPECT_EQ(u32_at(reader + game::bit_reader::position), 0u);
    EXPECT_EQ(read(4), 0x5u);
    EXPECT_EQ(read(8), 0xCAu);  // 0xA upper nibble, then 0xC from the next byte
    // The upper nibble of 0x3C is 3, and its top bit is clear, so the signed read stays positive.
    EXPECT_EQ(read(4, true), 0x3u);

    call(game::bits_init, {reader, buffer});
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(buffer + i, 0xFF);
    // Thirty-two one bits read as signed give all ones.
    EXPECT_EQ(read(32, true), 0xFFFFFFFFu);
}

}  // namespace
