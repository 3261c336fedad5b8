// The drive's event message and resume, and the raw PI routines, whose device registers
// read idle in this system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Tests a drive event routine that posts a fixed message into a message queue's ring, along with a
// resume routine and an interrupt routine that post it too. It also covers the raw PI routines,
// whose device reads give the idle value, and three routines expected to change nothing.
// make_queue builds the queue at mq and points the event entry at it with message 0x1234, so each
// test can see where that message lands.
constexpr std::uint32_t drive_event_entry = 0x80171B10;
constexpr std::uint32_t mq = 0x80200000;
constexpr std::uint32_t ring = 0x80200100;
constexpr std::uint32_t library_run_queue = 0x8010CB88;

class DiskEventTest : public testkit::GameTest {
protected:
    // Queue words as these tests use them: 0x00 a waiting thread (cleared here), 0x08 messages
    // held, 0x0C first slot, 0x10 slot count, 0x14 ring pointer. The entry's second word is the
    // message to post.
    void make_queue(std::int32_t valid, std::int32_t first, std::int32_t count) {
        put_u32(mq + 0x00, 0);
        put_u32(mq + 0x08, static_cast<std::uint32_t>(valid));
        put_u32(mq + 0x0C, static_cast<std::uint32_t>(first));
        put_u32(mq + 0x10, static_cast<std::uint32_t>(count));
        put_u32(mq + 0x14, ring);
        put_u32(drive_event_entry, mq);
        put_u32(drive_event_entry + 4, 0x1234);
    }
};

TEST_F(DiskEventTest, EventMessageGoesToTheRingEndAndWakesAWaitingReceiver) {
    make_queue(2, 2, 3);
    constexpr std::uint32_t thread = 0x80300000;
    put_u32(mq, thread);
    put_u32(thread + 4, 10);  // priority
    // The thread waiting at mq word 0 is taken off the queue and put on the library run queue, and
    // the held count goes from 2 to 3.
    call(game::func_002EE0A4);
    EXPECT_EQ(u32_at(ring + 4 * 1), 0x1234u);  // (2 + 2) mod 3
    EXPECT_EQ(u32_at(mq + 0x08), 3u);
    EXPECT_EQ(u32_at(mq), 0u);
    EXPECT_EQ(u32_at(library_run_queue), thread);
}

// A full ring (3 of 3 slots) and a zero queue pointer in the entry both leave the ring and count
// untouched.
TEST_F(DiskEventTest, EventMessageChangesNothingWithoutQueueOrRoom) {
    make_queue(3, 0, 3);
    call(game::func_002EE0A4);
    EXPECT_EQ(u32_at(mq + 0x08), 3u);
    EXPECT_EQ(u32_at(ring), 0u);
    put_u32(drive_event_entry, 0);
    call(game::func_002EE0A4);
    EXPECT_EQ(u32_at(ring), 0u);
}

TEST_F(DiskEventTest, ResumePostsTheEventAndUnmasksTheInterrupts) {
    make_queue(0, 0, 1);
    put_u32(0x8010BC48, 0x2);
    call(game::func_002EDFD0);
    EXPECT_EQ(u32_at(ring), 0x1234u);
    EXPECT_EQ(u32_at(0x8010BC48), 0x100403u);
}

// The PI status reads as an idle device here, so the busy case fakes the status read.
TEST_F(DiskEventTest, InterruptWithATransferBusyMasksTheDriveAndPostsItsEvent) {
    make_queue(0, 0, 1);
    put_u32(0x8010BC48, 0xFFFF);
    // Forcing osPiGetStatus to return 1 takes the busy path. There the routine returns 1, clears
    // bit 0x800 of the word at 0x8010BC48 (0xFFFF becomes 0xF7FF) and posts the event.
    fake(game::osPiGetStatus, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    call(game::func_002EDAC0);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(0x8010BC48), 0xF7FFu);
    EXPECT_EQ(u32_at(ring), 0x1234u);
    EXPECT_EQ(u32_at(mq + 0x08), 1u);
}

TEST_F(DiskEventTest, InterruptWithThePiIdleSaysSoAndChangesNothing) {
    make_queue(0, 0, 1);
    put_u32(0x8010BC48, 0xFFFF);
    // The idle path prints exactly one stderr line naming func_002EDAC0 and returns 0, with the
    // mask word and the queue unchanged.
    testing::internal::CaptureStderr();
    call(game::func_002EDAC0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v0(), 0u);
    EXPECT_NE(printed.find("func_002EDAC0"), std::string::npos);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(u32_at(0x8010BC48), 0xFFFFu);
    EXPECT_EQ(u32_at(mq + 0x08), 0u);
}

TEST_F(DiskEventTest, RawDeviceReadGivesTheIdleValue) {
    constexpr std::uint32_t handle = 0x80300000;
    put_u32(handle + 0x0C, 0xA8000000);
    // Presetting the word to 0xFFFFFFFF shows that the read really stores the idle value 0.
    put_u32(0x80300100, 0xFFFFFFFF);
    call(game::func_002EFEA0, {handle, 0x10, 0x80300100});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(0x80300100), 0u);
    call(game::func_002F0090, {handle, 0x10, 0x5555});
    EXPECT_EQ(v0(), 0u);
    // The fifth argument, the size, goes on the stack. All three raw routines return 0 whatever
    // the device registers hold.
    call(game::func_002EE310, {handle, 0, 0x100, 0x80300200, 0x40});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(DiskEventTest, EmptyFunctionsChangeNothing) {
    // v0 is preset to 77, so any write to it by these routines would show.
    ctx.gpr[2] = 77;
    call(game::func_002EE160);
    call(game::func_00406B20);
    call(game::func_002EE970);
    EXPECT_EQ(ctx.gpr[2], 77u);
}

}  // namespace
