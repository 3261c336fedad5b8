/*
 * Exercises the PI DMA glue and two small helpers by calling them as game functions on the
 * GameTest's RDRAM and register context. SetUp loads a 2 MB cartridge image as the ROM and gives
 * the message queue at `queue` four slots in `ring`. Tests that store a done message can then
 * count deliveries through validCount. Each pi_dma call also expects the glue to return 0 in v0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma_glue.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/game_test.hpp"
#include "vexo/rom.hpp"

namespace {

constexpr std::uint32_t queue = 0x80300000;
constexpr std::uint32_t ring = 0x80300100;
constexpr std::uint32_t target = 0x80400000;

class DmaGlue : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ostrel::mark_current_thread_as_game_thread();
        image = testkit::make_cartridge_image(0x200000, "VARKON TEST");
        vexo::set_rom_contents(std::vector<std::uint8_t>(image));
        // Four slots, so the fifth of five transfers finds the queue full.
        put_u32(queue + ostrel::os_mesg_queue::msgCount, 4);
        put_u32(queue + ostrel::os_mesg_queue::msg, ring);
    }

    void pi_dma(std::uint32_t direction, std::uint32_t cart, std::uint32_t address, std::uint32_t size) {
        call(&varkon::varkon_pi_dma, {direction, cart, address, size});
        EXPECT_EQ(v0(), 0u);
    }

    std::uint32_t queued_messages() { return u32_at(queue + ostrel::os_mesg_queue::validCount); }

    std::vector<std::uint8_t> image;
};

TEST_F(DmaGlue, ReadsTheCartridgeWhateverTheAddressesTopBitsAndCompletesWithoutAQueue) {
    // Both addresses read image offset 0x123456: the top bits of the cartridge address do not
    // change which byte is copied.
    for (std::uint32_t cart : {0x00123456u, 0x10123456u}) {
        put_u32(target, 0);
        pi_dma(0, cart, target, 6);
        for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(u8_at(target + i), image[0x123456 + i]) << std::hex << cart;
        // The byte after the six requested stays 0, so the copy stops at `size`.
        EXPECT_EQ(u8_at(target + 6), 0);
    }
    // No done message was stored in this test, so the transfers queue nothing.
    EXPECT_EQ(queued_messages(), 0u);
}

TEST_F(DmaGlue, EveryTransferSendsTheStoredMessageAndAFullQueueDropsIt) {
    varkon::varkon_set_pi_done_message(rdram, queue, 2001);
    // Five transfers into four slots: the glue drops the fifth message instead of waiting for
    // room.
    for (int i = 0; i < 5; ++i) pi_dma(0, 0x1000, target, 4);
    EXPECT_EQ(queued_messages(), 4u);
    for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(u32_at(ring + 4 * slot), 2001u);
}

TEST_F(DmaGlue, AWriteIsRefusedAndReportedButStillCompletes) {
    varkon::varkon_set_pi_done_message(rdram, queue, 7);
    put_u32(target, 0xA5A5A5A5);
    testing::internal::CaptureStderr();
    pi_dma(1, 0x00123456, target, 0x40);
    // The reported address carries 0x10000000 above the given 0x00123456.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[varkon-engine] Unexpected PI write to 0x10123456 (0x40 bytes)\n");
    EXPECT_EQ(u32_at(target), 0xA5A5A5A5u);
    EXPECT_EQ(queued_messages(), 1u);
}

TEST_F(DmaGlue, TheClockRateIsStoredAsTheGameReadsASixtyFourBitVariable) {
    varkon::varkon_set_clock_rate(rdram, 0x80200008);
    EXPECT_EQ(u32_at(0x80200008), 0u);
    // The 64-bit value is laid out high word first: the word at 0x80200008 is 0 and the word at
    // 0x8020000C holds 46875000.
    EXPECT_EQ(u32_at(0x8020000C), 46875000u);
}

TEST_F(DmaGlue, TheStatusRegisterIsReturnedSignExtended) {
    ctx.cop0_status = 0x84000001;
    call(&varkon::varkon_get_status_register);
    // 0x84000001 has bit 31 set, so the 64-bit v0 gets all ones above it.
    EXPECT_EQ(ctx.gpr[2], 0xFFFFFFFF84000001ull);
}

}  // namespace
