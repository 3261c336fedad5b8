// Chunk-table builders, the bit-field readers and writers with their cursors, quantised
// values, bit-packed arrays and streams, and field widths.

#include <gtest/gtest.h>

#include <cmath>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t block = 0x80320000;
constexpr std::uint32_t words = 0x80330000;
constexpr std::uint32_t cursor_word = 0x80330100;  // holds a cursor
constexpr std::uint32_t record = 0x80330200;

// Bit cursors keep the address's top nibble and count bits through the low 28 bits, plus the bit
// offset. For example, cursor(0x80330000, 4) = 0x80000000 + (0x00330000 << 3) + 4 = 0x81980004, so
// adding n to a cursor moves it n bits.
std::uint32_t cursor(std::uint32_t byte_address, std::uint32_t bit = 0) {
    return (byte_address & 0xF0000000u) + ((byte_address & 0x0FFFFFFFu) << 3) + bit;
}

class BitPackingTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        put_f32(0x800F9A08, 0.5f);  // rounding of the advancing writer
        put_f32(0x800F9A18, 0.5f);  // rounding of the poke writer
    }
    // anim_bits_read takes the address of a stored cursor rather than the cursor itself, so the
    // helper parks it in cursor_word. It then checks that the read moved the cursor by exactly n
    // bits before returning the field from v0.
    std::uint32_t read(std::uint32_t c, std::uint32_t n) {
        put_u32(cursor_word, c);
        call(game::anim_bits_read, {cursor_word, n});
        EXPECT_EQ(u32_at(cursor_word), c + n);
        return v0();
    }
};

// After init, only the count and the first offset (24) are written. Each append returns the
// current end and records the new end in the next slot: 24 + 4 = 28, 28 + 12 = 40, 40 + 8 = 48.
// The table therefore holds every chunk's start and, last, the end of the final chunk.
TEST_F(BitPackingTest, AppendsFillTheOffsetsInTurnFromPastTheTable) {
    call(game::chunk_table_init, {block, 3});
    EXPECT_EQ(words_at<5>(block), (std::array<std::uint32_t, 5>{3, 24, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF}));
    put_u32(0x80340000, 0x11223344);
    call(game::chunk_table_append, {block, 0x80340000, 4});
    EXPECT_EQ(v0(), block + 24);
    EXPECT_EQ(u32_at(block + 24), 0x11223344u);
    call(game::chunk_table_append, {block, 0, 12});
    EXPECT_EQ(v0(), block + 28);
    call(game::chunk_table_append, {block, 0, 8});
    EXPECT_EQ(v0(), block + 40);
    EXPECT_EQ(words_at<5>(block), (std::array<std::uint32_t, 5>{3, 24, 28, 40, 48}));
}

TEST_F(BitPackingTest, FieldsRunFromTheLowBitsOfAWordIntoTheNext) {
    put_u32(words, 0xABCD1234);
    put_u32(words + 4, 0x0000005F);
    put_u32(words + 8, 0xFFFFFFFF);
    struct Case {
        std::uint32_t bit, n, value;
    };
    // Worked cases: at bit 28, the top nibble 0xA of the first word is joined by the low nibble
    // 0xF of the next word, giving 0xFA. At bit 16, 0xABCD is joined by the low half 0x005F,
    // giving 0x005FABCD. At bit 32, the cursor is already in the second word and the unmasked
    // 40-bit read returns it whole.
    const Case cases[] = {
        {0, 8, 0x34},         {4, 8, 0x23},        {28, 8, 0xFA},  // crosses into the next word
        {0, 32, 0xABCD1234},  {0, 0, 0},           {16, 32, 0x005FABCD},
        {32, 40, 0x5F},       // n of 32 or more is not masked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(cursor(words, c.bit), c.n), c.value) << c.bit << "+" << c.n;
        // The peek form takes the cursor by value, does not advance it, and must return the same
        // field as the read.
        call(game::anim_bits_peek, {cursor(words, c.bit), c.n});
        EXPECT_EQ(v0(), c.value);
    }
}

// At bit offset 0 the following word is read but contributes nothing (a shift by 32 that
// wrapped to 0 would OR it in).
TEST_F(BitPackingTest, AFieldAtBitZeroTakesNothingFromTheNextWord) {
    put_u32(words, 1);
    put_u32(words + 4, 0xFFFFFFF0);
    // anim_bit_cursor turns a byte address into a cursor, encoded exactly as the local cursor()
    // helper encodes it.
    call(game::anim_bit_cursor, {words});
    const std::uint32_t c = v0();
    EXPECT_EQ(c, cursor(words));
    EXPECT_EQ(read(c, 32), 1u);
    EXPECT_EQ(read(c, 40), 1u);
}

TEST_F(BitPackingTest, WritersStoreOnlyTheFieldAndKeepBothWords) {
    put_u32(words, 0xFFFFFFFF);
    put_u32(words + 4, 0xFFFFFFFF);
    // 0x1A5 is cut to 0xA5. Its low nibble 5 lands in bits 28–31 of the first word and its high
    // nibble A in bits 0–3 of the second, while every other bit keeps its 1.
    call(game::anim_bits_poke, {cursor(words, 28), 8, 0x1A5});  // the value is masked to its 8 bits
    EXPECT_EQ(u32_at(words), 0x5FFFFFFFu);
    EXPECT_EQ(u32_at(words + 4), 0xFFFFFFFAu);

    put_u32(words + 8, 0);
    put_u32(words + 12, 0x12345678);
    put_u32(cursor_word, cursor(words + 8, 24));
    // The advancing writer returns the moved cursor. A field that ends exactly at bit 32 must
    // leave the following word untouched.
    call(game::anim_bits_write, {cursor_word, 8, 0xFF});  // ends at the word's end
    EXPECT_EQ(v0(), cursor(words + 8, 32));
    EXPECT_EQ(u32_at(words + 8), 0xFF000000u);
    EXPECT_EQ(u32_at(words + 12), 0x12345678u);

    call(game::anim_bits_write, {cursor_word, 0, 0xFF});  // width 0 stores nothing, moves nothing
    EXPECT_EQ(v0(), cursor(words + 8, 32));
    EXPECT_EQ(u32_at(words + 12), 0x12345678u);
}

TEST_F(BitPackingTest, QuantisationMapsTheRangeOntoAllLevelsAndWrapsOutside) {
    struct Case {
        float value;
        std::uint32_t level;
    };
    // 4 bits over [10, 25]: one level per 1.0.
    const Case cases[] = {{10.0f, 0}, {25.0f, 15}, {17.4f, 7}, {17.6f, 8}, {26.0f, 0}, {9.0f, 15}};
    // The float arguments are the minimum (10) and the range (15), as the dequantised check 10 +
    // 15 · level / 15 shows. 17.4 and 17.6 sit either side of 7.5 and give levels 7 and 8. 26 and
    // 9 fall outside the range and come back as 0 and 15, because the level keeps only its 4 bits.
    for (const Case& c : cases) {
        put_u32(words, 0);
        put_u32(cursor_word, cursor(words, 4));
        call(game::anim_bits_write_quant, {cursor_word, 4, bits(10.0f), bits(15.0f), bits(c.value)});
        EXPECT_EQ(u32_at(cursor_word), cursor(words, 8));
        EXPECT_EQ(u32_at(words), c.level << 4) << c.value;
        // The poke writes the level at bits 12–15. The field at bits 4–7 is already in place, so
        // shifting right by 12 isolates the poked level.
        call(game::anim_bits_poke_quant, {cursor(words, 12), 4, bits(10.0f), bits(15.0f), bits(c.value)});
        EXPECT_EQ(u32_at(words) >> 12, c.level) << c.value;
        call(game::anim_bits_peek_dequant, {cursor(words, 4), 4, bits(10.0f), bits(15.0f)});
        EXPECT_EQ(f0(), 10.0f + 15.0f * (static_cast<float>(c.level) / 15.0f));
    }
}

// Init arguments are the record, cursor, width, minimum, range and count, and the count is kept at
// record + 0x10. Element 1 (31) dequantises to −1 + 62 · 31 / 31 = 61. The unsigned getter returns
// element 2 raw. The signed getter turns 3 into 3 − 32 at width 5.
TEST_F(BitPackingTest, ArraysAndStreamsOfPackedValues) {
    // Elements of 5 bits: 3, 31, 16, 0.
    put_u32(words, 3 | (31 << 5) | (16 << 10));
    call(game::anim_qarray_init, {record, cursor(words), 5, bits(-1.0f), bits(62.0f), 4});
    EXPECT_EQ(u32_at(record + 0x10), 4u);
    call(game::anim_qarray_get, {record, 1});
    EXPECT_EQ(f0(), 61.0f);
    call(game::anim_uarray_get, {record, 2});
    EXPECT_EQ(v0(), 16u);
    call(game::anim_narray_get, {record, 0});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 3 - 32);

    call(game::anim_narray_init, {record, cursor(words), 0, 0, 0, 9});  // width 0
    // At width 0, every index reads back as −1, matching 0 − 1 in the same pattern as 3 − 32 at
    // width 5.
    for (std::uint32_t i : {0u, 5u}) {
        call(game::anim_narray_get, {record, i});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    }

    // With minimum 0 and range 31, each level equals its value. next returns the value in f0 and
    // the moved cursor in v0. After three elements (one skipped), the cursor kept in the record's
    // first word sits at bit 15.
    call(game::anim_qstream_init, {record, cursor(words), 5, bits(0.0f), bits(31.0f)});
    call(game::anim_qstream_next, {record});
    EXPECT_EQ(f0(), 3.0f);
    EXPECT_EQ(v0(), cursor(words, 5));
    call(game::anim_qstream_skip, {record, 1});
    call(game::anim_qstream_next, {record});
    EXPECT_EQ(f0(), 16.0f);
    EXPECT_EQ(u32_at(record), cursor(words, 15));
}

// For 0x80123457 bit 3: the byte form drops the bit offset, and the word form rounds down to
// 0x80123454. The offset is the bit within that word: byte 3 gives 24, plus 3 is 27.
TEST_F(BitPackingTest, CursorParts) {
    const std::uint32_t c = cursor(0x80123457, 3);
    call(game::anim_bit_cursor_byte, {c});
    EXPECT_EQ(v0(), 0x80123457u);
    call(game::anim_bit_cursor_word, {c});
    EXPECT_EQ(v0(), 0x80123454u);
    call(game::anim_bit_cursor_offset, {c});
    EXPECT_EQ(v0(), (0x3457u * 8 + 3) & 31);
    put_u32(cursor_word, c);
    call(game::anim_bits_skip, {cursor_word, 40});
    EXPECT_EQ(v0(), c + 40);
    EXPECT_EQ(u32_at(cursor_word), c + 40);
}

TEST_F(BitPackingTest, WidthsForLevelsAndSteps) {
    for (auto [levels, width] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 1u}, {3u, 2u}, {4u, 2u}, {5u, 3u}, {256u, 8u},
                                 {257u, 9u}, {0x80000001u, 32u}}) {
        // These levels give the fewest bits that can hold them: 2 → 1, 5 → 3, 257 → 9, up to 32 at
        // most, while 0 and 1 need none. The v1 result is 32 for every case listed.
        call(game::anim_bits_for_count, {levels});
        EXPECT_EQ(v0(), width) << levels;
        EXPECT_EQ(v1(), 32u);
    }
    // step = range / 2: two levels, one bit.
    call(game::anim_quant_params, {record, bits(-3.0f), bits(5.0f), bits(4.0f)});
    // The record holds the width, then the minimum, then the range (max − min = 8).
    EXPECT_EQ(u32_at(record), 1u);
    EXPECT_EQ(f32_at(record + 4), -3.0f);
    EXPECT_EQ(f32_at(record + 8), 8.0f);
    call(game::anim_quant_params, {record, bits(0.0f), bits(10.0f), bits(0.5f)});
    EXPECT_EQ(u32_at(record), 4u);  // 11 levels

    put_f32(0x800F9A48, 1.0f);
    put_f32(0x800F9A4C, 1.0f);
    struct Case {
        float step;
        std::uint32_t width;
    };
    // The width grows as the step shrinks (0.25 → 2 bits, 0.1 → 3). Steps of 1 or more give 0
    // bits, and a tiny or zero step stops at 32.
    const Case cases[] = {{1.0f, 0}, {2.0f, 0}, {0.25f, 2}, {0.1f, 3}, {1e-12f, 32}, {0.0f, 32}};
    for (const Case& c : cases) {
        // set_f12 passes the step as the first float argument in $f12, so the call itself takes no
        // integer arguments.
        set_f12(c.step);
        call(game::anim_bits_for_step);
        EXPECT_EQ(v0(), c.width) << c.step;
    }
}

TEST_F(BitPackingTest, RatioPick) {
    put_f32(0x800F99AC, 0.0f);
    put_f32(0x800F99B0, 0.0f);
    put_f32(0x800F99B4, 10.0f);
    put_f32(0x800F99B8, 2.0f);
    put_f32(0x801031D0, 100.0f);
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {{0.0f, 3.0f, 0.0f}, {5.0f, -1.0f, 0.0f}, {1.0f, 3.0f, 4.0f}, {30.0f, 3.0f, 20.0f},
                          {900.0f, 3.0f, 900.0f}};
    for (const Case& c : cases) {
        // a and b go in $f12 and $f14, the first two float argument registers of the MIPS o32
        // convention.
        set_f12(c.a);
        set_f14(c.b);
        call(game::anim_ratio_ceil_pick);
        EXPECT_EQ(f0(), c.expected) << c.a << " / " << c.b;
    }
}

}  // namespace
