// The decoder's bit reader, code decoder and block unpacking.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../audio/acodec_records.hpp"
#include "acodec_fixture.hpp"
#include "game/functions.hpp"

namespace acodec_test {
namespace {

using namespace game::acodec;

// Fixed scratch addresses: destination receives the decoded 16-bit values, and changes receives
// the count of region changes that huff_decode reports.
constexpr std::uint32_t destination = 0x80390000;
constexpr std::uint32_t changes = 0x80390800;

class AcodecCodesTest : public AcodecTest {
protected:
    // A stream of these words, with the readers as an open leaves them.
    void start(const BitWriter& writer) {
        // The header declares one block. The open that follows resets the reader state, so each
        // test starts reading at the first bit of stream::bits.
        put_stream(0, 1, writer.words());
        call(game::acodec_open, {stream_address, 22050, 0x80390F00});
    }

    std::vector<std::uint16_t> read(std::uint32_t width, std::uint32_t count, bool is_signed) {
        // Arguments are destination, field width, count, signed flag and the state record. An
        // unpack returns 1 when it succeeds.
        call(game::acodec_read_bits, {destination, width, count, is_signed ? 1 : 0, state_address});
        EXPECT_EQ(v0(), 1u);
        return values(count);
    }

    std::uint32_t decode(std::uint32_t first_region, std::uint32_t count) {
        call(game::acodec_huff_decode, {first_region, destination, count, changes, state_address});
        return v0();
    }

    std::vector<std::uint16_t> values(std::uint32_t count) const {
        std::vector<std::uint16_t> result;
        for (std::uint32_t i = 0; i < count; ++i) result.push_back(u16_at(destination + 2 * i));
        return result;
    }

    // The bit string of a symbol in the low codebook, the codebook of the first coefficient
    // region.
    const std::string& code(std::uint16_t symbol) const { return code_bits(low_codes(), symbol); }

    // Skips region record 0, the scale region, so decoding starts at the first coefficient region
    // (the low codebook).
    static constexpr std::uint32_t coefficient_regions = regions + region::size;
};

TEST_F(AcodecCodesTest, FieldsOfEveryWidthComeOutMostSignificantBitFirst) {
    std::mt19937 random(3);
    BitWriter writer;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fields;
    for (int i = 0; i < 200; ++i) {
        // Widths 0..16. A width-0 field holds 0, and reading it consumes no bits.
        const std::uint32_t width = random() % 17;
        const std::uint32_t value = width == 0 ? 0 : random() & ((1u << width) - 1);
        writer.put(value, width);
        fields.push_back({width, value});
    }
    start(writer);
    for (const auto& [width, value] : fields) ASSERT_EQ(read(width, 1, false)[0], value) << "width " << width;
}

TEST_F(AcodecCodesTest, SignedFieldsAreSignExtendedAndTheReaderAdvancesByWords) {
    BitWriter writer;
    writer.put(0b10110, 5);
    writer.put(0b01101, 5);
    writer.put(0b11111, 5);
    writer.put(0x8001, 16);
    start(writer);
    // 0b10110 extends to -10 (0xFFF6), 0b01101 stays 13 and 0b11111 becomes -1. After these 15
    // bits, one bit of the first word is left and readPtr has moved one word on.
    EXPECT_EQ(read(5, 3, true), (std::vector<std::uint16_t>{0xFFF6, 0x000D, 0xFFFF}));
    EXPECT_EQ(u16_at(vars::readerBits), 1);
    EXPECT_EQ(u32_at(state_address + state::readPtr), stream_address + stream::bits + 2);
    EXPECT_EQ(read(16, 1, true)[0], 0x8001);
    EXPECT_EQ(u16_at(vars::readerBits), 1);
    EXPECT_EQ(u32_at(state_address + state::readPtr), stream_address + stream::bits + 4);
}

TEST_F(AcodecCodesTest, SymbolClasses) {
    BitWriter writer;
    // Only the 0x00xx and 0xFFxx symbols produce values. 0x0905 and 0x0C33 are consumed without
    // writing one, so four values come from six codes.
    for (std::uint16_t symbol : {0x0905, 0xFFFF, 0x0C33, 0x00FF, 0xFF00, 0x0001}) writer.put(code(symbol));
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 4), 4u);
    EXPECT_EQ(values(4), (std::vector<std::uint16_t>{0xFFFF, 0x00FF, 0xFF00, 0x0001}));
}

TEST_F(AcodecCodesTest, EscapeTakesTheNextSixteenBitsAndKeepsTheWindow) {
    BitWriter writer;
    // 6 bits of codes and the 5-bit escape code leave 5 bits in the 16-bit window.
    for (int i = 0; i < 3; ++i) writer.put(code(0));
    // The escape symbol takes the next escape_width raw bits, here 16, as the value.
    writer.put(code(0x0900));
    writer.put(0xBEEF, 16);
    writer.put(code(1));
    writer.put(code(0xFFFE));
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 6), 6u);
    EXPECT_EQ(values(6), (std::vector<std::uint16_t>{0, 0, 0, 0xBEEF, 1, 0xFFFE}));
}

TEST_F(AcodecCodesTest, NarrowEscapeJoinsTheWindowAndTheFieldAsWritten) {
    // Narrows the escape field to 8 bits, so the value is formed from bits already in the window
    // plus part of the field.
    put_u16(codebook_low + codebook::escapeWidth, 8);
    BitWriter writer;
    for (int i = 0; i < 3; ++i) writer.put(code(0));
    writer.put(code(0x0900));
    writer.put(0b10011, 5);     // the window's five bits
    writer.put(0b11001010, 8);  // the escape field
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 4), 4u);
    // The five window bits land at bits 15..11 and the field's top three bits at 2..0. The field's
    // low five bits stay behind as the new window (next two checks).
    EXPECT_EQ(values(4)[3], (0b10011u << 11) | (0b11001010u >> 5));
    EXPECT_EQ(u16_at(vars::window), static_cast<std::uint16_t>(0b11001010u << 11));
    EXPECT_EQ(u16_at(vars::windowBits), 5);
}

TEST_F(AcodecCodesTest, PatternsWriteTheirLowHalves) {
    BitWriter writer;
    // Patterns 0 and 2 give 3 + 5 = 8 values. Each is the low half of a table word whose upper
    // half is 0xABCD.
    writer.put(code(0x0A00));
    writer.put(code(0x0A02));
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 8), 8u);
    EXPECT_EQ(values(8), (std::vector<std::uint16_t>{5, 0xFFFE, 7, 0x0100, 0xFC00, 0x0033, 0, 0x7FFF}));
}

TEST_F(AcodecCodesTest, EndZeroFillsAndStepsPastTheCoveredRegions) {
    // Fills the destination with 0x7777 first, so the zero fill after the end symbol is visible.
    for (std::uint32_t i = 0; i < 256; ++i) put_u16(destination + 2 * i, 0x7777);
    BitWriter writer;
    for (int i = 0; i < 10; ++i) writer.put(code(1));
    writer.put(code(0x0B00));
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 256), 256u);
    const auto result = values(256);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(result[i], 1);
    for (int i = 10; i < 256; ++i) ASSERT_EQ(result[i], 0) << i;
    EXPECT_EQ(u16_at(changes), 2);  // regions ending at 64 and 256
}

TEST_F(AcodecCodesTest, RegionChangeSwitchesTheCodebook) {
    BitWriter writer;
    // Sixty-four codes fill the low region exactly, so the next code is read with the high
    // codebook.
    for (int i = 0; i < low_region_end; ++i) writer.put(code(2));
    // The high codebook gives the low codebook's codes to other symbols.
    writer.put(code_bits(high_codes(), 0));
    writer.put(code_bits(high_codes(), 0x0A02));  // a pattern of five
    EXPECT_NE(code_bits(high_codes(), 0), code(0));
    start(writer);
    EXPECT_EQ(decode(coefficient_regions, 70), 70u);
    const auto result = values(70);
    // Index 63 is the last low-region value, index 64 the high codebook's 0, and 65..69 the five
    // values of pattern 2.
    EXPECT_EQ(result[63], 2);
    EXPECT_EQ(result[64], 0);
    EXPECT_EQ(result[65], 0x0100);
    EXPECT_EQ(result[69], 0x7FFF);
    EXPECT_EQ(u16_at(changes), 1);
}

TEST_F(AcodecCodesTest, FirstBlockReadsRawScalesLaterBlocksAddCodedDifferences) {
    std::mt19937 random(11);
    BitWriter writer;
    const std::vector<Block> blocks = encode_blocks(writer, 3, random);
    start(writer);
    // Seeds the counter so the check after the loop can tell whether 96 was added once or per
    // block.
    put_u32(regions + region::streamCounter, 4);
    for (const Block& block : blocks) {
        call(game::acodec_unpack, {state_address});
        EXPECT_EQ(v0(), 1u);
        for (std::uint32_t b = 0; b < 16; ++b) {
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(state_address + state::scale + 2 * b)), block.scale[b]);
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(vars::prevScale + 2 * b)), block.scale[b]);
        }
        for (std::uint32_t k = 0; k < 256; ++k) {
            ASSERT_EQ(static_cast<std::int16_t>(u16_at(state_address + state::coef + 2 * k)), block.coef[k]) << k;
        }
    }
    EXPECT_EQ(u32_at(regions + region::streamCounter), 100u);  // 96 added once, on the first block
    EXPECT_EQ(u16_at(vars::firstBlockDone), 1);
}

TEST_F(AcodecCodesTest, PatternPastTheLastCoefficientFailsTheUnpack) {
    BitWriter writer;
    // Sixteen raw 6-bit scales of 10, the first-block scale format. They are followed by 250
    // coefficients of 1, switching codebooks at low_region_end.
    for (int i = 0; i < 16; ++i) writer.put(10, 6);
    for (int i = 0; i < 250; ++i) writer.put(code_bits(i < low_region_end ? low_codes() : high_codes(), 1));
    writer.put(code_bits(high_codes(), 0x0A01));  // ten values from index 250
    start(writer);
    call(game::acodec_unpack, {state_address});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);

    // Opens again to rewind the reader before the same stream is unpacked through unpack_ok, which
    // reports the failure as 0.
    start(writer);
    call(game::acodec_unpack_ok, {state_address});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(AcodecCodesTest, UnpackOkOnAGoodBlock) {
    std::mt19937 random(5);
    BitWriter writer;
    encode_blocks(writer, 1, random);
    start(writer);
    call(game::acodec_unpack_ok, {state_address});
    EXPECT_EQ(v0(), 1u);
}

}  // namespace
}  // namespace acodec_test
