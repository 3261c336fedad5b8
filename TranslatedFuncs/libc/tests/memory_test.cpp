// Fill, copy, move, compare and the bitmap routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Runs the game's fill, copy, move, compare and bit routines on a scratch area of emulated memory,
// then checks both the returned v0 and the bytes left in memory. The fixture's put and bytes_at
// write and read byte vectors one byte at a time through put_u8 and u8_at. Each case seeds the
// area first, so nothing from an earlier call carries over.
constexpr std::uint32_t area = 0x80200000;

class MemoryTest : public testkit::GameTest {
protected:
    // Writes the bytes as given with no terminator; the byte at addr + size is left as it was.
    void put(std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), bytes[i]);
    }
    std::vector<std::uint8_t> bytes_at(std::uint32_t addr, std::uint32_t n) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < n; ++i) bytes.push_back(u8_at(addr + i));
        return bytes;
    }
};

TEST_F(MemoryTest, MemsetFillsExactlyTheRangeWithTheLowByteAndReturnsDst) {
    // Both routines must meet the same expectations case for case.
    for (MipsFunction fill : {game::memset, game::func_0021E660}) {
        // Start offsets 0 to 3 and lengths around 4 and 8 cover misaligned heads and tails; the
        // largest case ends at byte 3 + 13 = 16, inside the 32 checked bytes.
        for (std::uint32_t offset = 0; offset < 4; ++offset) {
            for (std::uint32_t n : {0u, 1u, 4u, 5u, 7u, 8u, 13u}) {
                // Refilling with 0x11 before every call makes any write outside the range show up.
                vexo::fill_rdram(rdram, area, 0x11, 32);
                // The value 0x1234 must store only its low byte 0x34, and n = 0 must change
                // nothing.
                call(fill, {area + offset, 0x1234, n});
                EXPECT_EQ(v0(), area + offset);
                for (std::uint32_t i = 0; i < 32; ++i) {
                    const bool inside = i >= offset && i < offset + n;
                    EXPECT_EQ(u8_at(area + i), inside ? 0x34 : 0x11) << "offset " << offset << " n " << n << " byte " << i;
                }
            }
        }
    }
}

TEST_F(MemoryTest, MemcpyCopiesAscendingByteByByte) {
    put(area, {1, 2, 3, 4, 5, 6, 7, 8});
    // Copies source bytes 2 to 6 to area + 0x103; the zeros at 0x100 to 0x102 and at 0x108 come
    // from memory this test never wrote.
    call(game::memcpy, {area + 0x100 + 3, area + 1, 5});
    EXPECT_EQ(v0(), area + 0x103);
    EXPECT_EQ(bytes_at(area + 0x100, 9), (std::vector<std::uint8_t>{0, 0, 0, 2, 3, 4, 5, 6, 0}));
    // An overlapping copy upwards repeats the first byte, as an ascending copy does.
    call(game::memcpy, {area + 1, area, 4});
    // Trace: byte 1 takes byte 0 (1), byte 2 takes the new byte 1 (1), and so on through byte 4;
    // byte 5 is outside n and keeps 6.
    EXPECT_EQ(bytes_at(area, 6), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 6}));
}

TEST_F(MemoryTest, MemmoveHandlesOverlapInBothDirectionsInWordsAndBytes) {
    struct MoveCase {
        std::uint32_t dst, src, n;
        std::vector<std::uint8_t> expected;  // bytes 0..11 after the move
    };
    // A destination above an overlapping source needs a descending copy. For example, {1, 0, 5}
    // must yield 1 1 2 3 4 5 rather than repeating 1. Lengths 5 and 8 exercise the byte and word
    // paths, and n = 0 leaves all twelve bytes unchanged.
    const MoveCase cases[] = {
        {1, 0, 5, {1, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}},   // descending copy
        {0, 1, 5, {2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 12}},   // ascending copy
        {4, 0, 8, {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}},      // words, descending
        {0, 4, 8, {5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12}},  // words, ascending
        {0, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const MoveCase& c : cases) {
        // Reset before each case, since each move rewrites part of the same twelve bytes.
        put(area, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        call(game::memmove, {area + c.dst, area + c.src, c.n});
        EXPECT_EQ(bytes_at(area, 12), c.expected) << c.dst << " " << c.src << " " << c.n;
    }
}

TEST_F(MemoryTest, MemcmpGivesTheSignOfTheFirstDifferingUnsignedByte) {
    struct CompareCase {
        std::uint32_t a_offset, b_offset, n, differing;
        std::uint8_t a_byte, b_byte;
        std::int32_t expected;
    };
    // 0x80 against 0x7F gives 1, which shows unsigned comparison. With differing equal to n, the
    // written bytes fall past the range, so the result is 0. The results are exactly -1, 0 or 1.
    const CompareCase cases[] = {
        {0, 0, 8, 0, 1, 2, -1},  {0, 0, 8, 0, 2, 1, 1},  {0, 0, 8, 7, 0x80, 0x7F, 1}, {0, 0, 8, 7, 0x7F, 0x80, -1},
        {0, 0, 8, 8, 1, 2, 0},   {0, 0, 0, 0, 1, 2, 0},  {1, 2, 6, 5, 9, 3, 1},       {0, 0, 7, 6, 3, 9, -1},
        {0, 0, 8, 5, 0xFF, 0, 1},
    };
    for (const CompareCase& c : cases) {
        // Both sides get the same 0x55 fill, so the one byte written per side is the only
        // difference.
        vexo::fill_rdram(rdram, area, 0x55, 16);
        vexo::fill_rdram(rdram, area + 0x100, 0x55, 16);
        put_u8(area + c.a_offset + c.differing, c.a_byte);
        put_u8(area + 0x100 + c.b_offset + c.differing, c.b_byte);
        call(game::memcmp, {area + c.a_offset, area + 0x100 + c.b_offset, c.n});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.expected) << c.a_offset << " " << c.differing;
    }
}

TEST_F(MemoryTest, BitRoutinesAddressBitIndexModEightOfByteIndexDivEight) {
    // The three results fit (bits + 7) / 8 with signed truncation: 9 gives 16 / 8 = 2, -9 gives -2
    // / 8 = 0, and -16 gives -9 / 8 = -1.
    call(game::bits_to_bytes, {9});
    EXPECT_EQ(v0(), 2u);
    call(game::bits_to_bytes, {-9});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 0);  // (-2) / 8 truncates toward zero
    call(game::bits_to_bytes, {-16});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);

    // Bit 9 is bit 9 % 8 = 1 of byte 9 / 8 = 1, which is set in 0x02; bit 8 is bit 0 of the same
    // byte, which is clear.
    put(area, {0x00, 0x02});
    call(game::bit_test, {area, 9});
    EXPECT_EQ(v0(), 1u);
    call(game::bit_test, {area, 8});
    EXPECT_EQ(v0(), 0u);

    // Index 15 is bit 7 of byte 1. The value 7 sets that bit (0x02 becomes 0x82), and the
    // following call with 0 clears bit 1 (giving 0x80).
    call(game::bit_assign, {area, 15, 7});
    EXPECT_EQ(u8_at(area + 1), 0x82);
    call(game::bit_assign, {area, 9, 0});
    EXPECT_EQ(u8_at(area + 1), 0x80);
    // Toggling bit 0 turns byte 0 from 0x00 to 0x01, and toggling bit 15 turns byte 1 from 0x80 to
    // 0x00.
    call(game::bit_toggle, {area, 0});
    call(game::bit_toggle, {area, 15});
    EXPECT_EQ(bytes_at(area, 2), (std::vector<std::uint8_t>{0x01, 0x00}));
}

}  // namespace
