// Opening streams and decoding whole blocks against the reference transform.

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

// Address handed to acodec_open as its third argument, which receives the stream's first header
// word (0x11223344 in the first test).
constexpr std::uint32_t word0_out = 0x80390F00;
// The two output halves sit 512 bytes apart, and decode_block returns the address of the one it
// just filled.
constexpr std::uint32_t first_half = vars::outputBlocks;
constexpr std::uint32_t second_half = vars::outputBlocks + 512;

class AcodecStreamTest : public AcodecTest {
protected:
    // Opens the stream at stream_address and returns v0, the stream's duration computed from its
    // block count and the rate.
    std::uint32_t open(std::uint32_t rate = 22050) {
        call(game::acodec_open, {stream_address, rate, word0_out});
        return v0();
    }
    std::uint32_t decode_block() {
        call(game::acodec_decode_block);
        return v0();
    }
};

TEST_F(AcodecStreamTest, OpenRecordsTheStreamAndReturnsItsDuration) {
    put_stream(0x11223344, 100, {});
    put_u32(vars::readerBits, 0xFFFFFFFF);
    put_u16(vars::windowBits, 3);
    put_u16(vars::firstBlockDone, 1);
    put_u16(vars::tablesBuilt, 1);
    put_u16(vars::outIndex, 1);
    // 100 x 256,000,000 = 25,600,000,000, and dividing by 22050 gives 1,160,997.7, which truncates
    // to 1,160,997.
    EXPECT_EQ(open(), 1160997u);  // 100 x 256,000,000 / 22050
    EXPECT_EQ(u32_at(word0_out), 0x11223344u);
    EXPECT_EQ(u32_at(state_address + state::word0), 0x11223344u);
    EXPECT_EQ(u32_at(state_address + state::word2), 0x5A5A5A5Au);
    EXPECT_EQ(u32_at(state_address + state::stream), stream_address);
    EXPECT_EQ(u32_at(state_address + state::blockCount), 100u);
    EXPECT_EQ(u32_at(state_address + state::blocksLeft), 100u);
    // The read pointer starts 12 bytes past the stream's start, just after its header.
    EXPECT_EQ(u32_at(state_address + state::readPtr), stream_address + 12);
    // Opening resets the bit reader, the window and the first-block and tables-built flags, so the
    // next decode behaves as a first block.
    EXPECT_EQ(u32_at(vars::readerBits), 0u);  // and the window
    EXPECT_EQ(u16_at(vars::windowBits), 0);
    EXPECT_EQ(u16_at(vars::firstBlockDone), 0);
    EXPECT_EQ(u16_at(vars::tablesBuilt), 0);
    EXPECT_EQ(u16_at(vars::outIndex), 1);  // left as it was
}

// A stream with zero blocks gives a duration of 0, and a quotient above 32 bits keeps only its low
// word, which is what the truncating cast below reproduces.
TEST_F(AcodecStreamTest, DurationKeepsTheLowWordOfTheQuotient) {
    put_stream(0, 0, {});
    EXPECT_EQ(open(), 0u);
    put_stream(0, 40000, {});  // 10,240,000,000,000 microsamples: past 32 bits
    EXPECT_EQ(open(44100), static_cast<std::uint32_t>(40000ull * 256000000ull / 44100));
}

TEST_F(AcodecStreamTest, BlocksDecodeLikeTheReferenceIntoAlternatingHalves) {
    std::mt19937 random(2024);
    BitWriter writer;
    const std::vector<Block> blocks = encode_blocks(writer, 6, random);
    put_stream(0, 6, writer.words());
    open();
    ReferenceTransform reference;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // Block 0 lands in second_half, block 1 in first_half, and so on alternating.
        const std::uint32_t half = decode_block();
        EXPECT_EQ(half, b % 2 == 0 ? second_half : first_half) << "block " << b;
        EXPECT_EQ(block_at(half), reference.next(blocks[b])) << "block " << b;
        EXPECT_EQ(u32_at(state_address + state::blocksLeft), blocks.size() - b - 1);
    }
    // Once blocksLeft reaches 0, each further call returns 0 and the count does not go below 0.
    EXPECT_EQ(decode_block(), 0u);
    EXPECT_EQ(decode_block(), 0u);
    EXPECT_EQ(u32_at(state_address + state::blocksLeft), 0u);
}

// Reopening must clear whatever carries over between blocks, so the second block decodes
// identically on both passes and matches a fresh reference that is fed blocks 0 and 1.
TEST_F(AcodecStreamTest, EveryStreamStartsFromSilence) {
    std::mt19937 random(77);
    BitWriter writer;
    const std::vector<Block> blocks = encode_blocks(writer, 2, random);
    put_stream(0, 2, writer.words());
    open();
    decode_block();
    const std::uint32_t second = decode_block();
    const auto first_pass = block_at(second);

    open();
    decode_block();
    EXPECT_EQ(block_at(decode_block()), first_pass);
    ReferenceTransform reference;
    reference.next(blocks[0]);
    EXPECT_EQ(first_pass, reference.next(blocks[1]));
}

}  // namespace
}  // namespace acodec_test
