// Bit arrays over bytes: the byte and mask a bit number selects, and writes that touch only
// that bit.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace bit_arrays_test {
namespace {

// Arbitrary memory the tests use as the array; byte 0 holds bits 0..7.
constexpr std::uint32_t array = 0x80200000;

class BitArraysTest : public testkit::GameTest {
protected:
    // Returns the bit under its mask, not 0 or 1: bit 13 gives 0x20.
    std::uint32_t test_bit(std::uint32_t bit) {
        call(game::bitarray_test, {array, bit});
        return v0();
    }
};

TEST_F(BitArraysTest, ABitIsReadFromItsByteUnderItsMask) {
    // Bit 13 is byte 13 / 8 = 1 under mask 1 << (13 % 8) = 0x20.
    put_u8(array + 1, 0x20);
    EXPECT_EQ(test_bit(13), 0x20u);
    EXPECT_EQ(test_bit(12), 0u);
    EXPECT_EQ(test_bit(5), 0u) << "the same mask in byte 0";
    put_u8(array + 4, 0x80);
    // Bit 39: byte 4, mask 1 << 7.
    EXPECT_EQ(test_bit(39), 0x80u);
}

TEST_F(BitArraysTest, PuttingABitChangesOnlyThatBit) {
    put_u8(array + 0, 0xFF);
    put_u8(array + 1, 0x5A);
    put_u8(array + 2, 0xFF);
    // A non-zero value such as 7 sets the bit: 0x5A | 0x20 = 0x7A.
    call(game::bitarray_put, {array, 13, 7});
    EXPECT_EQ(u8_at(array + 1), 0x7Au);
    // Bit 9 is mask 0x02 in byte 1; 0x7A without it is 0x78.
    call(game::bitarray_put, {array, 9, 0});
    EXPECT_EQ(u8_at(array + 1), 0x78u);
    call(game::bitarray_put, {array, 9, 0});
    EXPECT_EQ(u8_at(array + 1), 0x78u) << "clearing a clear bit";
    EXPECT_EQ(u8_at(array + 0), 0xFFu);
    EXPECT_EQ(u8_at(array + 2), 0xFFu);
}

TEST_F(BitArraysTest, NegativeBitNumbersReachTheBytesBeforeTheArray) {
    // Bit -1 goes to the byte just before the base, under mask 0x80.
    call(game::bitarray_put, {array + 8, -1, 1});
    EXPECT_EQ(u8_at(array + 7), 0x80u);
    call(game::bitarray_test, {array + 8, -1});
    EXPECT_EQ(v0(), 0x80u);
}

}  // namespace
}  // namespace bit_arrays_test
