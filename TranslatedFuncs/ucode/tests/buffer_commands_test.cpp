// The parameter-block, transfer, buffer and mixing commands.

#include <gtest/gtest.h>

#include "audio_fixture.hpp"
#include "reference_audio.hpp"
#include "ucode/aspmain.hpp"

namespace audio_test {
namespace {

using BufferCommandsTest = MicrocodeTest;

// The expected values show the layout. Without flags, 0x360 gets buffer_base + w0's low half (in),
// 0x362 gets buffer_base + w1's high half (out), and 0x364 gets w1's low half unchanged (count).
// With A_AUX, all three halfwords at 0x36A get buffer_base added, so 0x440, 0x580 and 0x6C0 become
// 0xA00, 0xB40 and 0xC80.
TEST_F(BufferCommandsTest, SetbuffFillsInOutCountOrTheAuxiliaryOutputs) {
    add(command(A_SETBUFF, 0, 0x0140), 0x02800123);
    add(command(A_SETBUFF, A_AUX, 0x0440), 0x058006C0);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u16(0x360), 0x5C0 + 0x140);
    EXPECT_EQ(dmem_u16(0x362), 0x5C0 + 0x280);
    EXPECT_EQ(dmem_u16(0x364), 0x123);
    EXPECT_EQ(dmem_u16(0x36A), 0x5C0 + 0x440);
    EXPECT_EQ(dmem_u16(0x36C), 0x5C0 + 0x580);
    EXPECT_EQ(dmem_u16(0x36E), 0x5C0 + 0x6C0);
}

TEST_F(BufferCommandsTest, SetvolFormsTestAuxThenVolThenLeft) {
    // The flags are tested in the order A_AUX, A_VOL, A_LEFT, so this command takes the aux case
    // despite the other two flags. The aux pair goes to 0x37C and 0x37E, the volume left and right
    // to 0x366 and 0x368, and the other two forms put the low half at 0x370 or 0x376 and w1 as a
    // word at 0x372 or 0x378.
    add(command(A_SETVOL, A_AUX | A_VOL | A_LEFT, 0x1111), 0x99992222);  // only dry and wet
    add(command(A_SETVOL, A_VOL | A_LEFT, 0x3333), 0);
    add(command(A_SETVOL, A_VOL, 0x4444), 0);
    add(command(A_SETVOL, A_LEFT, 0x5555), 0x00016666);
    add(command(A_SETVOL, 0, 0x7777), 0xFFFE8888);
    // Pre-filling 0x366 with 0xAAAA proves the second command really wrote 0x3333 there.
    put_dmem_u16(0x366, 0xAAAA);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u16(0x37C), 0x1111);
    EXPECT_EQ(dmem_u16(0x37E), 0x2222);
    EXPECT_EQ(dmem_u16(0x366), 0x3333);
    EXPECT_EQ(dmem_u16(0x368), 0x4444);
    EXPECT_EQ(dmem_u16(0x370), 0x5555);
    EXPECT_EQ(dmem_u32(0x372), 0x00016666u);
    EXPECT_EQ(dmem_u16(0x376), 0x7777);
    EXPECT_EQ(dmem_u32(0x378), 0xFFFE8888u);
}

TEST_F(BufferCommandsTest, SetloopStoresTheResolvedAddressOverTheLeftTargetAndRateHigh) {
    // w1 0x00016666 leaves 0x0001 at 0x372 and 0x6666 at 0x374; segment 6 then gets base 0x100000.
    add(command(A_SETVOL, A_LEFT, 0x5555), 0x00016666);
    add(command(A_SEGMENT), 0x06100000);
    // Segment 6 offset 0x20 resolves to 0x100020. The 32-bit result at 0x370 replaces both the
    // 0x5555 and the 0x0001, while 0x374 keeps 0x6666.
    add(command(A_SETLOOP), 0x06000020);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(0x370), 0x00100020u);
    EXPECT_EQ(dmem_u16(0x374), 0x6666);
}

// The segment table holds 4-byte entries from 0x320, and 0x320 + 4*0x10 = 0x360. Base 0xABCDEF is
// therefore stored over the in and out halfwords as 0x00AB and 0xCDEF.
TEST_F(BufferCommandsTest, SegmentNumberPastTheTableWritesTheParameterBlock) {
    add(command(A_SEGMENT), 0x10ABCDEF);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u16(0x360), 0x00AB);
    EXPECT_EQ(dmem_u16(0x362), 0xCDEF);
}

TEST_F(BufferCommandsTest, LoadAndSaveMoveExactlyCountBytesThroughSegments) {
    // The 0xEE fill in DMEM past the loaded range makes any extra byte visible.
    const std::vector<std::uint8_t> bytes = noise_bytes(24, 7);
    put_bytes(0x80120000, bytes);
    for (std::uint32_t k = 0; k < 32; ++k) put_dmem_u8(buffer_base + 0x100 + k, 0xEE);
    add(command(A_SEGMENT), 0x03100000);
    add(command(A_SETBUFF, 0, 0x100), 0x0200000B);  // in 0x100, out 0x200, 11 bytes
    // Segment 3 offset 0x020004 resolves to 0x120004. The DMA aligns this down to 0x120000, so the
    // bytes from the start of the block arrive.
    add(command(A_LOADBUFF), 0x03020004);           // aligned down to 0x120000
    // Moves 0x10 bytes (w1's low half) from buffer 0x100 to 0x200, the out buffer SAVEBUFF reads
    // from.
    add(command(A_DMEMMOVE, 0, 0x100), 0x02000010);
    add(command(A_SAVEBUFF), 0x03030000);
    // The word's low byte 0x78 sits at 0x13000B, one past the 11 saved bytes, so it must survive
    // the save.
    put_u32(0x80130008, 0x12345678);
    ASSERT_EQ(run(), ucode::exit_list_done);
    for (std::uint32_t k = 0; k < 11; ++k) EXPECT_EQ(dmem_u8(buffer_base + 0x100 + k), bytes[k]);
    EXPECT_EQ(dmem_u8(buffer_base + 0x100 + 11), 0xEE);
    for (std::uint32_t k = 0; k < 11; ++k) EXPECT_EQ(u8_at(0x80130000 + k), bytes[k]);
    EXPECT_EQ(u8_at(0x8013000B), 0x78);
}

TEST_F(BufferCommandsTest, ZeroCountsMoveNothing) {
    // Sentinels sit at buffer_base, which is where in and out both point after a zero SETBUFF, at
    // 0x4C0 (the codebook LOADADPCM fills) and in RDRAM at 0x120000.
    put_dmem_u32(buffer_base, 0xCAFEF00D);
    put_dmem_u32(0x4C0, 0xFEEDFACE);
    put_u32(0x80120000, 0x11111111);
    add(command(A_SETBUFF, 0, 0), 0);
    add(command(A_LOADBUFF), 0x120000);
    add(command(A_SAVEBUFF), 0x120000);
    add(command(A_LOADADPCM, 0, 0), 0x120000);
    add(command(A_CLEARBUFF, 0, 0), 0);
    // Full gain 0x7FFF with a zero count must still leave the out buffer untouched.
    add(command(A_MIXER, 0, 0x7FFF), 0);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_u32(buffer_base), 0xCAFEF00Du);
    EXPECT_EQ(dmem_u32(0x4C0), 0xFEEDFACEu);
    EXPECT_EQ(u32_at(0x80120000), 0x11111111u);
}

TEST_F(BufferCommandsTest, LoadadpcmFillsTheCodebook) {
    const std::vector<std::uint8_t> bytes = noise_bytes(36, 3);
    put_bytes(0x80140000, bytes);
    // Byte 34 holds the complement of the RDRAM byte, so copying a 35th byte would show up as a
    // mismatch.
    put_dmem_u8(0x4C0 + 34, static_cast<std::uint8_t>(~bytes[34]));
    add(command(A_LOADADPCM, 0, 34), 0x140000);
    ASSERT_EQ(run(), ucode::exit_list_done);
    for (std::uint32_t k = 0; k < 34; ++k) EXPECT_EQ(dmem_u8(0x4C0 + k), bytes[k]);
    EXPECT_EQ(dmem_u8(0x4C0 + 34), static_cast<std::uint8_t>(~bytes[34]));
}

TEST_F(BufferCommandsTest, ClearbuffRoundsUpTo16ByteBlocks) {
    for (std::uint32_t k = 0; k < 64; ++k) put_dmem_u8(buffer_base + 0x40 + k, 0xEE);
    // Count 17 rounds up to two 16-byte blocks, 32 bytes from offset 0x40, so byte 0x60 is the
    // first one left alone.
    add(command(A_CLEARBUFF, 0, 0x40), 17);
    ASSERT_EQ(run(), ucode::exit_list_done);
    for (std::uint32_t k = 0; k < 32; ++k) EXPECT_EQ(dmem_u8(buffer_base + 0x40 + k), 0) << k;
    EXPECT_EQ(dmem_u8(buffer_base + 0x60), 0xEE);
}

// Blocks move whole at any address: from an offset ending in 0xA, 32 bytes are cleared.
TEST_F(BufferCommandsTest, ClearbuffAtAnUnalignedOffsetClearsWholeBlocks) {
    // 0x0A + 32 = 0x2A, so bytes 0x0A..0x29 are cleared and every other byte keeps 0xEE.
    for (std::uint32_t k = 0; k < 48; ++k) put_dmem_u8(buffer_base + k, 0xEE);
    add(command(A_CLEARBUFF, 0, 0x0A), 32);
    ASSERT_EQ(run(), ucode::exit_list_done);
    for (std::uint32_t k = 0; k < 48; ++k) {
        EXPECT_EQ(dmem_u8(buffer_base + k), k >= 0x0A && k < 0x2A ? 0 : 0xEE) << k;
    }
}

TEST_F(BufferCommandsTest, DmemmoveReadsEachBlockAfterTheBlocksBeforeItWereWritten) {
    // Byte k holds the value k, so each output byte shows which source byte it came from.
    for (std::uint32_t k = 0; k < 48; ++k) put_dmem_u8(buffer_base + k, static_cast<std::uint8_t>(k));
    // Moves 0x20 bytes from offset 0 to offset 8 in 16-byte blocks, with source and destination
    // overlapping.
    add(command(A_DMEMMOVE, 0, 0x000), 0x00080020);
    ASSERT_EQ(run(), ucode::exit_list_done);
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(dmem_u8(buffer_base + k), k);
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(dmem_u8(buffer_base + 8 + k), k);  // block 0
    // Block 1 was read from bytes 16-31 after block 0 had written bytes 16-23.
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(dmem_u8(buffer_base + 24 + k), 8 + k);
    // Source bytes 24..31 were not touched by block 0, so destination bytes 32..39 still read
    // 24..31.
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(dmem_u8(buffer_base + 32 + k), 24 + k);
}

TEST_F(BufferCommandsTest, MixerAddsAtAGainRoundingCountUpTo32Bytes) {
    // 24 samples per buffer leave 8 samples past the 32 mixed bytes that must stay as they were.
    const std::vector<std::int16_t> source = noise(24, 11);
    const std::vector<std::int16_t> destination = noise(24, 12);
    put_dmem_samples(buffer_base + 0x100, source);
    put_dmem_samples(buffer_base + 0x200, destination);
    const std::int16_t gain = -0x5A5A;
    add(command(A_SETBUFF, 0, 0), 1);  // count 1 byte
    // The source is at offset 0x100 (w1's high half) and the destination at 0x200 (w1's low half),
    // and the negative gain is carried in w0's low half.
    add(command(A_MIXER, 0, static_cast<std::uint16_t>(gain)), 0x01000200);
    ASSERT_EQ(run(), ucode::exit_list_done);
    const std::vector<std::int16_t> mixed = dmem_samples(buffer_base + 0x200, 24);
    // The destination is weighted by the image's c[6] and the source by the command's gain.
    // reference::mix gives the expected result for each pair.
    const std::int16_t keep = microcode_data().c[6];
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(mixed[i], reference::mix(destination[i], keep, source[i], gain)) << i;
    }
    for (std::size_t i = 16; i < 24; ++i) EXPECT_EQ(mixed[i], destination[i]) << i;
}

TEST_F(BufferCommandsTest, MixerSaturates) {
    // Two 32000 samples combined at gain 0x7FFF exceed 32767, so every result must clamp to 32767.
    const std::vector<std::int16_t> loud(16, 32000);
    put_dmem_samples(buffer_base, loud);
    put_dmem_samples(buffer_base + 0x20, loud);
    add(command(A_SETBUFF, 0, 0), 32);
    add(command(A_MIXER, 0, 0x7FFF), 0x00000020);
    ASSERT_EQ(run(), ucode::exit_list_done);
    EXPECT_EQ(dmem_samples(buffer_base + 0x20, 16), std::vector<std::int16_t>(16, 32767));
}

TEST_F(BufferCommandsTest, InterleaveWritesPairsForCountRoundedUpTo16Bytes) {
    const std::vector<std::int16_t> left = noise(16, 21);
    const std::vector<std::int16_t> right = noise(16, 22);
    put_dmem_samples(buffer_base + 0x100, left);
    put_dmem_samples(buffer_base + 0x200, right);
    for (std::uint32_t k = 0; k < 64; ++k) put_dmem_u8(buffer_base + 0x300 + k, 0xEE);
    // Count 1 rounds up to 16 bytes, 8 samples from each channel, so 32 interleaved bytes land at
    // 0x300..0x31F.
    add(command(A_SETBUFF, 0, 0), 0x03000001);  // out 0x300, count 1
    add(command(A_INTERLEAVE), 0x01000200);
    ASSERT_EQ(run(), ucode::exit_list_done);
    const std::vector<std::int16_t> out = dmem_samples(buffer_base + 0x300, 16);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], left[i]);
        EXPECT_EQ(out[2 * i + 1], right[i]);
    }
    // 0x320 is the first byte after the 32 output bytes and must keep its fill.
    EXPECT_EQ(dmem_u8(buffer_base + 0x320), 0xEE);
}

}  // namespace
}  // namespace audio_test
