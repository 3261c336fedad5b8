// Values written into a synthetic image read back, after the runtime's copy into RDRAM, as
// the values the game loads.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/cartridge.hpp"
#include "testkit/cartridge_writer.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/rom.hpp"

namespace {

class CartridgeWriterTest : public testkit::RdramTest {};

TEST_F(CartridgeWriterTest, WordsHalfwordsAndBytesLoadAsWrittenAfterTheCopyIntoRdram) {
    std::vector<std::uint8_t> image = testkit::make_cartridge_image(0x2000, "WRITER");
    testkit::CartridgeWriter writer(image);
    // The writes start at cartridge offset 0x1000. clear zeroes byte 0x1007, which would otherwise
    // keep the generated body's value.
    writer.put_u32(0x1000, 0x12345678);
    writer.put_u16(0x1004, 0xABCD);
    writer.put_u8(0x1006, 0x5A);
    writer.clear(0x1007, 1);
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    writer.put_bytes(0x1008, bytes);
    vexo::set_rom_contents(std::vector<std::uint8_t>(image));

    constexpr std::uint32_t at = 0x80200000;
    // Twelve bytes are copied from the cartridge bus address of offset 0x1000 to RDRAM 0x80200000.
    // Each value must then load in the form it was written.
    vexo::copy_rom_to_rdram(rdram, at, vexo::cartridge_bus_base + 0x1000, 12);
    EXPECT_EQ(u32_at(at), 0x12345678u);
    EXPECT_EQ(u16_at(at + 4), 0xABCDu);
    EXPECT_EQ(u8_at(at + 6), 0x5Au);
    EXPECT_EQ(u8_at(at + 7), 0u);
    EXPECT_EQ(u32_at(at + 8), 0x01020304u);
}

TEST_F(CartridgeWriterTest, AWriteThatDoesNotFitTheImageThrows) {
    std::vector<std::uint8_t> image(16);
    testkit::CartridgeWriter writer(image);
    // In a 16-byte image, a word at 12 fills bytes 12 to 15, the last that fit. A word at 13, a
    // byte at 16, and clearing 9 bytes from 8 all need a 17th byte.
    writer.put_u32(12, 1);
    EXPECT_THROW(writer.put_u32(13, 1), std::out_of_range);
    EXPECT_THROW(writer.put_u8(16, 1), std::out_of_range);
    EXPECT_THROW(writer.clear(8, 9), std::out_of_range);
    // The failed word write at 13 would have put a zero in byte 15, so the 1 left there shows
    // nothing of it was written.
    EXPECT_EQ(image[15], 1);
}

}  // namespace
