// The machine model under the commands: DMEM byte order and wrap, and the DMA rule.

#include <gtest/gtest.h>

#include "audio_fixture.hpp"
#include "dmem.hpp"
#include "rsp_dma.hpp"

namespace audio_test {
namespace {

using ucode::Dmem;

// Adds a Dmem view over the same DMEM the fixture helpers use, so values written through one can
// be checked through the other.
class DmaModelTest : public MicrocodeTest {
protected:
    Dmem dmem_view{dmem()};
};

TEST_F(DmaModelTest, DmemKeepsBigEndianBytesInHostWordsAndWrapsAt4KiB) {
    dmem_view.set_u32(0x100, 0x11223344);
    EXPECT_EQ(dmem_u8(0x100), 0x11);
    EXPECT_EQ(dmem_u8(0x103), 0x44);
    EXPECT_EQ(dmem()[0x100], 0x44);  // host order: the byte at 0x103 sits at offset 0x100
    // Halfword and word reads at odd offsets join bytes across host-word boundaries.
    EXPECT_EQ(dmem_view.u16(0x101), 0x2233);
    // The word at 0x102 spans two host words: 0x33 and 0x44, then the two background bytes at
    // 0x104.
    EXPECT_EQ(dmem_view.u32(0x102), 0x3344u << 16 | dmem_u16(0x104));

    // A word at 0xFFE splits across the end of DMEM: 0xAABB at 0xFFE and 0xCCDD at 0x000.
    dmem_view.set_u32(0xFFE, 0xAABBCCDD);
    EXPECT_EQ(dmem_u16(0xFFE), 0xAABB);
    EXPECT_EQ(dmem_u16(0x000), 0xCCDD);
    // The view masks 0x1FFE down to 0xFFE as well.
    EXPECT_EQ(dmem_view.u16(0x1FFE), 0xAABB);
}

TEST_F(DmaModelTest, ReadMasksTheRdramAddressTo24BitsAlignedDownTo8) {
    for (std::uint32_t k = 0; k < 16; ++k) put_u8(0x80123450 + k, static_cast<std::uint8_t>(0xA0 + k));
    // Each of the four addresses reduces to 0x123450: the top byte is dropped, and offsets 0x57
    // and 0x53 align down to 0x50.
    for (std::uint32_t address : {0x00123450u, 0x80123450u, 0x80123457u, 0xFF123453u}) {
        put_dmem_u32(0x200, 0);
        put_dmem_u32(0x204, 0);
        // Length register 7 moves 8 bytes, which fill both words at 0x200.
        ASSERT_TRUE(ucode::dma_read(rdram, dmem_view, 0x200, address, 7));
        EXPECT_EQ(dmem_u32(0x200), 0xA0A1A2A3u) << std::hex << address;
        EXPECT_EQ(dmem_u32(0x204), 0xA4A5A6A7u) << std::hex << address;
    }
}

TEST_F(DmaModelTest, LengthIsTheRegisterPlusOneExactly) {
    for (std::uint32_t k = 0; k < 16; ++k) put_u8(0x80100000 + k, static_cast<std::uint8_t>(k + 1));
    for (std::uint32_t k = 0; k < 16; ++k) put_dmem_u8(0x300 + k, 0xEE);
    ASSERT_TRUE(ucode::dma_read(rdram, dmem_view, 0x301, 0x100000, 4));  // 5 bytes, to an odd address
    EXPECT_EQ(dmem_u8(0x300), 0xEE);
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(dmem_u8(0x301 + k), k + 1);
    EXPECT_EQ(dmem_u8(0x306), 0xEE);

    put_dmem_u32(0x400, 0x01020304);
    // Register 2 writes the three bytes 01 02 03 to 0x200000, and 0x200003 keeps its 0.
    ASSERT_TRUE(ucode::dma_write(rdram, dmem_view, 0x400, 0x200000, 2));
    EXPECT_EQ(u8_at(0x80200000), 1);
    EXPECT_EQ(u8_at(0x80200002), 3);
    EXPECT_EQ(u8_at(0x80200003), 0);
}

TEST_F(DmaModelTest, LengthRegisterAllOnesMovesNothing) {
    put_u32(0x80100000, 0x12345678);
    put_dmem_u32(0x200, 0xCAFEF00D);
    // Register plus one is zero in 32 bits, so both directions report success and copy nothing.
    EXPECT_TRUE(ucode::dma_read(rdram, dmem_view, 0x200, 0x100000, 0xFFFFFFFF));
    EXPECT_TRUE(ucode::dma_write(rdram, dmem_view, 0x200, 0x100000, 0xFFFFFFFF));
    EXPECT_EQ(dmem_u32(0x200), 0xCAFEF00Du);
    EXPECT_EQ(u32_at(0x80100000), 0x12345678u);
}

TEST_F(DmaModelTest, TransferPastTheEndOfDmemContinuesAtZero) {
    for (std::uint32_t k = 0; k < 16; ++k) put_u8(0x80100000 + k, static_cast<std::uint8_t>(0x40 + k));
    // Register 15 moves 16 bytes from 0xFF8: eight fill 0xFF8..0xFFF and the rest continue at
    // 0x000..0x007.
    ASSERT_TRUE(ucode::dma_read(rdram, dmem_view, 0xFF8, 0x100000, 15));
    EXPECT_EQ(dmem_u8(0xFF8), 0x40);
    EXPECT_EQ(dmem_u8(0xFFF), 0x47);
    EXPECT_EQ(dmem_u8(0x000), 0x48);
    EXPECT_EQ(dmem_u8(0x007), 0x4F);

    // Six bytes are read from 0xFFD through 0x002, wrapping at the end, and give 0x45..0x4A in
    // RDRAM.
    ASSERT_TRUE(ucode::dma_write(rdram, dmem_view, 0xFFD, 0x200000, 5));
    EXPECT_EQ(u8_at(0x80200000), 0x45);
    EXPECT_EQ(u8_at(0x80200003), 0x48);
    EXPECT_EQ(u8_at(0x80200005), 0x4A);
}

// A list's length word can ask for up to 4 GiB: a range that leaves the memory image is
// refused instead of reaching unmapped host memory.
TEST_F(DmaModelTest, TransferReachingPastTheMemoryImageIsRefused) {
    put_dmem_u32(0x200, 0x5A5A5A5A);
    // 0xFFFFF8 plus nearly 4 GiB, and 0x800000 plus 512 MiB, both leave the image, so each call
    // returns false and neither memory changes.
    EXPECT_FALSE(ucode::dma_read(rdram, dmem_view, 0x200, 0xFFFFF8, 0xFFFFFFF0));
    EXPECT_FALSE(ucode::dma_write(rdram, dmem_view, 0x200, 0x800000, 0x1FFFFFFF));
    EXPECT_EQ(dmem_u32(0x200), 0x5A5A5A5Au);
    EXPECT_EQ(u32_at(0x80800000), 0u);
}

}  // namespace
}  // namespace audio_test
