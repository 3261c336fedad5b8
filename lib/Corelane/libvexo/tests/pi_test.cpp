/*
 * Tests cartridge DMA through the game's osPiStartDma and through copy_rom_to_rdram and do_dma,
 * against a generated cartridge image and a message queue laid out in emulated memory. PiDma's
 * SetUp installs the image and a queue whose message pointer leads to a ring with its first word
 * preset. A finished transfer posts its message, and delivered_messages hands posted messages to
 * the queue before reading its count. Other tests cover reads past the image's end, the handle
 * written by osCartRomInit, transfers to unknown regions, cartridge writes and save memory, and
 * the table of save kinds.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "ostrel/messages.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/child_process.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/pi.hpp"
#include "vexo/rom.hpp"
#include "vexo/save_kind.hpp"

namespace {

namespace mq = ostrel::os_mesg_queue;

constexpr std::size_t image_size = 0x2000;
// The queue header and its ring lie far from destination, so none of these copies can touch them.
constexpr std::uint32_t queue = 0x80200000;
constexpr std::uint32_t queue_ring = 0x80200100;
constexpr std::uint32_t destination = 0x80100000;

class PiDma : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        vexo::set_rom_contents(testkit::make_cartridge_image(image_size, "VARKON 3"));
        // The ring's first word starts as a value no message uses, so a completion message that
        // overwrites it with 0 can be seen.
        put_u32(queue + mq::msgCount, 4);
        put_u32(queue + mq::msg, queue_ring);
        put_u32(queue_ring, 0xDEADBEEF);
    }

    // Reads the installed image directly, so copies can be compared with their source.
    std::uint8_t rom_byte(std::size_t offset) const { return vexo::get_rom()[offset]; }

    // The external messages posted so far, delivered as a game thread would.
    std::uint32_t delivered_messages() {
        ostrel::deliver_external_messages(rdram);
        return u32_at(queue + mq::validCount);
    }

    void start_dma(std::uint32_t direction, std::uint32_t device_address, std::uint32_t address, std::uint32_t size) {
        // Calls the game function with the given direction, device address, destination and size,
        // and the fixture's queue for its completion message.
        call(game::osPiStartDma, {0x80300000, 0, direction, device_address, address, size, queue});
    }
};

TEST_F(PiDma, DeviceAddressesReadTheCartridgeWhateverTheirTopBits) {
    for (std::uint32_t device_address : {0x00001000u, 0xB0001000u}) {
        // Clearing the copy area and the queue count each pass means the second address's checks
        // see only its own transfer.
        for (std::uint32_t i = 0; i < 0x40; ++i) put_u8(destination + i, 0);
        put_u32(queue + mq::validCount, 0);

        start_dma(0, device_address, destination, 0x40);

        EXPECT_EQ(v0(), 0u);
        for (std::uint32_t i = 0; i < 0x40; ++i) {
            ASSERT_EQ(u8_at(destination + i), rom_byte(0x1000 + i)) << std::hex << device_address << " byte " << i;
        }
        EXPECT_EQ(delivered_messages(), 1u) << std::hex << device_address;
        EXPECT_EQ(u32_at(queue_ring), 0u) << "the completion message is always 0";
    }
}

TEST_F(PiDma, EveryByteGoesThroughTheByteRule) {
    // Sixteen host bytes around the copy are marked 0xEE, so any byte written outside the seven
    // copied ones would show.
    for (std::uint32_t i = 0; i < 16; ++i) rdram[0x100000 + i] = 0xEE;
    start_dma(0, 0x1000, 0x80100001, 7);

    // Game address 0x80100001 + i lands at host offset (0x100001 + i) XOR 3, so 0x80100004 goes to
    // 0x100007.
    const std::uint32_t host_offsets[7] = {0x100002, 0x100001, 0x100000, 0x100007, 0x100006, 0x100005, 0x100004};
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(rdram[host_offsets[i]], rom_byte(0x1000 + i)) << "byte " << i;
    }
    EXPECT_EQ(rdram[0x100003], 0xEE) << "game address 0x80100000 is not part of the copy";
    // Game address 0x80100008 maps to 0x100008 XOR 3 = 0x10000B, one past the copy.
    EXPECT_EQ(rdram[0x10000B], 0xEE) << "game address 0x80100008 is not part of the copy";
}

TEST_F(PiDma, BytesPastTheEndOfTheImageReadZero) {
    for (std::uint32_t i = 0; i < 0x200; ++i) put_u8(destination + i, 0xAA);

    // Here the cartridge is addressed from 0x10000000. The copy starts 0x80 bytes before the
    // image's end: the first 0x80 bytes come from the image, the next 0x80 read 0, and the byte
    // after stays 0xAA.
    vexo::copy_rom_to_rdram(rdram, static_cast<std::int32_t>(destination), 0x10000000 + image_size - 0x80, 0x100);
    for (std::uint32_t i = 0; i < 0x80; ++i) ASSERT_EQ(u8_at(destination + i), rom_byte(image_size - 0x80 + i)) << i;
    for (std::uint32_t i = 0x80; i < 0x100; ++i) ASSERT_EQ(u8_at(destination + i), 0) << i;
    EXPECT_EQ(u8_at(destination + 0x100), 0xAA);

    // Cartridge offset 0xF00000 lies far past the 0x2000-byte image, so every byte copied reads 0.
    start_dma(0, 0x00F00000, destination + 0x100, 0x40);
    for (std::uint32_t i = 0x100; i < 0x140; ++i) ASSERT_EQ(u8_at(destination + i), 0) << i;
    EXPECT_EQ(u8_at(destination + 0x140), 0xAA);
}

TEST_F(PiDma, CartRomInitFillsOnlyTheHandleFields) {
    // Every byte of the handle area starts as 0x5A, so each byte the call does not write keeps it.
    for (std::uint32_t i = 0; i < 0x74; ++i) put_u8(vexo::cartridge_handle_address + i, 0x5A);
    call(game::osCartRomInit);

    // The handle address comes back sign-extended to 64 bits in v0.
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0xFFFFFFFF80800000ull);
    EXPECT_EQ(u8_at(0x80800004), 0);
    EXPECT_EQ(u8_at(0x80800009), 0);
    EXPECT_EQ(u32_at(0x8080000C), 0xB0000000u);
    for (std::uint32_t untouched : {0x0u, 0x5u, 0x8u, 0xAu, 0x10u, 0x73u}) {
        EXPECT_EQ(u8_at(0x80800000 + untouched), 0x5A) << untouched;
    }
}

TEST_F(PiDma, TransfersBelowSaveMemoryAreDroppedWithAWarning) {
    put_u8(destination, 0x77);
    testing::internal::CaptureStderr();
    // do_dma takes physical addresses: 0x00001000 here is not the cartridge offset that device
    // address 0x1000 reads above. 0x07FFFFFF is one byte below 0x08000000, the save memory address
    // the next test uses.
    vexo::do_dma(rdram, queue, static_cast<std::int32_t>(destination), 0x00001000, 4, 0);
    vexo::do_dma(rdram, queue, static_cast<std::int32_t>(destination), 0x07FFFFFF, 4, 1);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("[WARN] PI DMA read from unknown region, phys address 0x00001000\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[WARN] PI DMA write to unknown region, phys address 0x07FFFFFF\n"), std::string::npos) << err;
    // Nothing is copied and no completion message is posted.
    EXPECT_EQ(u8_at(destination), 0x77);
    EXPECT_EQ(delivered_messages(), 0u);
}

TEST_F(PiDma, WritingToTheCartridgeIsAnError) {
    EXPECT_THROW(
        {
            try {
                start_dma(1, 0x1000, destination, 4);
            } catch (const std::runtime_error& error) {
                // The message is checked, then rethrown so EXPECT_THROW still sees the exception's
                // type.
                EXPECT_STREQ(error.what(), "ROM DMA write unimplemented");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PiDma, SaveMemoryNeedsASaveKindThatAllowsIt) {
    vexo::set_save_kind(vexo::SaveKind::eeprom_2k);
    struct Case {
        std::uint32_t direction;
        const char* where;
    };
    for (const Case& c : {Case{0, "lib/Corelane/libvexo/src/pi:284"}, Case{1, "lib/Corelane/libvexo/src/pi:301"}}) {
        // The check ends the process, so each direction runs in a child. Each direction reports a
        // different source location.
        const testkit::ChildResult result = testkit::run_in_child(
            [&] { vexo::do_dma(rdram, queue, static_cast<std::int32_t>(destination), 0x08000000, 4, c.direction); });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.err.find("Attempted to use SRAM saving with other save type"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.where), std::string::npos) << result.err;
    }
}

TEST(SaveKinds, SizesAndSramAccess) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t size;
        bool sram;
    };
    // Only kinds 3 and 5 allow SRAM. Kind 6 and 0xFFFFFFFF give size 0 and no SRAM, yet
    // get_save_kind still returns exactly what was set.
    const Case cases[] = {{0, 0, false},     {1, 512, false},      {2, 2048, false}, {3, 32768, true},
                          {4, 0x20000, false}, {5, 0x20000, true}, {6, 0, false},    {0xFFFFFFFF, 0, false}};
    for (const Case& c : cases) {
        const auto kind = static_cast<vexo::SaveKind>(c.kind);
        vexo::set_save_kind(kind);
        EXPECT_EQ(vexo::get_save_kind(), kind);
        EXPECT_EQ(vexo::save_buffer_size(kind), c.size) << c.kind;
        EXPECT_EQ(vexo::save_kind_allows_sram(), c.sram) << c.kind;
    }
}

}  // namespace
